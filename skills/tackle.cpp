#include "skills/tackle.h"

#include <cmath>

#include "decision/agent.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/mediator.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

float Tackle::Tacklefailprob(const TVector<float>& ball, const TVector<float>& player,
                             float body) const {
  const TVector<float> r = ball - player;
  const float d = r.mod();
  if (d > 3.0f) return 1.0f;
  const float a = NormalizeAngle(r.Angle() - body);
  const bool in_front = std::fabs(a) < 90.0f;
  const double reach = in_front ? ServerParam::TACKLE_DIST : ServerParam::TACKLE_BACK_DIST;
  const double along = std::fabs(d * CosDeg(a));
  const double across = std::fabs(d * SinDeg(a));
  // No reach on that side: any offset along the body line is out of reach (the quotient
  // would be infinite), none at all (within the geometric tolerance) leaves the
  // sideways offset to decide.
  const double along_term = reach > 0.0 ? std::pow(along / reach, ServerParam::TACKLE_EXPONENT)
                                        : (along > kGeomTolerance ? 1.0 : 0.0);
  const double p = along_term + std::pow(across / ServerParam::TACKLE_WIDTH, ServerParam::TACKLE_EXPONENT);
  Log::rec.LogAction(0,
                     "[Tackle] bpos (%.2f.%.2f), mypos  (%.2f.%.2f), bodyfacing  %.2f, "
                     "relatedpos.angle(), %.2f, isinfront %d,  failprob %.2f",
                     ball.x, ball.y, player.x, player.y, body, r.Angle(), in_front ? 1 : 0, p);
  return static_cast<float>(std::fmin(p, 1.0));
}

float Tackle::Tacklefailprob() const {
  return Tacklefailprob(wm::ball.pos, wm::Self.pos, wm::Self.bodyfacing);
}

bool Tackle::Tackable() const {
  const MySelf& me = wm::Self;
  const Ball& ball = wm::ball;
  if (ball.last_seen_time != wm::situation.CurrentTime) return false;
  if ((ball.pos - me.pos).mod() > ServerParam::TACKLE_DIST) return false;
  const float p = Tacklefailprob();
  if (p >= 0.4f) return false;
  if (IsBackRole(me.rolename) && p >= 0.2f) return false;
  // Support: a second teammate near the ball, from the field's list by ball distance,
  // which also holds the teammates seen without a number.
  const Field& field = wm::FieldInfo;
  const bool support = field.num_teammates >= 2 && (field.MyPlayer_Close2Ball(1).pos - ball.pos).mod() <= 2.0f;
  if (wm::PitchInfo.our_penalty_area.IsWithin(ball.pos) && p >= 0.2f && !support) return false;
  // Where the tackle sends the ball: along the body from the ball.
  const Ray ray(ball.pos, me.bodyfacing);
  const Line goal_line(1.0f, 0.0f, wm::PitchInfo.L2);  // x = -L2
  TVector<float> cross;
  if (!goal_line.RayIntersection(ray, cross)) return true;
  if (std::fabs(cross.y) >= 0.5f * ServerParam::goal_area_width + 5.0f) return true;
  const float to_post = std::fmin((me.pos - wm::PitchInfo.ourgoal_top).mod(),
                                  (me.pos - wm::PitchInfo.ourgoal_bottom).mod());
  return to_post >= 20.0f;
}

bool Tackle::TackableForward() const {
  const MySelf& me = wm::Self;
  const Ball& ball = wm::ball;
  const Situation& s = wm::situation;
  if (ball.last_seen_time != s.CurrentTime) return false;
  if (!IsForwardRole(me.rolename)) return false;
  if ((ball.pos - me.pos).mod() > ServerParam::TACKLE_DIST) return false;
  const float p = Tacklefailprob();
  if ((s.BallFree || s.OurControllerCount > 0) && s.ControlShare > 0.1f) return false;
  return p < 0.8f;
}

bool Tackle::DoTackle(float power, float priority) {
  Command command;
  command.Tackle(power);
  return Agent::mediator.enroll(command, Action_tackle, priority);
}

bool Tackle::Condition1() const {
  return wm::situation.OurControllerCount < wm::situation.TheirControllerCount;
}
