// Clearing: the direction in which to clear the ball out of danger, weighing how useful
// a direction is in itself (sideways-forward best), how free it is of opponents and how
// well the agent currently sees it, and the clearing kick.
#ifndef SKILLS_CLEARBALL_H
#define SKILLS_CLEARBALL_H

#include "skills/command.h"

class ClearBall {
 public:
  // The worth of a direction in itself: 0.854 straight ahead, 1 at +-30, 0.5 at +-90.
  float usefulness(float angle) const;
  // How free the direction is of opponents, in [0, 1].
  float clearsuccessvalue(float angle) const;
  // The chosen global clearing direction.
  float GetClearAngle() const;
  // Fills the command with the clearing kick; false when there is none to make.
  bool Clear_Ball(Command& command);
  // The same, proposed to the Mediator.
  bool Clear_Ball();
  float GetLastClearBallAngle() const { return last_clear_angle; }

  float last_clear_angle;  // the direction of the last clearing kick made
};

#endif
