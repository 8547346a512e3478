// Motion primitives: a wish about the agent's own body (face a direction, look
// somewhere, reach a speed, go to a point, go round whoever stands in the way) turned
// into one server command for this cycle.
//
// Every primitive has a filling form, which builds the command in the caller's Command
// and reports whether it built one (a command left unbuilt is of kind none), and a
// proposing form of the same name, which builds a fresh command and proposes it to the
// Mediator with action kind 23 (smartgoto: 8) at priority 1.0. All directions are
// global, in degrees.
#ifndef SKILLS_MOTION_H
#define SKILLS_MOTION_H

#include "runtime/geometry.h"
#include "skills/command.h"

class Behaviors {
 public:
  void Reset() {}

  // A turn of the body by `angle` at the current speed.
  void smartturn(float angle, Command& command);
  void smartturn(float angle);
  // Faces a direction or a point as far as this cycle allows; gives the turn made.
  float turn_to(float direction, Command& command);
  float turn_to(float direction);
  float turn_to(const TVector<float>& point, Command& command);
  float turn_to(const TVector<float>& point);
  // Turns the neck towards a direction, for the body direction expected after this
  // cycle's body command (or the current one).
  void turn_neck_to(float direction, float body, Command& command);
  void turn_neck_to(float direction, Command& command);
  void turn_neck_to(float direction);
  // A dash towards a speed along the body (a negative speed runs backward).
  void run(float speed, Command& command);
  void run(float speed);
  // Towards a point: a turn when it lies off the body direction, else a dash. Builds
  // nothing for a point off the playing area or one already reached.
  bool go_to(const TVector<float>& point, float speed, Command& command);
  bool go_to(const TVector<float>& point, float speed, float stop_distance, Command& command);
  bool go_to(const TVector<float>& point, float speed);
  bool go_to(const TVector<float>& point, float speed, float stop_distance);
  // go_to that turns off the path in front of a confident teammate, opponent or the ball.
  bool circumambulate(const TVector<float>& point, float speed, Command& command);
  bool circumambulate(const TVector<float>& point, float speed);
  bool smartgoto(const TVector<float>& point, float speed, Command& command) {
    return circumambulate(point, speed, command);
  }
  bool smartgoto(const TVector<float>& point, float speed);
  // A stay with no wished direction.
  void stay(Command& command);
  void stay();
  void donothing(Command& command);
  void donothing();
  // go_to that runs forward when the point lies within `tolerance` of `face`, and
  // otherwise backs towards it.
  bool look_goto(const TVector<float>& point, float face, float tolerance, float forward_speed,
                 float backward_speed, Command& command);
  bool look_goto(const TVector<float>& point, float face, float tolerance, float forward_speed,
                 float backward_speed);

 private:
  // The shared turn-or-dash of the go_to family: turns when the direction is more than
  // the tolerance off the body, else runs.
  void TurnOrRun(float direction, float tolerance, float speed, Command& command);
  // The two refusals of go_to; gives d = point - the predicted position.
  bool Reachable(const TVector<float>& point, TVector<float>& d) const;
};

#endif
