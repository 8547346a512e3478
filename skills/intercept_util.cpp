/*
 * Works out how a player reaches a moving ball, in two ways. The estimates turn the positions into
 * the ball's own frame and ask GT_speed_utils for a cycle count. The close-ball search steps
 * player and ball cycle by cycle, trying a dash along the body, then one against it, then a turn
 * followed by dashes. These searches all end in OneCycleIntercept, which judges the last cycle and
 * leaves its distance in min_dist. As each such check can overwrite that member, code comparing
 * two plans must save it first.
 */
#include "skills/intercept_util.h"

#include <algorithm>
#include <cmath>

#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/command.h"
#include "skills/goingthroughspeed.h"

namespace {

constexpr int kLogInterception = 14;

// A motion state of player and ball, stepped by the searches.
struct State {
  // The order matters: each State is brace-initialised as player position, ball position, player
  // velocity, ball velocity, and a swap of these equal types would still compile.
  TVector<float> pp, bp, pv, bv;
};

// Whether a direction lies within the geometry's direction tolerance of another.
bool WithinTolerance(float a, float b) { return std::fabs(NormalizeAngle(a - b, -180.0f)) < 20.0f; }

// A count of cycles from a float, when it can be one: finite, and no further than any
// interception reaches (a position or speed far off the pitch gives none).
bool AsCycles(float x, int& k) {
  const float kMaxCycles = 10000.0f;
  if (!(x > -kMaxCycles && x < kMaxCycles)) return false;  // NaN fails as well
  // The range test has to come first, since converting a float that int cannot hold is undefined.
  // The cast cuts towards zero: 3.9 gives 3 and -0.4 gives 0.
  k = static_cast<int>(x);
  return true;
}

// A dash power within what the server takes.
float Clip(float power) { return std::clamp(power, -ServerParam::max_power, ServerParam::max_power); }

}  // namespace

float Intercept_util::travel(float v, float n) {
  return static_cast<float>(GT_speed_utils::BallTravel(v, n));
}

// Gain per unit of power for a move of the given sign along the dash direction. While backward is
// set that direction is opposite to the body, so a positive move is probed with body power -1; a
// sign of 0 counts as positive.
float Intercept_util::DirRate(float sign) const {
  const float body_power = (backward ? -1.0f : 1.0f) * (sign < 0.0f ? -1.0f : 1.0f);
  return Actions::DashGain(body_power) / body_power;
}

float Intercept_util::Push(float power) const { return power * dash_rate * DirRate(power); }

// Inverse of Push: the rate is picked by the sign of the move, as Push picks it by the sign of the
// power. The result is not clipped to the server's limits.
float Intercept_util::PowerFor(float move) const { return move / (dash_rate * DirRate(move)); }

// The adjustment is added as a velocity rather than as power, so that when it turns a forward dash
// into a backward one the result is converted at the rate of its new sign.
float Intercept_util::Corrected(float power, float adjust) const {
  return PowerFor(Push(power) + adjust * dash_rate);
}

bool Intercept_util::SolveCycles(const TVector<float>& relative, float s, float reach, int& n) const {
  GT_speed_utils::set_intercept_param(reach, speed_max);
  // Adding 0.99 before the cut rounds up to whole cycles but forgives a hundredth: 3.2 becomes 4,
  // while 3.005 stays 3. On failure n is left unset, so callers must test the result first.
  const double solution = GT_speed_utils::calc_closest_it_cycles(relative, s) + 0.99;
  if (!(solution >= 0.0 && solution <= 1000.0)) return false;
  n = static_cast<int>(solution);
  return true;
}

void Intercept_util::getinterceptioninfo(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                                         const TVector<float>& player_pos, const TVector<float>& player_vel,
                                         InterceptionInfo& info) {
  // One cycle without action.
  const TVector<float> b1 = ball_pos + ball_vel;
  // The solver gets the ball's speed after one decay, matching its start at b1. The player's
  // velocity counts only for the step to p1, because the solver assumes a constant running speed.
  const TVector<float> u = ball_vel * ServerParam::ball_decay;
  const float s = u.mod();
  const float theta = u.Angle();
  const TVector<float> p1 = player_pos + player_vel;
  const TVector<float> r = (p1 - b1).Rotate(-theta);
  float reach = kickable_area;
  // The squared distance against the unsquared area: a player that has to start
  // running first reaches less far.
  if (!(r.mod2() < kickable_area)) reach -= (1.0f - max_dash_effect) / max_dash_effect;
  int n;
  const bool reachable = SolveCycles(r, s, reach, n);
  // An unreachable ball still yields a point, practically where it comes to rest, and valid is
  // still set below; only the 1000 in cycles tells the two cases apart.
  if (!reachable) n = 1000;
  info.point = b1 + Polar2Vector(travel(s, static_cast<float>(n)), theta);
  // The extra cycle is the one spent without action before the solver's clock starts.
  info.cycles = reachable ? static_cast<float>(n + 1) : 1000.0f;
  info.angle = (info.point - player_pos).Angle();
  info.power = speed_max;
  info.fixed = false;
  info.valid = true;
}

void Intercept_util::getinterceptioninfo(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                                         const TVector<float>& player_pos, const TVector<float>& player_vel,
                                         float body, InterceptionInfo& info) {
  // The solution without a turn is worth trying only for a player moving at 0.1 or more within 15
  // degrees of his body direction; others get the form that gives a cycle away.
  if (player_vel.mod2() < 0.01f || std::fabs(NormalizeAngle(player_vel.Angle() - body, -180.0f)) > 15.0f) {
    getinterceptioninfo(ball_pos, ball_vel, player_pos, player_vel, info);
    return;
  }
  const float ball_dir = ball_vel.Angle();
  const TVector<float> r = (player_pos - ball_pos).Rotate(-ball_dir);
  const float s = ball_vel.mod();
  // The reach shrinks by the number of full dashes still missing to top speed after the next one,
  // at most 0.7. With top speed 1.0, speed 0.2 and a dash effect of 0.6 that is 0.2 / 0.6 = 0.33.
  const float reach =
      kickable_area - std::clamp((speed_max - player_vel.mod() - max_dash_effect) / max_dash_effect, 0.0f, 0.7f);
  int n;
  // An unreachable ball is the first form's case.
  if (!SolveCycles(r, s, reach, n)) {
    getinterceptioninfo(ball_pos, ball_vel, player_pos, player_vel, info);
    return;
  }
  const TVector<float> point = ball_pos + Polar2Vector(travel(s, static_cast<float>(n)), ball_dir);
  const float angle = (point - player_pos).Angle();
  // The cycle count stands in the place of the distance here.
  const float limit = std::asin(std::min(kickable_area, 0.9f) / std::max(static_cast<float>(n), kickable_area)) * kRad2Deg;
  // Keeping straight on is accepted when the point lies nearly ahead. With a kickable area of 1.0
  // and n = 5 the limit is asin(0.9 / 5), about 10 degrees. The lower bound on the divisor keeps n
  // = 0 from dividing by zero and the ratio at 1 or less.
  if (std::fabs(NormalizeAngle(angle - body, -180.0f)) < limit) {
    info.point = point;
    info.angle = angle;
    info.cycles = static_cast<float>(n);
    info.power = speed_max;
    info.fixed = false;
    info.valid = true;
    return;
  }
  getinterceptioninfo(ball_pos, ball_vel, player_pos, player_vel, info);
}

// Returns 1 with info filled, 0 for no meeting at the crossing of the two rays, and 2 when the
// ball is still far short of it. distout is written only once the crossing and the cycle count are
// found.
int Intercept_util::interception_test(const Ray& ball_ray, const Ray& player_ray, float ball_speed, float run_dir,
                                      float& distout, InterceptionInfo& info) {
  TVector<float> X;
  if (!ball_ray.intersection(player_ray, X)) return 0;
  const float d_b = ball_ray.DistanceFromOrigin(X);
  const float d_p = player_ray.DistanceFromOrigin(X);
  int k = 0;
  if (!AsCycles(d_p / speed_max, k) || !std::isfinite(d_b)) return 0;
  k = std::max(0, k);
  // After k full cycles the player is still rem short of the crossing, and e is what the ball
  // lacks; a negative e means the ball is already past it.
  const float rem = d_p - k * speed_max;
  const float a = std::fabs(NormalizeAngle(ball_ray.Dir() - player_ray.Dir(), -180.0f));
  const float e = d_b - travel(ball_speed, static_cast<float>(k));
  distout = e;
  const float cos_a = CosDeg(a);
  if (e < 0.0f) {
    // Law of cosines at the crossing: the ball is beyond it and the player before it, so the angle
    // between them is 180 - a and the cosine term is added. In the other branch both are before it
    // and the term is subtracted.
    const float gap = std::sqrt(std::max(0.0f, e * e + rem * rem + 2.0f * std::fabs(e) * rem * cos_a));
    if (gap > reliable_area) return 0;
  } else {
    const float d = ServerParam::ball_decay;
    const float w = ball_speed * std::pow(d, static_cast<float>(k));
    // The bracket times w is the ball's travel in the three cycles after k; with a decay of 0.9 it
    // is 2.71 w.
    if (e > (1.0f + d + d * d) * w + kickable_area + speed_max) return 2;
    const float gap = std::sqrt(std::max(0.0f, e * e + rem * rem - 2.0f * std::fabs(e) * rem * cos_a));
    if (gap > reliable_area && e - w < -reliable_area) return 0;
    // A ball that is near but not yet kickable costs one more cycle.
    if (gap > kickable_area) ++k;
  }
  info.angle = run_dir;
  info.fixed = false;
  info.point = X;
  info.cycles = static_cast<float>(k);
  info.power = speed_max;
  info.valid = true;
  return 1;
}

void Intercept_util::simulate_one_dash_step(TVector<float>& player_pos, TVector<float>& ball_pos,
                                            TVector<float>& player_vel, TVector<float>& ball_vel, float dir,
                                            float power) {
  // The order is dash, speed cap, move, decay, and the ball moves before it slows. Afterwards
  // player_vel is already decayed, so the step just made was player_vel / decay long. Zero power
  // makes an idle cycle, whatever dir is.
  player_vel += Polar2Vector(Push(power), dir);
  const float v = player_vel.mod();
  if (v > speed_max) player_vel *= speed_max / v;
  player_pos += player_vel;
  player_vel *= decay;
  ball_pos += ball_vel;
  ball_vel *= ServerParam::ball_decay;
}

bool Intercept_util::OneCycleIntercept(const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                       const TVector<float>& player_vel, const TVector<float>& ball_vel, float dir,
                                       float& power, bool testonly) {
  const float none = 2.0f * ServerParam::max_power;
  // The preset lies outside the legal powers and marks that none was chosen. With testonly a
  // successful check returns with this value still in place, so power must not be used then.
  power = none;
  const TVector<float> r = ((ball_pos + ball_vel) - (player_pos + player_vel)).Rotate(-dir);
  const float along = r.x, side = r.y;
  const float R = testonly ? reliable_area : kickable_area;
  // The moves are worked out in the frame in which the ball lies ahead: `toward` is the
  // sign of a dash along `dir` towards it. A dash against the body goes at the back dash
  // rate, so the largest move towards the ball (A) and away from it (away) differ.
  const float toward = along < 0.0f ? -1.0f : 1.0f;
  const float A = max_dash_effect * DirRate(toward);
  const float away = max_dash_effect * DirRate(-toward);
  const float desired = ClientParam::desired_kickarea;
  // Leaving here keeps min_dist from an earlier check, so it says something about this state only
  // once the range test has passed.
  if (std::fabs(side) > R || along * along + side * side > (R + A) * (R + A)) return false;
  const float ahead = std::fabs(along);
  if (ahead >= A) {
    min_dist = std::sqrt((ahead - A) * (ahead - A) + side * side);
    Log::rec.LogAction(kLogInterception, "maxdasheffect %.2f min_dist %.2f", A, min_dist);
    if (min_dist >= R) return false;
    if (testonly) return true;
    // The full dash holds unless it would bring the ball closer than desired. In that case side is
    // smaller than desired too, so the root below is real. With ahead 1.2, side 0.3, A 0.6 and
    // desired 0.7, min_dist is 0.67 and the move becomes 1.2 - 0.63 = 0.57.
    power = ServerParam::max_power;
    // Stop with the ball at the desired distance.
    if (min_dist < desired)
      power = std::max(-ServerParam::max_power, toward * PowerFor(toward * (ahead - std::sqrt(desired * desired - side * side))));
  } else {
    // The dash can draw level with the ball, so this is the smallest distance possible, not the
    // one the chosen move leaves.
    min_dist = std::fabs(side);
    Log::rec.LogAction(kLogInterception, "maxdasheffect %.2f min_dist %.2f", A, min_dist);
    if (testonly) return true;
    float x;
    if (std::fabs(side) >= desired) {
      x = ahead;
    } else {
      const float c = std::sqrt(desired * desired - side * side);
      // Two moves put the ball at the desired distance: stopping short of it or running past it,
      // each cut to what a dash can do. With ahead 0.2, side 0, desired 0.7 and both dash limits
      // 0.6 they are -0.5 and 0.6, leaving gaps of 0.7 and 0.4.
      const float x1 = std::clamp(ahead - c, -away, A);
      const float x2 = std::min(ahead + c, A);
      auto gap = [&](float along_, float side_, float move) { return std::hypot(along_ - move, side_); };
      const float g1 = gap(ahead, side, x1), g2 = gap(ahead, side, x2);
      if (g1 < collide_area || g2 < collide_area) {
        x = g1 <= g2 ? x2 : x1;  // the one that leaves the ball farther
      } else {
        // One cycle further on: the move that leaves the ball nearer then.
        TVector<float> step = (ball_vel * ServerParam::ball_decay).Rotate(-dir);
        if (along < 0.0f) step.x = -step.x;  // the frame in which the ball lies ahead
        // Only the ball is moved on for this comparison; the speed the player carries over is not
        // counted.
        const float n1 = gap(ahead + step.x, side + step.y, x1), n2 = gap(ahead + step.x, side + step.y, x2);
        x = n2 < n1 ? x2 : x1;
      }
    }
    // PowerFor needs the move signed along dir to pick the right rate. The outer factor turns the
    // result into power towards the ball, and the last step before returning gives it the sign
    // along dir again.
    power = toward * PowerFor(toward * x);
  }
  Log::rec.LogAction(kLogInterception, "(LastCycle) (%.2f %.2f) testonly %d", along, side, testonly ? 1 : 0);
  if (std::fabs(power - none) < 0.001f) return false;
  power *= toward;  // a ball behind: a dash against `dir`
  return true;
}

float Intercept_util::TwoCycleAvoidEnemy_Adjust(const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                                const TVector<float>& player_vel, const TVector<float>& ball_vel,
                                                float dir) {
  const TVector<float> r = (ball_pos + ball_vel) - (player_pos + player_vel);
  // No correction unless coasting for one cycle would already bring the ball within collide_area.
  if (r.mod() >= collide_area) return 0.0f;
  const TVector<float> t = r.Rotate(-dir);
  const float desired = ClientParam::desired_kickarea;
  // One unit of power moves the player dash_rate in the first cycle and decay times that in the
  // second, hence the factor 1 + decay. With the ball 0.3 ahead, desired 0.7, decay 0.4 and
  // dash_rate 0.006 the result is -0.4 / 0.0084, about -48: dash less.
  return (t.x - std::sqrt(std::max(0.0f, desired * desired - t.y * t.y))) / ((decay + 1.0f) * dash_rate);
}

int Intercept_util::Close_to_ball_line_intercept(const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                                 const TVector<float>& player_vel, const TVector<float>& ball_vel,
                                                 float dir, float dist, float& power, int limit, bool testonly) {
  State s{player_pos, ball_pos, player_vel, ball_vel};
  float first_power = 0.0f;
  for (int i = 1; i <= limit; ++i) {
    float p;
    // Only the first cycle needs an exact power, because that is the command given now; later
    // cycles are merely tested, against the reliable area.
    if (OneCycleIntercept(s.pp, s.bp, s.pv, s.bv, dir, p, testonly || i > 1)) {
      if (testonly) return i;
      if (i == 1) {
        power = p;
        return 1;
      }
      if (std::fabs(p - first_power) > 0.5f)
        Log::rec.LogAction(kLogInterception, "fix dash (o)%.0f (f)%.0f", p, first_power);
      power = first_power;
      if (i == 2) {
        // The correction is taken from the starting state, not the stepped one, since it changes
        // the first of the two dashes.
        const float adjust = TwoCycleAvoidEnemy_Adjust(player_pos, ball_pos, player_vel, ball_vel, dir);
        power = Corrected(power, adjust);
        Log::rec.LogAction(kLogInterception, " two cycle adjust %.2f pow %.2f", adjust, power);
      }
      return i;
    }
    // Aims to cover the whole remaining distance in this cycle, given the speed already carried,
    // and is cut to the legal power.
    const float dash = Clip(PowerFor(dist - s.pv.mod()));
    simulate_one_dash_step(s.pp, s.bp, s.pv, s.bv, dir, dash);
    dist -= s.pv.mod() / decay;
    if (i == 1) first_power = dash;
    if (limit == 1) return -1;
  }
  return -1;
}

// Returns the cycles needed by dashing along dir, or -1 for none. -2 and -3 mean that the ball
// reaches the crossing only one or two cycles after n. With testonly the power is not meaningful.
int Intercept_util::OnlyDashIntercept(int n, const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                      const TVector<float>& player_vel, const TVector<float>& ball_vel, float dir,
                                      float& power, bool testonly) {
  if (n < 1) return -1;
  const float full = ServerParam::max_power;
  constexpr float kSimulatedDash = 100.0f;
  if (OneCycleIntercept(player_pos, ball_pos, player_vel, ball_vel, dir, power, testonly)) {
    if (min_dist > 0.9f && opp_far && !testonly && std::fabs(NormalizeAngle(dir, -180.0f)) < 30.0f && power < full) {
      // With time to spare, a full dash now may bring the ball nearer the cycle after.
      State s{player_pos, ball_pos, player_vel, ball_vel};
      // The trial below overwrites min_dist, so both values are saved and put back when the full
      // dash brings no gain.
      const float kept_power = power, kept_dist = min_dist;
      simulate_one_dash_step(s.pp, s.bp, s.pv, s.bv, dir, full);
      float p2;
      if (OneCycleIntercept(s.pp, s.bp, s.pv, s.bv, dir, p2, false) && min_dist < kept_dist) {
        power = full;
        return 2;
      }
      power = kept_power;
      min_dist = kept_dist;
    }
    return 1;
  }
  const Ray ball_ray(ball_pos, ball_vel.Angle());
  const Ray body_ray(player_pos, dir);
  const bool slow = ball_vel.mod2() < 0.25f;
  // A ball within 20 degrees of the body line, either way, has no useful crossing point and is
  // handled by stepping. Below speed 0.5 it also counts when it merely lies in the dash direction.
  const bool on_line = WithinTolerance(ball_ray.Dir(), dir) || WithinTolerance(ball_ray.Dir(), dir + 180.0f) ||
                       (slow && body_ray.InRightDir(ball_pos));
  if (on_line) {
    // Positive when the player is farther along dir than the ball. Both cases below have the ball
    // rolling towards the player faster than about 0.55, the root of 0.3.
    const float ahead_of_ball = (player_pos - ball_pos).x * CosDeg(dir) + (player_pos - ball_pos).y * SinDeg(dir);
    if (ball_vel.mod2() > 0.3f && ((WithinTolerance(ball_ray.Dir(), dir) && ahead_of_ball > 0.0f) ||
                                   (WithinTolerance(ball_ray.Dir(), dir + 180.0f) && ahead_of_ball < 0.0f)))
      return -1;
    if (n == 1) return -1;
    State s{player_pos, ball_pos, player_vel, ball_vel};
    // Starts at 2 because the one-cycle case was already tried above.
    for (int i = 2; i <= n; ++i) {
      simulate_one_dash_step(s.pp, s.bp, s.pv, s.bv, dir, kSimulatedDash);
      float p;
      if (OneCycleIntercept(s.pp, s.bp, s.pv, s.bv, dir, p, true)) {
        if (!testonly) {
          power = full;
          if (i == 2) {
            const float adjust = TwoCycleAvoidEnemy_Adjust(player_pos, ball_pos, player_vel, ball_vel, dir);
            power = Corrected(power, adjust);
            Log::rec.LogAction(kLogInterception, " two cycle adjust %.2f pow %.2f", adjust, power);
          }
        }
        return i;
      }
    }
    return -1;
  }
  // The ball crosses the body line. A run against the body is slower: backward dashes
  // push at the back dash rate, whose top speed lies below speed_max.
  const float run_speed =
      backward ? std::min(speed_max, max_dash_effect * DirRate(1.0f) / (1.0f - decay)) : speed_max;
  const Line ball_line = Line::FromRay(ball_ray), body_line = Line::FromRay(body_ray);
  if (ball_line.SameSlope(body_line)) return -1;
  const TVector<float> X = ball_line.intersection(body_line);
  float d_b = (X - ball_pos).mod();
  float d_p = (X - player_pos).mod();
  const float speed = ball_vel.mod();
  if (d_p > run_speed * n + kickable_area) return -1;
  if (d_b > travel(speed, static_cast<float>(n)) + kickable_area) {  // the ball is late
    if (testonly || !opp_far || d_p <= 1.5f) return -1;
    if (std::fabs(NormalizeAngle(dir - (X - player_pos).Angle(), -180.0f)) >= 90.0f) return -1;
    if (d_b <= travel(speed, static_cast<float>(n + 1)) + kickable_area) return -2;
    if (d_b <= travel(speed, static_cast<float>(n + 2)) + kickable_area) return -3;
  }
  if (!ball_ray.InRightDir(X) || !body_ray.InRightDir(X)) return -1;
  int k = 0;
  // Counts the full-speed cycles until the crossing is within kickable distance. A player already
  // that close can give a negative k, which skips the loop and is raised to 0 in the result.
  if (!AsCycles((d_p - kickable_area) / run_speed, k) || !std::isfinite(d_b)) return -1;
  State s{player_pos, ball_pos, player_vel, ball_vel};
  for (int i = 0; i < k; ++i) {
    const TVector<float> from = s.pp;
    const float ball_step = s.bv.mod();
    simulate_one_dash_step(s.pp, s.bp, s.pv, s.bv, dir, kSimulatedDash);
    d_b -= ball_step;
    if (d_b < -kickable_area) return -1;
    // Subtracts the step really made, which is shorter than run_speed while the player
    // accelerates, so the closing search starts from the true remaining distance.
    d_p -= (s.pp - from).mod();
  }
  float p;
  const int r = Close_to_ball_line_intercept(s.pp, s.bp, s.pv, s.bv, dir, d_p, p, 3, testonly || k > 0);
  if (r == -1) return -1;
  // After approach cycles the closing search only tests and p holds no usable power, so the
  // command for now is dash_power.
  if (!testonly) power = k > 0 ? dash_power : p;
  // The closing search can add up to three cycles, so the sum may exceed n; TurnDashIntercept
  // compares it with its own bound.
  return std::max(k, 0) + r;
}

// Returns the dash cycles without the turn, whereas info.cycles includes it: a return of 2 goes
// with cycles 3. On success min_dist belongs to the plan placed in info.
int Intercept_util::TurnDashIntercept(int n, const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                      const TVector<float>& player_vel, const TVector<float>& ball_vel, float /*body*/,
                                      InterceptionInfo& info, bool /*flag*/) {
  // The turn cycle.
  State s1{player_pos, ball_pos, player_vel, ball_vel};
  simulate_one_dash_step(s1.pp, s1.bp, s1.pv, s1.bv, 0.0f, 0.0f);
  if (n < 2) return -1;
  bool remembered = false;
  InterceptionInfo candidate;
  float candidate_dist = 0.0f;
  State si = s1;
  const float ball_dir = ball_vel.Angle();
  for (int i = 1; i <= n - 1; ++i) {
    if (i > 1) simulate_one_dash_step(si.pp, si.bp, si.pv, si.bv, 0.0f, 0.0f);
    // Each round aims at where the ball will be one cycle later than in the round before, seen
    // from the player coasting on.
    const float d_i = ((si.bp + si.bv) - si.pp).Angle();
    float power;
    // The dash is tested from the state right after the turn, not from the coasted one, and counts
    // only if it arrives no later than the cycle aimed at.
    const int r = OnlyDashIntercept(n, s1.pp, s1.bp, s1.pv, s1.bv, d_i, power, true);
    if (r >= 0 && r <= i) {
      // Copying info carries over the fields not set here, power among them.
      InterceptionInfo found = info;
      found.angle = d_i;
      found.fixed = true;
      found.cycles = static_cast<float>(r + 1);
      found.point = s1.bp + Polar2Vector(travel(s1.bv.mod(), static_cast<float>(r)), s1.bv.Angle());
      found.valid = true;
      if (!opp_far || min_dist <= 0.8f) {
        if (remembered) Log::rec.LogAction(kLogInterception, "safe close it %.2f-%.2f", candidate_dist, min_dist);
        info = found;
        return r;
      }
      if (remembered) {
        if (min_dist < candidate_dist) {
          info = found;
        } else {
          info = candidate;
          min_dist = candidate_dist;
        }
        return static_cast<int>(info.cycles) - 1;
      }
      if (std::fabs(NormalizeAngle(d_i - ball_dir, -180.0f)) <= 40.0f) {
        info = found;
        return r;
      }
      // With the opponent far and the ball not close, the first plan is held back for one more
      // round: the next direction replaces it only with a smaller min_dist, and if that direction
      // fails the held plan is returned.
      remembered = true;
      candidate = found;
      candidate_dist = min_dist;
    } else if (remembered) {
      info = candidate;
      min_dist = candidate_dist;
      return static_cast<int>(info.cycles) - 1;
    }
  }
  if (remembered) {
    info = candidate;
    min_dist = candidate_dist;
    return static_cast<int>(info.cycles) - 1;
  }
  return -1;
}

bool Intercept_util::getcloseballinterceptioninfo(const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                                  const TVector<float>& player_vel, const TVector<float>& ball_vel,
                                                  float body, InterceptionInfo& info, bool testonly) {
  // A test run clears opp_far on the object and it stays cleared afterwards, so it must be set
  // again before a later real search that depends on it.
  if (!testonly) wait_cycles = -1;
  else opp_far = false;
  float power;
  int r = OnlyDashIntercept(5, player_pos, ball_pos, player_vel, ball_vel, body, power, testonly);
  // A turn-and-dash that beats a two-cycle dash leaving the ball far.
  auto patch = [&](float m, float margin) {
    if (r != 2 || !(m > 0.85f) || testonly) return false;
    // The trial works on a copy, so info stays untouched when the turn is rejected. min_dist does
    // change, which is why the callers pass the earlier value in as m.
    InterceptionInfo scratch = info;
    const int t = TurnDashIntercept(3, player_pos, ball_pos, player_vel, ball_vel, body, scratch, testonly);
    if (t < 0 || scratch.cycles > 3.0f || !(min_dist < m - margin)) return false;
    if (!(scratch.cycles <= 2.0f || scratch.cycles < static_cast<float>(opp_cycles))) return false;
    Log::rec.LogAction(kLogInterception, "patches applyed---turn dash %.2f, %.2f", min_dist, m);
    info = scratch;
    return true;
  };
  if (r < 0) {
    // Turns the code into a waiting time: -2 gives 6 and -3 gives 7, that is one and two cycles
    // beyond the five searched. It stays set even if a later plan succeeds.
    if (r <= -2 && !testonly && opp_far) wait_cycles = 4 - r;
    {
      // Dashes along body + 180 are backward dashes of the body.
      backward = true;
      // The flag must be set only around this call, as it changes the dash rates in every Push and
      // PowerFor; the turn search afterwards needs the forward ones.
      r = OnlyDashIntercept(5, player_pos, ball_pos, player_vel, ball_vel, body + 180.0f, power, testonly);
      backward = false;
    }
    if (r < 0) {
      if (TurnDashIntercept(5, player_pos, ball_pos, player_vel, ball_vel, body, info, testonly) == -1) {
        Log::rec.LogAction(kLogInterception, "No CloseBall");
        return false;
      }
      return true;
    }
    const float m = min_dist;
    if (patch(m, 0.0f)) return true;
    info.fixed = true;
    info.power = -power;  // along the body: a backward dash
    Log::rec.LogAction(kLogInterception, "(close_ball) backward Only dash %.2f", info.power);
  } else {
    const float m = min_dist;
    // A forward dash gives way only to a turn that ends more than 0.15 closer, for example below
    // 0.80 when m is 0.95; the backward dash above gives way to any gain.
    if (patch(m, 0.15f)) return true;
    info.fixed = true;
    info.power = power;
    Log::rec.LogAction(kLogInterception, "(close_ball) Only dash %.2f", info.power);
  }
  info.angle = 360.0f;
  info.valid = true;
  // No turn is involved on this path, so r is the whole count, and the point is where the ball
  // will be after r cycles.
  info.cycles = static_cast<float>(r);
  info.point = ball_pos + Polar2Vector(travel(ball_vel.mod(), static_cast<float>(r)), ball_vel.Angle());
  return true;
}
