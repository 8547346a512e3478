/*
 * Scores a grid of global directions by view confidence, worth of the angle and freedom from
 * opponents, multiplied so that a zero in one rules the direction out. The chosen angle must then
 * pass a confidence threshold before a kick is computed from it. Everything is read from the
 * shared world model; only the last cleared angle is kept here.
 */
#include "skills/clearball.h"

#include <cmath>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/kick.h"
#include "skills/mediator.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

// The confidence of the agent's view in the sector of a direction.
float DirConf(float direction) {
  const float width = 360.0f / DirectionDanger::MAX_DIVISIONS;
  int sector = static_cast<int>(NormalizeAngle(direction, 0.0f) / width);
  // Rounding just below 360 degrees can give an index one past the end.
  if (sector >= DirectionDanger::MAX_DIVISIONS) sector = DirectionDanger::MAX_DIVISIONS - 1;
  return wm::FieldInfo.dirdanger.dirconf[sector];
}

}  // namespace

float ClearBall::usefulness(float angle) const {
  return (SinDeg(std::fabs(angle) * 1.5f + 45.0f) + 1.0f) * 0.5f;
}

// Each opponent in the cone multiplies the value by its sideways distance over its distance along
// the path: 2 m aside at 10 m gives 0.2.
float ClearBall::clearsuccessvalue(float angle) const {
  const MySelf& me = wm::Self;
  const Line path = Line::FromRay(Ray(me.pos, angle));
  float value = 1.0f;
  const float lo = NormalizeAngle(angle - ClientParam::goalie_clear_ang);
  const float hi = NormalizeAngle(angle + ClientParam::goalie_clear_ang);
  // The opponents nearest first, from the field's list: it also holds the opponents seen
  // without their number, and most of those farther than about 20 m are.
  const Field& field = wm::FieldInfo;
  for (int i = 0; i < field.num_opponents; ++i) {
    const TVector<float> opp = field.TheirPlayer_Close2Me(i).pos;
    const float d = NormalizeAngle((opp - me.pos).Angle());
    // Measuring both angles from lo keeps the test right across 180: with lo 170 and hi -170, d =
    // -175 gives 15 < 20, inside.
    if (!(NormalizeAngle(d - lo, 0.0f) < NormalizeAngle(hi - lo, 0.0f))) continue;
    const TVector<float> foot = path.Foot(opp);
    const float along = (me.pos - foot).mod();
    // An opponent standing on the agent leaves no way through.
    if (along < kGeomTolerance) return 0.0f;
    value *= (opp - foot).mod() / along;
  }
  return value;
}

float ClearBall::GetClearAngle() const {
  const MySelf& me = wm::Self;
  const float half_goal = ServerParam::goal_width / 2.0f;
  int from = -60, to = 60;
  if (me.pos.y > half_goal) {
    from = 0;
    to = 90;
  } else if (me.pos.y < -half_goal) {
    from = -90;
    to = 0;
  }
  const int step = static_cast<int>(ClientParam::goalie_clear_search_ang);
  // If no candidate scores above zero, straight ahead (0) is returned.
  float best = 0.0f, best_angle = 0.0f;
  for (int c = from; c < to; c += step) {
    const float a = static_cast<float>(c);
    const float value = DirConf(a) * usefulness(a) * clearsuccessvalue(a);
    if (value > best) {
      best = value;
      best_angle = a;
    }
  }
  // A goalkeeper this far out discards the search result and clears backwards towards its own
  // side.
  if (me.is_goalie && me.pos.x > -36.0f) return me.pos.y > 0.0f ? 125.0f : -125.0f;
  return best_angle;
}

bool ClearBall::Clear_Ball(Command& command) {
  const float a = GetClearAngle();
  if (DirConf(a) <= 0.85f) return false;
  if (wm::Self.is_goalie) {
    // The goalkeeper's kick result is not checked, so this branch counts as made.
    Skill::kick.oakick(0.9f * wm::ball.max_speed, a, command, KK_Fast);
  } else if (Skill::kick.smartkick(wm::ball.max_speed, a, command, KK_Fast) < 2.0f) {
    return false;
  }
  last_clear_angle = a;
  return true;
}

bool ClearBall::Clear_Ball() {
  Command command;
  const bool made = Clear_Ball(command);
  if (made) Agent::mediator.enroll(command, Action_clear_ball, 1.0f);
  return made;
}
