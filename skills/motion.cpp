/*
 * Turns wishes about the body and neck into one turn, dash or neck command, from the state in
 * wm::Self and the limits in ServerParam. The filling forms do the arithmetic; the short forms run
 * them on a fresh Command and mostly pass it to Agent::mediator through Propose, while the short
 * look_goto hands it to Skill::action at once. The point-seeking methods share Reachable, which
 * refuses a target or measures the way to it, and TurnOrRun, which chooses between smartturn and
 * run. A target off the body direction therefore costs a turn first and gets its dash in a later
 * cycle.
 */
#include "skills/motion.h"

#include <algorithm>
#include <cmath>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/mediator.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

float Clip(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The callers here ignore the result, so a short form still returns its angle or true when the
// queue is full.
bool Propose(Command& c, ActionType kind = Action_other) {
  return Agent::mediator.enroll(c, kind, 1.0f);
}

// The path turn for the first confident player of a side close to the probe point. The
// players come nearest first from the field's lists, which also hold the players seen
// without their number.
float Sidestep(bool teammates, const Line& path, const TVector<float>& probe) {
  const Field& field = wm::FieldInfo;
  const int n = teammates ? field.num_teammates : field.num_opponents;
  for (int k = 0; k < n; ++k) {
    const Player& p = teammates ? field.MyPlayer_Close2Me(k) : field.TheirPlayer_Close2Me(k);
    // A position held with confidence below 0.8 is passed over. The first player to pass both
    // tests decides the turn, even if another one also stands near the probe.
    if (p.conf < 0.8f) continue;
    if ((p.pos - probe).mod() < 2.0f * ServerParam::player_size)
      return path.HalfPlaneTest(p.pos) ? -45.0f : 45.0f;
  }
  return 0.0f;
}

}  // namespace

void Behaviors::smartturn(float angle, Command& command) {
  const float rate = Skill::action.Turnrate();
  // The moment is the angle divided by the turn rate: at a rate of 0.5, a 60-degree turn asks for
  // moment 120. Clipping comes last, so an angle too large for one cycle gives a partial turn, not
  // a refusal.
  command.turn(Clip(angle / rate, ServerParam::min_moment, ServerParam::max_moment));
}

void Behaviors::smartturn(float angle) {
  Command c;
  smartturn(angle, c);
  Propose(c);
}

float Behaviors::turn_to(float direction, Command& command) {
  // Wrapping the difference picks the shorter way round: from a body at 170 to direction -170 the
  // turn is 20, not -340. The clip makes the returned value what this cycle can turn, which may
  // fall short of the wish.
  const float relative = Clip(NormalizeAngle(direction - wm::Self.bodyfacing),
                              Skill::action.Min_TurnAng(), Skill::action.Max_TurnAng());
  smartturn(relative, command);
  return relative;
}

float Behaviors::turn_to(float direction) {
  Command c;
  const float turned = turn_to(direction, c);
  Propose(c);
  return turned;
}

float Behaviors::turn_to(const TVector<float>& point, Command& command) {
  return turn_to((point - wm::Self.pos).Angle(), command);
}

float Behaviors::turn_to(const TVector<float>& point) {
  return turn_to((point - wm::Self.pos).Angle());
}

void Behaviors::turn_neck_to(float direction, float body, Command& command) {
  // Two limits apply in turn: the neck angle relative to the body, then the change from the
  // present neck angle. With neck limits of -90 and 90, body 0, direction 120 and the neck at 30,
  // the target becomes 90 and the moment 60.
  const float relative = Clip(NormalizeAngle(direction - body), ServerParam::min_neck_angle,
                              ServerParam::max_neck_angle);
  command.turn_neck(Clip(relative - wm::Self.neckangle, ServerParam::min_neck_moment,
                         ServerParam::max_neck_moment));
}

void Behaviors::turn_neck_to(float direction, Command& command) {
  turn_neck_to(direction, wm::Self.bodyfacing, command);
}

void Behaviors::turn_neck_to(float direction) {
  Command c;
  turn_neck_to(direction, c);
  Propose(c);
}

void Behaviors::run(float speed, Command& command) {
  const MySelf& me = wm::Self;
  const float rate = Skill::action.Dashrate();
  // me.speed has no sign, so the velocity direction tells whether the agent moves along or against
  // its body. Moving backward at 0.3 with a wish of 0.5 needs a change of 0.8, hence the sum in
  // the second case.
  const bool forward = std::fabs(NormalizeAngle(me.vel_dir - me.bodyfacing)) < 90.0f;
  // The speed change along the body; a backward one (braking a forward run, or running
  // backward) is carried out at the back dash rate only, so it takes more power.
  const float change = forward ? speed - me.speed : speed + me.speed;
  // A zero dash rate gives zero power instead of a division by zero.
  const float power = rate > 0.0f ? Actions::DashPower(change / rate) : 0.0f;
  command.dash(Clip(power, ServerParam::min_power, ServerParam::max_power));
}

void Behaviors::run(float speed) {
  Command c;
  run(speed, c);
  Propose(c);
}

// The distance starts from the position predicted for the next cycle, so movement already under
// way is not counted as way still to go. For a point outside pitch_grown d is left untouched; read
// it only after a true result.
bool Behaviors::Reachable(const TVector<float>& point, TVector<float>& d) const {
  if (!wm::PitchInfo.pitch_grown.IsWithin(point)) return false;
  d = point - wm::Self.PredictPos(1);
  return d.mod() >= ClientParam::goto_allowed_error;
}

void Behaviors::TurnOrRun(float direction, float tolerance, float speed, Command& command) {
  // Normalised here, so callers may pass a direction with 180 added and not yet wrapped.
  const float relative = NormalizeAngle(direction - wm::Self.bodyfacing);
  if (std::fabs(relative) > tolerance) smartturn(relative, command);
  else run(speed, command);
}

bool Behaviors::go_to(const TVector<float>& point, float speed, Command& command) {
  command.type = CMD_none;
  TVector<float> d;
  if (!Reachable(point, d)) return false;
  // With a negative speed the back must face the point, so the wished body direction is the
  // opposite one.
  const float direction = d.Angle() + (speed < 0.0f ? 180.0f : 0.0f);
  // The tolerance grows with distance: about 7 degrees close by, 12 at distance 5, and towards 15
  // far away.
  TurnOrRun(direction, 15.0f - 8.0f * std::exp(-0.2f * d.mod()), speed, command);
  return true;
}

bool Behaviors::go_to(const TVector<float>& point, float speed, float stop_distance,
                      Command& command) {
  command.type = CMD_none;
  if ((wm::Self.PredictPos(1) - point).mod() < stop_distance) return false;
  return go_to(point, speed, command);
}

bool Behaviors::go_to(const TVector<float>& point, float speed) {
  Command c;
  const bool built = go_to(point, speed, c);
  // Enrolled even when nothing was built; the command is then of kind CMD_none.
  Propose(c);
  return built;
}

bool Behaviors::go_to(const TVector<float>& point, float speed, float stop_distance) {
  const float distance = (wm::Self.PredictPos(1) - point).mod();
  if (distance < stop_distance) return false;
  // Only this form slows down: with a stop distance of 1 it proposes nothing below 1, runs at half
  // speed from 1 up to 3, and at full speed beyond.
  if (distance < 3.0f * stop_distance) speed *= 0.5f;
  return go_to(point, speed);
}

bool Behaviors::circumambulate(const TVector<float>& point, float speed, Command& command) {
  command.type = CMD_none;
  TVector<float> d;
  if (!Reachable(point, d)) return false;
  float theta = d.Angle();
  const MySelf& me = wm::Self;
  Line path;
  path.LineFromRay(Ray(me.pos, theta));
  // Where the agent would be in one cycle at that speed; it stays put after a turn.
  const TVector<float> probe = me.pos + TVector<float>(speed, 0.0f).Rotate(theta);
  // Both sidesteps are judged against the original path and probe, and their turns add up: 45 and
  // -45 cancel, two of the same sign make 90.
  theta = NormalizeAngle(theta + Sidestep(true, path, probe));
  theta = NormalizeAngle(theta + Sidestep(false, path, probe));
  if (wm::ball.conf > 0.8f &&
      (wm::ball.pos - probe).mod() < ServerParam::ball_size + ServerParam::player_size)
    theta = NormalizeAngle(theta + (path.HalfPlaneTest(wm::ball.pos) ? 30.0f : -30.0f));
  TurnOrRun(theta + (speed < 0.0f ? 180.0f : 0.0f), 10.0f - 5.0f * std::exp(-0.2f * d.mod()),
            speed, command);
  return true;
}

bool Behaviors::circumambulate(const TVector<float>& point, float speed) {
  Command c;
  const bool built = go_to(point, speed, c);
  Propose(c);
  return built;
}

bool Behaviors::smartgoto(const TVector<float>& point, float speed) {
  Command c;
  const bool built = circumambulate(point, speed, c);
  Propose(c, Action_smartgoto);
  return built;
}

void Behaviors::stay(Command& command) { command.stay(360.0f); }

void Behaviors::stay() {
  Command c;
  stay(c);
  Propose(c);
}

void Behaviors::donothing(Command& command) { command.donothing(); }

void Behaviors::donothing() {
  Command c;
  donothing(c);
  Propose(c);
}

bool Behaviors::look_goto(const TVector<float>& point, float face, float tolerance,
                          float forward_speed, float backward_speed, Command& command) {
  command.type = CMD_none;
  TVector<float> d;
  if (!Reachable(point, d)) return false;
  // Backing up means facing away from the point with a negated speed, so backward_speed is given
  // as a positive number. With face 0, tolerance 60 and the point at 150, the body is wanted at
  // 330, that is -30.
  const bool ahead = std::fabs(NormalizeAngle(d.Angle() - face)) <= tolerance;
  const float direction = ahead ? d.Angle() : d.Angle() + 180.0f;
  TurnOrRun(direction, 15.0f - 8.0f * std::exp(-0.2f * d.mod()),
            ahead ? forward_speed : -backward_speed, command);
  return true;
}

bool Behaviors::look_goto(const TVector<float>& point, float face, float tolerance,
                          float forward_speed, float backward_speed) {
  Command c;
  const bool built = look_goto(point, face, tolerance, forward_speed, backward_speed, c);
  if (built) Skill::action.execute(c);
  return built;
}
