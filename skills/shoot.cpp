/*
 * Samples directions between the goal posts and keeps those where some ball speed below the
 * maximum gets past the goalkeeper and defenders. Initballpos starts a scene and clears the old
 * one, so it comes before SetGoalie, Setgoalieradius and AddDefender; the sweep in GetShootInfo
 * then fills infos and total. SmartShoot and GuessShoot both follow this path and overwrite the
 * same results, so read the infos of one before calling the other.
 */
#include "skills/shoot.h"

#include <algorithm>
#include <cmath>

#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/kick.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

// The path's frame: x along the direction from the origin.
TVector<float> InRayFrame(const TVector<float>& rel, float angle) { return rel.Rotate(-angle); }

// Distance along the ray from the ball to the opponent goal line, -1 when it never gets
// there.
float ToGoalLine(const TVector<float>& from, float angle) {
  const float dx = CosDeg(angle);
  // A direction parallel to the goal line or away from it never arrives. Otherwise the x gap is
  // stretched by the slope: a gap of 20 at 60 degrees gives 40.
  if (dx < kGeomTolerance) return -1.0f;
  return (wm::PitchInfo.L2 - from.x) / dx;
}

}  // namespace

void Shoot::Initballpos(const TVector<float>& position, bool mirrored) {
  goalie_known = false;
  num_defenders = 0;
  num_hypotheses = 0;
  mirror = mirrored;
  ball_pos = position;
  if (mirror) ball_pos.x = -ball_pos.x;
  const float a = (wm::PitchInfo.theirgoal_top - ball_pos).Angle();
  const float b = (wm::PitchInfo.theirgoal_bottom - ball_pos).Angle();
  post_dir[0] = std::min(a, b);
  post_dir[1] = std::max(a, b);
}

TVector<float> Shoot::Supposegoalie(TVector<float> goalie, float r, bool move) const {
  if (mirror) goalie.x = -goalie.x;
  const float c = (post_dir[0] + post_dir[1]) / 2.0f;
  TVector<float> out;
  // Without move, the goalkeeper is shifted by r along y to the side whose direction lies farther
  // from the middle of the goal.
  if (!move) {
    const TVector<float> up(goalie.x, goalie.y + r), down(goalie.x, goalie.y - r);
    const float dev_up = std::fabs(NormalizeAngle((up - ball_pos).Angle() - c));
    const float dev_down = std::fabs(NormalizeAngle((down - ball_pos).Angle() - c));
    out = dev_down < dev_up ? up : down;
  } else {
    // With move, he heads for a point 66% of the way from ball to goal line along the middle
    // direction, by at most r. For a way of 20 that point is 13.2 from the ball; standing 5 from
    // it with r = 3, he ends 2 short.
    const float m = std::max(0.0f, ToGoalLine(ball_pos, c));
    const TVector<float> cover = ball_pos + Polar2Vector(0.66f * m, c);
    const TVector<float> d = cover - goalie;
    out = d.mod() > r ? goalie + d.Normalize() * r : cover;
  }
  if (mirror) out.x = -out.x;
  return out;
}

void Shoot::Setgoalieradius(float r) {
  // Has no effect until SetGoalie has been called.
  if (!goalie_known) return;
  num_hypotheses = 1;
  hypotheses[0] = Supposegoalie(ball_pos + goalie_pos, r, true) - ball_pos;
}

void Shoot::AddShootInfo(float speed, float angle, float avoidance) {
  if (num_infos >= kMaxInfos) return;
  ShootInfo& info = infos[num_infos++];
  info.angle = angle;
  info.speed = speed;
  info.avoidance = avoidance;
  // Each post adds up to 0.5, fading to nothing at 8 degrees. In the middle of a 4-degree sector
  // both give 0.375, so post is 0.75; on one post of a 20-degree sector it is 0.5.
  info.post = 0.5f * std::max(0.0f, 1.0f - (angle - post_dir[0]) * 0.125f) +
              0.5f * std::max(0.0f, 1.0f - (post_dir[1] - angle) * 0.125f);
}

bool Shoot::GetShootInfo(float angle) {
  const float L = ToGoalLine(ball_pos, angle);
  if (L < 0.0f || std::fabs(L) > ServerParam::pitch_length) return false;
  // A ball slowed by a constant factor rolls speed / (1 - decay) in all, so this is the least
  // speed that reaches the line: 1.2 for a way of 20 at decay 0.94.
  float need = L * (1.0f - ServerParam::ball_decay);
  int stopping = 0;
  if (goalie_known) {
    const float g = calc_goalie_goingthroughspeed(InRayFrame(goalie_pos, angle), L, angle);
    if (g >= ServerParam::ball_speed_max) return false;
    need = std::max(need, g);
    // Hypotheses never close a direction; they only raise its avoidance value.
    for (int h = 0; h < num_hypotheses; ++h)
      if (calc_goalie_goingthroughspeed(InRayFrame(hypotheses[h], angle), L, angle) >=
          ServerParam::ball_speed_max)
        ++stopping;
  }
  for (int i = 0; i < num_defenders; ++i) {
    need = std::max(need, calc_goingthroughspeed(InRayFrame(defenders[i], angle), L));
    if (need >= ServerParam::ball_speed_max) return false;
  }
  if (need > ServerParam::ball_speed_max) return false;
  AddShootInfo(need, angle, stopping * ClientParam::shoot_avoidgoalie / (num_hypotheses + 1));
  return true;
}

bool Shoot::GetShootInfo() {
  num_infos = 0;
  total = 0.0f;
  bool any = false, previous = false;
  float previous_angle = post_dir[0];
  // Total adds the gaps between neighbouring open samples. Open at 0 and 1 degrees and blocked
  // next gives 1, and the final 0.5 keeps a single open direction above zero.
  for (float a = post_dir[0]; a < post_dir[1];) {
    const bool open = GetShootInfo(a);
    if (open && previous) total += a - previous_angle;
    any = any || open;
    previous = open;
    previous_angle = a;
    const bool near_post = a - post_dir[0] <= 8.0f || post_dir[1] - a <= 8.0f;
    // Open samples within 8 degrees of a post are followed by a finer step. The search angle must
    // be positive for the sweep to advance.
    a += open && near_post ? 1.0f : ClientParam::shoot_search_angle;
  }
  if (any) total += 0.5f;
  return any;
}

bool Shoot::SmartShoot() {
  const Ball& ball = wm::ball;
  if (!ball.shootable()) return false;
  Initballpos(ball.pos, false);
  const int g = wm::FieldInfo.their_goalie;
  const Player* goalie = nullptr;
  if (g >= 1 && g <= 11) {
    goalie = &wm::TheirTeam[g - 1];
    SetGoalie(goalie->pos - ball.pos);
    Setgoalieradius(std::min(3.0f, goalie->ActiveRadius(wm::CurrentCycle())));
  }
  // The defenders, foremost first: the field's list, which also holds the opponents
  // seen without their number (every player farther than the number is shown).
  const Field& field = wm::FieldInfo;
  int kept = 0;
  for (int i = 0; i < field.num_opponents && kept < 11; ++i) {
    const Player& p = field.TheirPlayer_InFront(i);
    if (&p == goalie) continue;
    // The first four are kept wherever they stand. After that the foremost-first order allows a
    // stop: with the ball at x 40, a fifth player at 34 ends the loop.
    if (kept >= 4 && p.pos.x < ball.pos.x - 5.0f) break;
    AddDefender(p.pos - ball.pos);
    ++kept;
  }
  return GetShootInfo();
}

float Shoot::GuessShoot(const TVector<float>& position, float cycles) {
  if (!wm::ball.shootable(position)) return 0.0f;
  Initballpos(position, false);
  const int g = wm::FieldInfo.their_goalie;
  const Player* keeper = g >= 1 && g <= 11 ? &wm::TheirTeam[g - 1] : nullptr;
  // Without his number the foremost opponent known, numbered or not, stands in for him.
  if (keeper == nullptr && wm::FieldInfo.num_opponents > 0) keeper = &wm::FieldInfo.TheirPlayer_InFront(0);
  if (keeper != nullptr) {
    // Half the active radius plus one unit per cycle: a radius of 4 and 3 cycles give 5. No
    // defenders are added, so the measure weighs the goalkeeper alone.
    const float r = 0.5f * keeper->ActiveRadius(wm::CurrentCycle()) + cycles;
    SetGoalie(Supposegoalie(keeper->pos, r, false) - position);
  }
  return GetShootInfo() ? total : 0.0f;
}

int Shoot::shoot(const ShootInfo& info, Command& command) {
  command = Command();
  return Skill::kick.oakick(info.speed, info.angle, command, KK_Fast);
}
