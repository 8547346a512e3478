// Stamina control: slows positioning moves down when they matter little, by the stamina
// left, the role, the attacking or defending tendency and the target's distance from
// the ball.
#ifndef SKILLS_STAMINCONTROL_H
#define SKILLS_STAMINCONTROL_H

#include "runtime/geometry.h"
#include "skills/mediator.h"

class Stamincontrol {
 public:
  // The stamina factor in [0, 1].
  float stmreduce(float stamina) const;
  // The factor in [0.35, 1] for a target `distance` metres from the ball.
  float attreduce(float distance, bool attacking) const;
  // The speed to run at towards the target for a positioning move of this kind; mode
  // is the run kind (1 formation run, 2 offside run, 0 defence).
  float reducespeed(const TVector<float>& target, float speed, ActionType type, int mode) const;
};

#endif
