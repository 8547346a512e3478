// Tackling: whether a tackle would win the ball, by the server's rule that a tackle
// fails with a probability growing steeply with the ball's offset from the tackler's
// body line, and the tackle proposal itself.
#ifndef SKILLS_TACKLE_H
#define SKILLS_TACKLE_H

#include "runtime/geometry.h"

class Tackle {
 public:
  // The failure probability of a tackle by a player at `player` facing `body`
  // (degrees) on a ball at `ball`, in [0, 1].
  float Tacklefailprob(const TVector<float>& ball, const TVector<float>& player, float body) const;
  // The same for the agent on the ball.
  float Tacklefailprob() const;
  // The agent's tackle test for the defence in general.
  bool Tackable() const;
  // The agent's tackle test for forwards.
  bool TackableForward() const;
  // Proposes a tackle of the power; false when the proposal was refused.
  bool DoTackle(float power, float priority);
  // The opponents control the ball with more players than we do.
  bool Condition1() const;
};

#endif
