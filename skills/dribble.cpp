/*
 * Plans how the agent moves with the ball and enrols each usable plan, with a priority, at the
 * mediator. DoDribble first lets LongDribble search a grid of runs rated by gain and safety, then
 * tries five directions around the requested one: GetBallAngle picks the side for the ball,
 * TwoStepDribble turns that into a command and an account, and Covered tests the resulting spot.
 * An escaping kick and a hold stand in when spots are covered. CrazyDribble is a separate state
 * machine that lives across cycles: ICanCrazyDribble must decide first, because DoCrazyDribble
 * carries out and then clears the pending action it leaves behind.
 */
#include "skills/dribble.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "tactic/tactic.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr int kLogDribble = 21;
constexpr int kLogTactic = 38;
constexpr int kLogCrazyDribble = 40;
// Marks that no angle was found. The offsets from GetBallAngle stay within 100 degrees either way,
// so 360 can't be mistaken for a real one; test for it before doing arithmetic or clamping with a
// side.
constexpr float kNoSide = 360.0f;

int TacticKind() { return wm::tacticmanager.CurrentAction().kind; }
bool TacticPushes(int kind) { return kind == TAK_DribbleRegion || kind == TAK_DribblePoint; }

// The signed difference of the direction from the agent to a point and the direction to
// the current tactic target.
float TacticDirDiff(const TVector<float>& point) {
  const TVector<float> target = wm::tacticmanager.CurrentAction().GetTargetPos();
  return NormalizeAngle((point - wm::Self.pos).Angle() - (target - wm::Self.pos).Angle());
}

// True when the role name holds at least one of the given letters, in any position. An empty list
// of letters gives false.
bool RoleHas(const char* letters) {
  for (const char* c = letters; *c != '\0'; ++c) {
    if (std::strchr(wm::Self.rolename, *c) != nullptr) return true;
  }
  return false;
}
bool IsBack() { return RoleHas("DW"); }
bool IsMidfielder() { return RoleHas("M") || std::strstr(wm::Self.rolename, "WG") != nullptr; }

bool FrozenByTackle(const Player& p) { return p.tackle_remaining > 0; }
// Both conditions must hold: the facing wasn't guessed, and the ring yields an entry for the
// current cycle. The value read is dropped; what counts is whether Read succeeds.
bool BodyKnown(const Player& p) {
  float body = 0.0f;
  return !p.facing_guessed && p.bodyfacing_ring.Read(wm::CurrentCycle(), body);
}
// their_goalie counts from 1 to 11 while opponents are numbered from 12 to 22, hence the 11:
// goalkeeper 1 is player 12. A value below 1 rules the number test out and leaves the player's own
// flag to decide.
bool IsTheirGoalie(const Player& p, int number) {
  return p.is_goalie || (wm::FieldInfo.their_goalie >= 1 && number == wm::FieldInfo.their_goalie + 11);
}

// Shortens v to max_speed and keeps its direction; a vector that is already short enough comes
// back unchanged. With a cap of 2.5, (3, 4) of length 5 becomes (1.5, 2).
TVector<float> Capped(TVector<float> v, float max_speed) {
  const float m = v.mod();
  if (m > max_speed && m > 0.0f) v *= max_speed / m;
  return v;
}
// The whole velocity is added without decay, because the ball moves first and slows afterwards.
// The simulations below keep the same order.
TVector<float> BallNext() { return wm::ball.pos + wm::ball.vel; }
TVector<float> SelfNext() { return wm::Self.PredictPos(1); }
float Dist(const TVector<float>& a, const TVector<float>& b) { return (a - b).mod(); }
float Bearing(const TVector<float>& from, const TVector<float>& to) { return (to - from).Angle(); }
float AngleOff(float a, float b) { return std::fabs(NormalizeAngle(a - b)); }

// The opponents nearest to the agent first, while within `range`.
template <class F>
void ForOpponentsWithin(float range, F f) {
  const Field& field = wm::FieldInfo;
  for (int i = 0; i < field.num_opponents; ++i) {
    const int n = field.their_me[i];
    Player& o = wm::TheirPlayer(n);
    // Stopping here is right only because their_me is sorted by distance from the agent. In
    // another order, near players listed after the first far one would be missed.
    if (Dist(o.pos, wm::Self.pos) > range) break;
    // A callback returns true to go on and false to stop. The coverage loops use this to stop at
    // the first opponent who covers the spot.
    if (!f(n, o)) break;
  }
}

float OwnDefSensitivity() { return wm::FieldInfo.GetDefensiveSensitivity(wm::Self.pos); }

// The crossings of two circles; their count.
int CircleCrossings(const TVector<float>& c1, float r1, const TVector<float>& c2, float r2, TVector<float>& p1,
                    TVector<float>& p2) {
  const TVector<float> d = c2 - c1;
  const float l = d.mod();
  // Coinciding centres, circles too far apart and one circle inside the other have no usable
  // crossing. p1 and p2 are then left untouched, so look at the count before using them.
  if (l < 1e-6f || l > r1 + r2 || l < std::fabs(r1 - r2)) return 0;
  // a is the distance from c1, along the line of centres, to the chord through both crossings, and
  // h is half that chord. Radii 3 and 4 with centres 5 apart give a = 1.8 and h = 2.4.
  const float a = (r1 * r1 - r2 * r2 + l * l) / (2 * l);
  // Rounding can push the difference slightly below zero when the circles just touch; the floor
  // keeps the root real. Both points then coincide and the count is still 2.
  const float h = std::sqrt(std::max(0.0f, r1 * r1 - a * a));
  const TVector<float> m = c1 + d * (a / l);
  const TVector<float> n(-d.y / l, d.x / l);
  p1 = m - n * h;
  p2 = m + n * h;
  return 2;
}

// The sum 1 + d + d b + ... of `terms` terms after the first: the ball's travel in units
// of its first velocity.
float DecaySum(int cycles, float first, float decay) {
  // cycles counts the leading 1 as well: three cycles with both factors at 0.94 give 1 + 0.94 +
  // 0.8836 = 2.8236. Zero cycles give 0, so a caller who divides by the sum must rule that out.
  float sum = 0.0f, term = 1.0f;
  for (int i = 0; i < cycles; ++i) {
    sum += term;
    // first replaces the decay for one step, between the first and second term. Passing 1 there
    // makes the ball cover its first distance twice before it starts to slow.
    term *= i == 0 ? first : decay;
  }
  return sum;
}

}  // namespace

// =======================================================================================
// Dribble
// =======================================================================================

float Dribble::DRWeightByDistance(float d) {
  // A quadratic in the distance with configured coefficients, clamped to 0..1 so that no single
  // opponent can get a negative or oversized weight in AvoidEnemyAngle.
  const float w = ClientParam::drweight_conf_a * d * d + ClientParam::drweight_conf_b * d + ClientParam::drweight_conf_c;
  return std::min(1.0f, std::max(0.0f, w));
}

// How far from the body the ball is kept at a given offset from the running direction. The
// sideways part, radius times sine, is held to 0.6: at 90 degrees the radius is at most 0.6, at 30
// degrees at most 1.2, and 0.9 of the reliable kick area caps both.
float Dribble::GetDribbleRadius(float offset) {
  const float limit = 0.9f * ClientParam::reliable_kickarea;
  const float s = std::fabs(SinDeg(offset));
  // Straight ahead or straight behind the sine vanishes and the division below would blow up;
  // there the cap alone applies.
  if (s < 1e-6f) return limit;
  return std::min(limit, 0.6f / s);
}

// Tells whether one opponent can get at the spot within about a cycle: his top speed plus his kick
// radius, with a margin that grows with the sensitivity. Field players not seen last, and anyone
// more than 5 from the agent, don't count. The cycle argument is ignored.
bool Dribble::Covered(TVector<float> spot, int opponent, int, float sensitivity) {
  Player& o = wm::TheirPlayer(opponent);
  const bool goalie = IsTheirGoalie(o, opponent);
  if (!goalie && !o.IsLastSeen()) return false;
  if (Dist(o.pos, wm::Self.pos) > 5.0f) return false;
  float reach = o.player_speed_max;
  if (!goalie) {
    // The agent stands between the opponent and the spot, near the line through them.
    const TVector<float> d = spot - o.pos;
    const float l2 = d.mod2();
    // t is where the agent projects onto the way from the opponent to the spot, 0 at the opponent
    // and 1 at the spot. Between the two, and less than two body sizes off the line, the agent's
    // body is in the way and the opponent gets no running reach, just his kick radius. A zero
    // length has no direction and skips the test.
    if (l2 > 0.0f) {
      const TVector<float> r = wm::Self.pos - o.pos;
      const float t = (r.x * d.x + r.y * d.y) / l2;
      if (t > 0.0f && t < 1.0f && Line::FromTwoPoints(o.pos, spot).dist(wm::Self.pos) < 2 * o.player_size) {
        reach = 0.0f;
      }
    }
  } else {
    // The kick radius is added again in the return below, so taking it off here leaves the
    // goalkeeper with roughly his catching reach plus one cycle of running.
    reach += ServerParam::catch_area_l - ServerParam::kickable_area;
  }
  return Dist(o.pos, spot) < reach + o.kickable_area + 0.1f * sensitivity + 0.1f;
}

// Samples 24 absolute directions, 15 degrees apart, and returns the one with the greatest sum of
// scores against the opponents within 5. Those held by a tackle are skipped and the goalkeeper
// counts double. With nobody that near the answer is kNoSide.
float Dribble::AvoidEnemyAngle() {
  const Field& field = wm::FieldInfo;
  if (field.num_opponents == 0) return kNoSide;
  if (Dist(wm::TheirPlayer(field.their_me[0]).pos, wm::Self.pos) > 5.0f) return kNoSide;
  float sums[24] = {};
  ForOpponentsWithin(5.0f, [&](int n, Player& o) {
    if (FrozenByTackle(o)) return true;
    float w = DRWeightByDistance(Dist(o.pos, wm::Self.pos));
    if (IsTheirGoalie(o, n)) w *= 2;
    const float bearing = Bearing(wm::Self.pos, o.pos);
    for (int k = 0; k < 24; ++k) sums[k] += w * HighPassFilter(0.0f, 180.0f, AngleOff(15.0f * k, bearing));
    return true;
  });
  int best = 0;
  // The strict comparison leaves a tie with the lower index, so sums that are all zero give
  // direction 0.
  for (int k = 1; k < 24; ++k) {
    if (sums[k] > sums[best]) best = k;
  }
  return NormalizeAngle(15.0f * best);
}

// Picks the offset from dir at which the ball should be carried, or kNoSide when each candidate is
// off the pitch or covered. The result is relative to dir, unlike AvoidEnemyAngle's, which is
// absolute.
float Dribble::GetBallAngle(float dir, bool dash) {
  TVector<float> q = SelfNext();
  // With a dash, the spots are laid around the place where a full-power dash along dir would bring
  // the agent, not around where he coasts to.
  if (dash) q += Polar2Vector(ServerParam::max_power * Skill::action.Dashrate(), dir);
  const float beta = Bearing(q, BallNext());
  const float avoid = AvoidEnemyAngle();
  const float sens = OwnDefSensitivity();
  float offset[10], value[10];
  TVector<float> spot[10];
  for (int k = 0; k < 10; ++k) {
    // Ten offsets spread evenly from -100 to 100 degrees: k = 0 gives -100, k = 4 about -11.1, k =
    // 9 gives 100. None is exactly straight ahead.
    offset[k] = (k - 5 + 0.5f) * 200.0f / 9.0f;
    spot[k] = q + Polar2Vector(GetDribbleRadius(offset[k]), dir + offset[k]);
    if (!wm::PitchInfo.pitch_area.IsWithin(spot[k])) {
      value[k] = 0.0f;
      continue;
    }
    // The base value favours the flanks: 1 at both ends, down to 1/9 for the two middle offsets.
    // Up to 0.2 is added for a spot near the ball's coming bearing, which needs less of a kick,
    // and 0.15 for one on the side away from the opponents.
    value[k] = std::fabs(2.0f * k - 9.0f) / 9.0f;
    if (value[k] > 0.1f && AngleOff(dir + offset[k], beta) <= 80.0f) value[k] += 0.2f;
    if (avoid != kNoSide && AngleOff(dir + offset[k], avoid) <= 60.0f) value[k] += 0.15f;
  }
  int best = -1;
  for (int k = 0; k < 10; ++k) {
    // Spots off the pitch and those closed by a covered neighbour hold 0 and drop out here; even
    // the lowest base value, 1/9, passes.
    if (value[k] < 0.1f) continue;
    bool covered = false;
    ForOpponentsWithin(5.0f, [&](int n, Player&) {
      covered = Covered(spot[k], n, wm::CurrentCycle() + 1, sens);
      return !covered;
    });
    if (covered) {
      value[k] = 0.0f;
      // A covered spot on the positive side also closes the ones beyond it, which are
      // yet to come; on the negative side the ones before it are already decided.
      if (dash && k >= 5) {
        for (int j = k; j < 10; ++j) {
          if (value[j] >= 0.1f) value[j] = 0.0f;
        }
      }
    }
    // Equal values stay with the earlier index, so between -100 and 100 degrees with the same
    // bonuses the negative side wins.
    if (value[k] > 0.1f && (best < 0 || value[k] > value[best])) best = k;
  }
  return best < 0 ? kNoSide : offset[best];
}

bool Dribble::CanDribble(float dir) { return GetBallAngle(dir, true) != kNoSide; }

// Runs ball and agent forward together, the agent dashing along dir with the share f of full
// power, and returns the first cycle from 0 to n at which the ball is within reliable reach and
// not too far to the side. -1 means it doesn't happen. Cycle 0 tests the state as passed in,
// before any movement.
int Dribble::TryIntercept(float dir, TVector<float> b, TVector<float> v, TVector<float> p, TVector<float> w,
                          float f, int n) {
  const TVector<float> u = Polar2Vector(1.0f, dir);
  // The cross product with the unit direction is the part of the ball's speed across the run. It
  // is taken once at the start and tightens the sideways limit: at 1.0 across, the limit is 0.7 in
  // place of 0.8.
  const float sideways0 = std::fabs(v.x * u.y - v.y * u.x);
  const TVector<float> dash = u * (f * Skill::action.Max_DashEffect());
  for (int i = 0; i <= n; ++i) {
    const TVector<float> r = b - p;
    if (r.mod() < ClientParam::reliable_kickarea && std::fabs(r.x * u.y - r.y * u.x) < 0.8f - 0.1f * sideways0) {
      return i;
    }
    // Position first, decay second, for ball and player alike. Swapping the two would shorten each
    // step by one decay.
    b += v;
    v *= ServerParam::ball_decay;
    w = Capped(w + dash, wm::Self.max_speed);
    p += w;
    w *= wm::Self.decay;
  }
  return -1;
}

// Asks whether a dash now keeps the ball on the wanted side and lets the agent reach it later. One
// full dash is simulated first, whatever f is; the remaining cycles go to TryIntercept with f.
bool Dribble::BallInTrace(float dir, TVector<float> b, TVector<float> v, TVector<float> p, TVector<float> w,
                          float side, float f, int n) {
  b += v;
  v *= ServerParam::ball_decay;
  w = Capped(w + Polar2Vector(Skill::action.Max_DashEffect(), dir), wm::Self.max_speed);
  p += w;
  w *= wm::Self.decay;
  const float a = NormalizeAngle(Bearing(p, b) - dir);
  // The ball may lie within 15 degrees of side or anywhere between straight ahead and side. For
  // side 60, bearings of 70 and 20 pass, while -20 is refused as the wrong flank.
  if (!(AngleOff(a, side) <= 15.0f || (std::fabs(a) <= std::fabs(side) && a * side >= 0.0f))) return false;
  const float d = Dist(b, p);
  // A ball behind the agent is acceptable while he can still reach it; one closer than the
  // turnball radius is refused by the next test as too near the body.
  if (std::fabs(a) > 90.0f && d > ClientParam::reliable_kickarea) return false;
  if (d < ClientParam::turnball_radius_threshold) return false;
  return TryIntercept(dir, b, v, p, w, f, n) != -1;
}

// Moves a spot that lies too close to the agent out to his flank: onto the line across his motion,
// at the desired kick distance, picking the crossing nearer to the old spot. Spots far enough
// away, and cases without a crossing, stay as they are.
void Dribble::CollisionAvoid(TVector<float>& spot) {
  const MySelf& me = wm::Self;
  if (Dist(spot, me.pos) >= ClientParam::turnball_radius_threshold) return;
  // Half the velocity ahead is the middle of this cycle's own movement, so the flank is taken
  // beside the path and not beside its start.
  const TVector<float> half = me.pos + me.vel / 2.0f;
  // At rest the velocity has no direction, so the body's facing replaces it.
  const float motion = me.vel.mod() > 0.0f ? me.vel.Angle() : me.bodyfacing;
  const Line across = Line::FromTwoPoints(half, half + Polar2Vector(1.0f, motion + 90.0f));
  TVector<float> p1, p2;
  if (across.CircleIntersect(ClientParam::desired_kickarea, me.pos, p1, p2) < 1) return;
  spot = Dist(p1, spot) <= Dist(p2, spot) ? p1 : p2;
}

// A kick that sends the ball to `to` next cycle, when one kick can; true when built.
static bool KickTo(const TVector<float>& to, Command& command) {
  // The ball covers its whole new velocity in the next cycle, so the way to the goal spot is
  // itself the velocity wanted. After a false return, command may hold something other than a kick
  // and shouldn't be used.
  const TVector<float> v = to - wm::ball.pos;
  Skill::kick.smartkick(v.mod(), v.Angle(), command, KK_Exact);
  return command.type == CMD_kick;
}

// Places the ball with one kick at the desired distance from the agent's next position, at the
// absolute angle dir + side. When the exact spot needs more than full power, it settles for a
// point a full kick can still give. The force argument is ignored, and account is filled in on
// success only.
bool Dribble::KickAdjust(float dir, float side, float, DribbleAccount& account, Command& command) {
  if (side == kNoSide) return false;
  const TVector<float> n = SelfNext();
  TVector<float> target = n + Polar2Vector(ClientParam::desired_kickarea, dir + side);
  CollisionAvoid(target);
  const float reach = ServerParam::max_power * Skill::action.Kickrate();
  // A kick adds to the velocity the ball already has, so the power needed depends on the distance
  // from where the ball would roll anyway, not from where it is now.
  if ((target - wm::ball.pos - wm::ball.vel).mod() <= reach) {
    if (!KickTo(target, command)) return false;
  } else {
    TVector<float> c1, c2;
    // One circle holds the spots at the wanted distance from the agent, the other the limit of a
    // full-power kick around the ball's coming position. Their crossings are the spots that fit
    // both; without any, the adjustment fails.
    if (CircleCrossings(n, ClientParam::desired_kickarea, BallNext(), reach, c1, c2) == 0) return false;
    CollisionAvoid(c1);
    CollisionAvoid(c2);
    const float off1 = AngleOff(Bearing(n, c1), dir + side);
    const float off2 = AngleOff(Bearing(n, c2), dir + side);
    // The first crossing is kept when it is within 15 degrees of the wanted angle, unless the
    // second is too and lies at least as near to dir. If the first is further off, the second is
    // taken without a test of its own.
    const bool second = off1 > 15.0f ||
                        (off1 <= 15.0f && off2 <= 15.0f && AngleOff(Bearing(n, c2), dir) <= AngleOff(Bearing(n, c1), dir));
    target = second ? c2 : c1;
    if (!KickTo(target, command)) return false;
  }
  account.command = command;
  account.ball_pos = target;
  account.kind = 3;
  account.cycles = 1;
  account.pos = target;
  return true;
}

// Kicks before a turn, so that the ball is beside the agent once he has turned and made one dash.
// The caller must have filtered out kNoSide: the clamp below would turn 360 into an ordinary 90.
bool Dribble::TurnKick(float dir, float side, float f, DribbleAccount& account, Command& command, int turns) {
  if (!wm::ball.kickable) return false;
  side = std::min(90.0f, std::max(-90.0f, side));
  const TVector<float> e = wm::Self.PredictPos(turns) + Polar2Vector(f * Skill::action.Max_DashEffect(), dir);
  const TVector<float> t = e + Polar2Vector(GetDribbleRadius(side), dir + side);
  // The way to the spot is split evenly over the turns and the dash: 1.5 away with one turn asks
  // for a speed of 0.75.
  const TVector<float> v = (t - wm::ball.pos) / static_cast<float>(turns + 1);
  // If the ball's next position would be inside the turnball radius, the kick would run it into
  // the body; KickAdjust then merely puts the ball in order for this cycle.
  if (Dist(wm::ball.pos + v, SelfNext()) >= ClientParam::turnball_radius_threshold) {
    Skill::kick.smartkick(v.mod(), v.Angle(), command, KK_Exact);
    if (command.type != CMD_kick) return false;
    account.command = command;
    account.ball_pos = wm::ball.pos + v;
    account.kind = 2;
    account.cycles = turns + 1;
    account.pos = e + Polar2Vector(ClientParam::turnball_radius_threshold, dir + side);
    return true;
  }
  return KickAdjust(dir, side, f, account, command);
}

// Finds the next command for running along dir with the ball at side. When the body already points
// within 15 degrees of dir the order is dash, kick ahead, sideways kick, KickAdjust; otherwise it
// is turn or TurnKick. The agent then runs along his body's direction, not exactly along dir.
bool Dribble::TwoStepDribble(float dir, float side, float f, DribbleAccount& account, Command& command) {
  // The kind tells callers what was planned: 0 nothing, 1 a turn, 2 a kick before turning, 3 a
  // single placing kick, 4 a dash, 5 a kick followed by a run along the body.
  account.kind = 0;
  if (side == kNoSide) return false;
  const MySelf& me = wm::Self;
  const Ball& ball = wm::ball;
  const TVector<float> n = SelfNext();
  const float body = me.bodyfacing;
  const float bd = ServerParam::ball_decay;
  const float thr = ClientParam::turnball_radius_threshold;
  const float reliable = ClientParam::reliable_kickarea;
  if (AngleOff(body, dir) <= 15.0f) {
    if (BallInTrace(body, ball.pos, ball.vel, me.pos, me.vel, side, f, 3)) {
      command.dash(f * ServerParam::max_power);
      account.command = command;
      account.ball_pos = BallNext();
      account.kind = 4;
      // The forecast here starts from the present state and uses f from the first dash, unlike the
      // check above, so it can come back as -1; the floor turns that into 0 cycles.
      account.cycles = std::max(0, TryIntercept(body, ball.pos, ball.vel, me.pos, me.vel, f, 3));
      account.pos = ball.PredictPos(account.cycles);
      return true;
    }
    if (!ball.kickable) return false;
    const TVector<float> dash = Polar2Vector(f * Skill::action.Max_DashEffect(), body);
    // This cycle goes to the kick, so the agent coasts and his speed decays once before the dash
    // is added. e is therefore where he is after two cycles, and t1 the spot for the ball beside
    // him there.
    TVector<float> w = Capped(me.vel * me.decay + dash, me.max_speed);
    TVector<float> e = n + w;
    TVector<float> t1 = e + Polar2Vector(GetDribbleRadius(side), body + side);
    TVector<float> t2 = e + Polar2Vector(1.2f * thr, body + (side >= 0.0f ? 90.0f : -90.0f));
    const TVector<float> u = Polar2Vector(1.0f, body);
    TVector<float> move = t2 - ball.pos;
    const float along = move.x * u.x + move.y * u.y;
    // A spot behind the ball would pull it back against the run. Removing the part along the body
    // leaves a purely sideways move.
    if (along < 0.0f) t2 = ball.pos + (move - u * along);  // only the sideways part
    const TVector<float> t2_change = t2 - ball.pos - ball.vel;
    // Whether the sideways spot would do is settled beforehand: one kick must be strong enough,
    // and either the run can pick the ball up again or it stays within reach, with a tenth of the
    // velocity change held back as a margin.
    const bool fallback =
        t2_change.mod() <= Skill::action.Max_KickEffect() &&
        (BallInTrace(body, ball.pos, t2 - ball.pos, me.pos, me.vel, side, f, 3) ||
         Dist(t2, n) < reliable - 0.1f * t2_change.mod());
    // In two cycles the ball travels v and then v times the decay. With a decay of 0.94, a spot
    // 1.94 away needs a speed of 1.
    TVector<float> v = (t1 - ball.pos) / (1.0f + bd);
    // Tries to aim up to two dashes further ahead. A longer plan is adopted only if the ball stays
    // within 0.95 of the reliable kick area after the coming cycle, both under the plan so far and
    // under the longer one; otherwise the last good plan stands.
    for (int i = 0; i < 2; ++i) {
      if (Dist(ball.pos + v, n) >= 0.95f * reliable) break;
      const TVector<float> w2 = Capped(w * me.decay + dash, me.max_speed);
      const TVector<float> t1b = t1 + w2;
      const float k = static_cast<float>(i + 2) * (2.0f - (1.0f - bd) * static_cast<float>(i + 1));
      const TVector<float> v2 = (t1b - ball.pos) * (2.0f / k);
      if (Dist(ball.pos + v2, n) >= 0.95f * reliable) break;
      w = w2;
      e += w2;
      t1 = t1b;
      v = v2;
    }
    Command kick;
    const float got = Skill::kick.smartkick(v.mod(), v.Angle(), kick, KK_Exact);
    // The check uses the speed smartkick says it can give, not the one asked for. The zero test
    // avoids dividing by the length of an empty vector.
    TVector<float> kicked = v.mod() > 0.0f ? v * (got / v.mod()) : v;
    bool planned = kick.type == CMD_kick && BallInTrace(body, ball.pos, kicked, me.pos, me.vel, side, f, 3) &&
                   Dist(ball.pos + kicked, n) >= thr;
    if (!planned && fallback && KickTo(t2, kick)) {
      kicked = t2 - ball.pos;
      planned = true;
    }
    if (planned) {
      command = kick;
      account.command = command;
      account.ball_pos = ball.pos + kicked;
      account.kind = 5;
      // A ball that leaves the reliable area next cycle is met again on the dash after it, so the
      // account then spans two cycles instead of one.
      if (Dist(account.ball_pos, n) >= reliable) {
        account.cycles = 2;
        account.pos = t1;
      } else {
        account.cycles = 1;
        account.pos = account.ball_pos;
      }
      return true;
    }
    return KickAdjust(body, side, f, account, command);
  }
  // Ball and agent are carried forward over one or two turning cycles, with their speeds decayed
  // as often, before TryIntercept asks whether the ball is in reach then or after one more dash.
  const int turns = AngleOff(body, dir) <= Skill::action.Max_TurnAng() ? 1 : 2;
  const float fb = std::pow(bd, static_cast<float>(turns));
  const float fs = std::pow(me.decay, static_cast<float>(turns));
  const int ic = TryIntercept(dir, ball.PredictPos(turns), ball.vel * fb, me.PredictPos(turns), me.vel * fs, f, 1);
  // Turning without touching the ball also requires that it stays clear of the body next cycle. If
  // either condition fails, TurnKick places it first.
  if (ic >= 0 && Dist(BallNext(), n) > thr) {
    Agent::motion.turn_to(dir, command);
    account.command = command;
    account.ball_pos = BallNext();
    account.kind = 1;
    account.cycles = turns + ic;
    account.pos = ball.PredictPos(account.cycles);
    return true;
  }
  return TurnKick(dir, side, f, account, command, turns);
}

// Same plan, but handed on at once with a fixed priority of 2. Use the overload with a command to
// inspect or weigh the plan before enrolling it.
bool Dribble::TwoStepDribble(float dir, float side, float f, DribbleAccount& account) {
  Command command;
  if (!TwoStepDribble(dir, side, f, account, command)) return false;
  Agent::mediator.enroll(command, Action_dribble, 2.0f);
  return true;
}

bool Dribble::TwoStepDribble(float dir, float side, float f) {
  DribbleAccount account;
  return TwoStepDribble(dir, side, f, account);
}

// Looks for the best place to put the ball with one kick among 24 spots: 12 directions on two
// rings around the agent's next position. Opponents lower or cancel the values, and the winner
// becomes a kick. False means that no spot was left.
bool Dribble::AvoidEnemy(Command& command) {
  const MySelf& me = wm::Self;
  const Ball& ball = wm::ball;
  const Rect& pitch = wm::PitchInfo.pitch_area;
  const TVector<float> n = SelfNext();
  auto border = [&](const TVector<float>& p) {
    // Distance to the nearest of the four edges; it goes negative outside the pitch.
    return std::min(std::min(p.x - pitch.left, pitch.right - p.x), std::min(p.y - pitch.top, pitch.bottom - p.y));
  };
  const bool near_edge = border(n) < me.kickable_area;
  // A value at or below this is dropped from the contest. The search at the end demands more than
  // kOut, so heavy penalties can rule a spot out as well.
  constexpr float kOut = -10.0f;
  TVector<float> spot[12][2];
  float value[12][2];
  for (int j = 0; j < 12; ++j) {
    for (int ring = 0; ring < 2; ++ring) {
      const float r = ring == 0 ? ClientParam::desired_kickarea : me.kickable_area - 0.2f;
      spot[j][ring] = n + Polar2Vector(r, 30.0f * j);
      const float change = (spot[j][ring] - ball.pos - ball.vel).mod();
      float& v = value[j][ring];
      if (Dist(spot[j][ring], ball.pos) >= ServerParam::ball_speed_max || change > Skill::action.Max_KickEffect()) {
        v = kOut;
        continue;
      }
      // Prefers the inner ring and a gentle kick. The spread is small, so the opponents' penalties
      // below decide as soon as one of them is near.
      v = 1.0f - 0.1f * ring - 0.05f * change / ServerParam::ball_speed_max;
      // The edge is looked at only when the agent himself ends up within his kick distance of it.
      // A spot 0.4 inside then loses 0.06.
      if (near_edge) {
        const float b = border(spot[j][ring]);
        if (!pitch.IsWithin(spot[j][ring])) v = kOut;
        else if (b < 1.0f) v -= 0.1f * (1.0f - b);
      }
    }
  }
  const float tackle_dist = static_cast<float>(ServerParam::TACKLE_DIST);
  const int now = wm::CurrentCycle();
  ForOpponentsWithin(5.0f, [&](int, Player& o) {
    if (FrozenByTackle(o) || Dist(o.pos, n) >= 4.0f) return true;
    const TVector<float> o1 = o.PredictPos(1);
    // Allowance for an uncertain position: an opponent 3 away who was last seen two cycles ago
    // gets 0.3 + 0.4 = 0.7.
    const float slack = 0.1f * Dist(o.pos, me.pos) + 0.2f * static_cast<float>(now - o.last_seen_time);
    const float k = o.kickable_area;
    const bool body_known = BodyKnown(o);
    TVector<float> o2;
    if (body_known) {
      const Line body_line = Line::FromTwoPoints(o.pos, o.pos + Polar2Vector(1.0f, o.bodyfacing));
      // The place on his body line nearest to the ball. His forecast dash is cut off there, since
      // running past it would take him away from the ball again.
      const float to_foot = Dist(body_line.Foot(ball.pos), o.pos);
      const TVector<float> v = o.vel + Polar2Vector(o.dash_power_rate * o.effort * ServerParam::max_power, o.bodyfacing);
      o2 = o.pos + Capped(Capped(v, o.player_speed_max), to_foot);
    }
    const float dash = o.speed_valid() ? o.dash_power_rate * o.effort * ServerParam::max_power : o.player_speed_max;
    for (int j = 0; j < 12; ++j) {
      for (int ring = 0; ring < 2; ++ring) {
        float& v = value[j][ring];
        if (v <= kOut) continue;
        const TVector<float>& c = spot[j][ring];
        const float d1 = Dist(o1, c);
        // A spot he can kick from his next position is lost outright, whatever its other merits.
        if (d1 < k) {
          v = kOut;
          continue;
        }
        if (d1 < k + 0.2f + slack) v -= 2.0f * (d1 + 0.2f - k);
        if (body_known) {
          const float d2 = Dist(o2, c);
          if (d2 < k) {
            v -= 0.3f;
          } else {
            if (d2 < k + 0.2f + slack) v -= 0.3f * (d2 + 0.2f - k);
            // One minus the failure probability is his chance of a successful tackle. It weighs
            // 0.5 from his next position and 0.15 from the one reached by dashing.
            if (d1 < tackle_dist) v -= 0.5f * (1.0f - Skill::tackle.Tacklefailprob(c, o1, o.bodyfacing));
            if (d2 < tackle_dist) v -= 0.15f * (1.0f - Skill::tackle.Tacklefailprob(c, o2, o.bodyfacing));
          }
        } else if (d1 < dash + tackle_dist + slack) {
          v -= 2.5f * (tackle_dist + dash + slack - d1);
        }
      }
    }
    return true;
  });
  int bj = 0, br = 0;
  for (int j = 0; j < 12; ++j) {
    for (int ring = 0; ring < 2; ++ring) {
      if (value[j][ring] > value[bj][br]) {
        bj = j;
        br = ring;
      }
    }
  }
  if (!(value[bj][br] > kOut)) return false;
  const TVector<float> change = spot[bj][br] - ball.pos - ball.vel;
  // The kick's power is the velocity change divided by the kick rate, and its direction is counted
  // from the body, not from the pitch axis.
  command.kick(change.mod() / Skill::action.Kickrate(), NormalizeAngle(change.Angle() - me.bodyfacing));
  return true;
}

// Against a single close opponent it first tries to dash into his way and shield the ball with the
// body; otherwise it falls back on the kick from AvoidEnemy. account.kind stays 0 when neither
// works.
bool Dribble::DribbleAvoidEnemy(DribbleAccount& account, Command& command) {
  account.kind = 0;
  const MySelf& me = wm::Self;
  const Field& field = wm::FieldInfo;
  int close = 0;
  ForOpponentsWithin(3.0f, [&](int, Player&) {
    ++close;
    return true;
  });
  if (close == 1 && !IsBack() && !IsTheirGoalie(wm::TheirPlayer(field.their_me[0]), field.their_me[0])) {
    int pick = 0;
    // A nearest opponent held by a tackle needs no blocking, so the next one in the list is
    // considered. With no other opponent, -1 skips the shielding.
    if (FrozenByTackle(wm::TheirPlayer(field.their_me[0]))) pick = field.num_opponents > 1 ? 1 : -1;
    if (pick >= 0) {
      const Player& o = wm::TheirPlayer(field.their_me[pick]);
      const TVector<float> b1 = BallNext();
      const TVector<float> n = SelfNext();
      const TVector<float> ob = b1 - o.pos;
      const TVector<float> om = me.pos - o.pos;
      // Where the agent projects onto the way from the opponent to the ball's next position;
      // strictly between 0 and 1 he stands between the two.
      const float t = ob.mod2() > 0.0f ? (om.x * ob.x + om.y * ob.y) / ob.mod2() : -1.0f;
      TVector<float> x;
      const bool crossing = ob.mod2() > 0.0f &&
                            Line::FromTwoPoints(o.pos, b1).RayIntersection(Ray(me.pos, me.bodyfacing), x);
      // Shielding makes sense while the opponent can't yet kick the ball and the agent's body line
      // cuts the opponent's way to it. The crossing must also be clear of the opponent's body,
      // within one cycle of running, and near enough to the ball to matter.
      if (Dist(o.pos, wm::ball.pos) >= o.kickable_area && t > 0.0f && t < 1.0f && crossing &&
          Dist(x, o.pos) > 2 * o.player_size && Dist(x, me.pos) < me.player_speed_max &&
          Dist(x, b1) < o.kickable_area) {
        const float d = Dist(x, n);
        if (d <= Skill::action.Max_DashEffect()) {
          const TVector<float> after = n + Polar2Vector(d, me.bodyfacing);
          // After the dash the ball must still be well inside the agent's own kick area, or he
          // would shield it and lose it; 0.25 is the reserve.
          const float reach = me.kickable_area - 0.25f;
          if ((after - b1).mod2() < reach * reach) {
            command.dash(d / Skill::action.Dashrate());
            account.command = command;
            account.kind = 4;
            account.ball_pos = b1;
            account.cycles = 1;
            account.pos = after;
            Log::rec.LogAction(kLogDribble, "block opponent %d", field.their_me[pick]);
            return true;
          }
        }
      }
    }
  }
  if (!AvoidEnemy(command)) {
    account.kind = 0;
    return false;
  }
  account.command = command;
  // Undoes the conversion made in AvoidEnemy: power times kick rate, turned back by the body's
  // facing, gives the velocity change, which is added to where the ball rolls by itself.
  account.ball_pos = wm::ball.pos + wm::ball.vel +
                     Polar2Vector(command.param1 * Skill::action.Kickrate(), command.param2 + me.bodyfacing);
  account.kind = 3;
  account.cycles = 1;
  account.pos = account.ball_pos;
  return true;
}

bool Dribble::DribbleAvoidEnemy(DribbleAccount& account) {
  Command command;
  if (!DribbleAvoidEnemy(account, command)) return false;
  Agent::mediator.enroll(command, Action_dribble, 1.0f);
  return true;
}

// Keeps the ball. With an opponent within 3 of it the ball is moved to the side away from the
// opponents, otherwise it is stopped. A false return means there is nothing worth enrolling, even
// though command may have been filled.
bool Dribble::holdball(Command& command) {
  const Field& field = wm::FieldInfo;
  if (field.num_opponents > 0 && Dist(wm::TheirPlayer(field.their_ball[0]).pos, wm::ball.pos) < 3.0f) {
    DribbleAccount account;
    Command kick;
    // A direction of 0 makes the side an absolute angle, which is what AvoidEnemyAngle returns.
    // Its kNoSide makes KickAdjust fail, and the stop below takes over.
    if (KickAdjust(0.0f, AvoidEnemyAngle(), 0.0f, account, kick)) {
      command = kick;
      // A weak kick on a ball that is already close isn't worth the cycle: it takes more than a
      // tenth of full power, or a ball near the limit of reliable reach.
      return kick.param1 > 0.1f * ServerParam::max_power ||
             Dist(wm::ball.pos, wm::Self.pos) > 0.9f * ClientParam::reliable_kickarea;
    }
  }
  return Skill::kick.stopball(command);
}

// Offers the mediator several candidates for one cycle and leaves the choice to it: a long run,
// short dribbles from 10 degrees left of dir to 10 right, an escaping kick and a hold. p is the
// base priority they are weighed from.
void Dribble::DoDribble(float dir, float p) {
  const MySelf& me = wm::Self;
  const Field& field = wm::FieldInfo;
  const int kind = TacticKind();
  const bool pushed = TacticPushes(kind);
  // Without opponents the distance is set to 100, which passes the test for open space below.
  const float near = field.num_opponents > 0 ? Dist(wm::TheirPlayer(field.their_me[0]).pos, me.pos) : 100.0f;

  // The long dribble.
  const float L2 = ServerParam::semi_pitch_length;
  const bool attacking_zone = me.pos.x >= 0.48f * L2 && me.pos.x <= L2;
  // The search needs stamina, except inside their penalty area. It also needs one reason to run: a
  // forward position for a role that isn't a back, a tactic that asks for a dribble, activity in
  // the formation, or nobody within 10.
  if ((me.stamina >= 3400.0f || wm::PitchInfo.their_penalty_area.IsWithin(me.pos)) &&
      (wm::formationset.GetActivity(Agent::MyNumber).value[0] != 0 || (attacking_zone && !IsBack()) || pushed ||
       near > 10.0f)) {
    LongDribble search;
    const LongDribblePoint best = search.FindBest();
    if (best.valid) {
      Command c;
      // A zero change marks a run that meets the rolling ball without a kick. The first command is
      // then a dash if the body already points the right way, else a turn.
      if (best.kick_change != TVector<float>()) {
        c.kick(best.kick_change.mod() / Skill::action.Kickrate(), NormalizeAngle(best.kick_change.Angle() - me.bodyfacing));
      } else if (best.turns == 0) {
        c.dash(Skill::action.Max_DashEffect() / Skill::action.Dashrate());
      } else {
        Agent::motion.turn_to(best.target, c);
      }
      if (pushed && TacticDirDiff(best.target) < 3.0f) p *= 1.3f;
      if (kind == TAK_DontDribble && TacticDirDiff(best.target) < 3.0f) p *= 0.3f;
      Log::rec.LogAction(kLogDribble, "long dribble dir %.1f cycles %d", best.dir, best.cycles);
      // The small surplus puts the long run ahead of a short dribble of equal priority.
      Agent::mediator.enroll(c, Action_fast_dribble, p + 0.02f);
    }
  }

  // Short dribbles round the requested direction, the escaping kick and the hold.
  const float sens = OwnDefSensitivity();
  bool avoid_tried = false, avoid_planned = false;
  DribbleAccount avoid_account;
  Command avoid_command;
  const Rect& pitch = wm::PitchInfo.pitch_area;
  for (int i = -2; i <= 2; ++i) {
    const float d = dir + 5.0f * i;
    const float side = GetBallAngle(d, true);
    DribbleAccount account;
    Command c;
    TVector<float> spot;
    // A kNoSide from GetBallAngle makes the plan fail here. Plans that would take the ball or the
    // meeting point off the pitch are dropped too.
    if (TwoStepDribble(d, side, 1.0f, account, c) && pitch.IsWithin(account.ball_pos) && pitch.IsWithin(account.pos)) {
      if (pushed) p *= 1.5f;
      else if (kind == TAK_DontDribble) p *= 0.5f;
      Log::rec.LogAction(kLogDribble, "Dribble ang %.1f", d);
      Agent::mediator.enroll(c, Action_dribble, p);
      spot = account.ball_pos;
    } else {
      account.kind = 0;
      // Without a dribble the ball rolls on, so that is the place whose coverage matters.
      spot = BallNext();
    }
    bool covered = false;
    ForOpponentsWithin(5.0f, [&](int n, Player&) {
      covered = Covered(spot, n, wm::CurrentCycle() + 1, sens);
      return !covered;
    });
    bool hold = false;
    if (covered) {
      // The escaping kick doesn't depend on the direction tried, so it is worked out once, at the
      // first covered spot, and reused.
      if (!avoid_tried) {
        avoid_tried = true;
        avoid_planned = DribbleAvoidEnemy(avoid_account, avoid_command);
      }
      if (avoid_planned) {
        if (pushed) p *= 1.2f;
        else if (kind == TAK_DontDribble) p *= 0.5f;
        Log::rec.LogAction(kLogDribble, "Avoid enemy");
        // enroll gets a copy, so the stored command stays as planned for the directions still to
        // come.
        Command copy = avoid_command;
        Agent::mediator.enroll(copy, Action_avoid_enemy, p + 0.001f);
        hold = kind == TAK_Hold;
      } else {
        hold = true;
      }
    } else {
      // On an open spot the hold is offered as long as no escaping kick has been planned; after
      // that, only when the tactic is to hold. A tactic against holding overrules both cases
      // below.
      hold = !avoid_planned || kind == TAK_Hold;
    }
    if (hold && kind != TAK_DontHold) {
      Command h;
      if (holdball(h)) {
        float hp = p;
        if (field.num_opponents > 0 && kind != TAK_Hold) {
          const int g = field.their_ball[0];
          const Player& o = wm::TheirPlayer(g);
          // Holding next to their goalkeeper is nearly ruled out, as he can take the ball with his
          // hands. A tactic that asks for the hold lifts this.
          if (IsTheirGoalie(o, g) && Dist(o.pos, wm::ball.pos) < 3.0f) hp = 0.001f;
        }
        Log::rec.LogAction(kLogDribble, "Hold ball");
        Agent::mediator.enroll(h, Action_hold_ball, hp);
      }
    }
  }
}

// =======================================================================================
// The long dribble
// =======================================================================================

namespace {

TVector<float> TheirGoal() { return TVector<float>(ServerParam::semi_pitch_length, 0.0f); }

bool InShootingZone(const TVector<float>& p) {
  const float L2 = ServerParam::semi_pitch_length;
  // The zone starts halfway between the front lines of the penalty and goal areas and is as wide
  // as their average. With areas 16.5 and 5.5 deep and 40.32 and 18.32 wide, it is 11 deep and
  // reaches 14.66 to each side.
  const float x0 = L2 - (ServerParam::penalty_area_length + ServerParam::goal_area_length) / 2;
  const float w = (ServerParam::penalty_area_width + ServerParam::goal_area_width) / 4;
  return p.x >= x0 && p.x <= L2 && std::fabs(p.y) <= w;
}

// The larger of the angles between the goalkeeper's direction and each post, seen from
// a point; the whole angle between the posts when the goalkeeper stands outside it.
float FreeShootAngle(const TVector<float>& from) {
  const float L2 = ServerParam::semi_pitch_length;
  const float half = ServerParam::goal_width / 2;
  TVector<float> keeper = TheirGoal();
  const int g = wm::FieldInfo.their_goalie;
  // When the goalkeeper is unknown or his position isn't valid, he is assumed to be in the middle
  // of the goal.
  if (g >= 1 && g <= 11 && wm::TheirTeam[g - 1].pos_valid()) keeper = wm::TheirTeam[g - 1].pos;
  const float a1 = Bearing(from, TVector<float>(L2, -half));
  const float a2 = Bearing(from, TVector<float>(L2, half));
  const float ak = Bearing(from, keeper);
  const float whole = AngleOff(a2, a1);
  const float d1 = AngleOff(ak, a1), d2 = AngleOff(ak, a2);
  // Between the posts, his angles to both add up to the whole. With posts at -10 and 10 degrees, a
  // goalkeeper at 4 gives 14 and 6, so 14 is free; at 15 he gives 25 + 5, not 20, and the full 20
  // is free.
  if (std::fabs(d1 + d2 - whole) > 0.01f) return whole;  // outside the angle
  return std::max(d1, d2);
}

// Own position after `wait` cycles without action and then `dashes` full dashes along dir.
TVector<float> RunFrom(int wait, float dir, int dashes) {
  const MySelf& me = wm::Self;
  TVector<float> p = me.pos, v = me.vel;
  for (int i = 0; i < wait; ++i) {
    p += v;
    v *= me.decay;
  }
  const TVector<float> dash = Polar2Vector(100.0f * Skill::action.Dashrate(), dir);
  for (int i = 0; i < dashes; ++i) {
    v = Capped(v + dash, me.max_speed);
    p += v;
    v *= me.decay;
  }
  return p;
}

}  // namespace

LongDribble::LongDribble() {
  const int kind = TacticKind();
  // These limits bound the grid's second index, so the largest of them must fit into points. Later
  // conditions override earlier ones: near their goal runs last 3 to 9 cycles whatever the role or
  // tactic.
  max_cycles = kind == TAK_DontDribble ? 11 : 12;
  if ((RoleHas("M") || std::strstr(wm::Self.rolename, "WG") != nullptr) && RoleHas("C")) max_cycles = 9;
  if (wm::PitchInfo.their_penalty_area.IsWithin(wm::ball.pos)) {
    max_cycles = 9;
    min_cycles = 3;
  }
}

// Works out one cell of the grid: a run of j cycles in a direction i times 10 degrees from the
// bearing of the goal. An early return leaves valid false, which the later stages skip, so each
// test below is a refusal. Cycles, direction and target can end up different from what i and j
// say.
void LongDribblePoint::MakeLongDribblePoint(int i, int j) {
  const MySelf& me = wm::Self;
  const Ball& ball = wm::ball;
  const float g = Bearing(ball.pos, TheirGoal());
  const int kind = TacticKind();
  *this = LongDribblePoint();
  dir = NormalizeAngle(g + 10.0f * i);
  cycles = j;
  turns = 0;
  kick = true;
  const float body = me.bodyfacing;
  // The floor of 1 keeps the turn counts below from dividing by zero or growing without bound.
  const float max_turn = std::max(1.0f, Skill::action.Max_TurnAng());
  int dashes;
  if (AngleOff(body, dir) <= 5.0f) {
    dashes = j - 1;
    target = me.PredictPosWithWait(100.0f, j);
  } else {
    // With 50 degrees to turn and at most 40 per turn this gives 2 turns. The dashes left can drop
    // to zero or below for short runs; the forecast clamps that, and the end of the method refuses
    // such a run.
    turns = static_cast<int>(AngleOff(body, dir) / max_turn) + 1;
    dashes = j - turns;
    target = RunFrom(turns + 1, dir, std::max(0, dashes));
  }
  target += Polar2Vector(me.player_size, Bearing(me.pos, target));
  if (Dist(target, ball.pos) < 0.5f) return;

  // Meeting the rolling ball on the way, without a kick.
  if (wm::situation.TheirControllerCount == 0) {
    // Goes from the latest meeting to the earliest and stops at the first that works, so the
    // longest run is preferred. It applies when no opponent controls the ball.
    for (int k = std::min(j + 1, 10); k >= std::max(dashes, 0); --k) {
      const TVector<float> bk = ball.PredictPos(k);
      if (Dist(bk, target) > 2 * me.player_size) continue;
      // Turns needed to face the ball's own direction, with 5 degrees forgiven. At 40 degrees a
      // turn, 3 degrees off gives 0 turns and 50 degrees off gives 2.
      const int t = static_cast<int>((AngleOff(body, ball.vel_dir) - 5.0f) / max_turn + 1.0f);
      const bool straight = Dist(me.PredictPos(100.0f, k), bk) < me.kickable_area;
      const bool turned = t > 0 && k > t && Dist(RunFrom(t, ball.vel_dir, k - t), bk) < me.kickable_area;
      const TVector<float> rest = t <= 0 ? me.pos : SelfNext();
      if ((straight || turned) && Dist(BallNext(), rest) >= me.player_size) {
        // The meeting point replaces the grid's target, length and direction, and no kick is
        // needed any more. Code after this must read the fields and not rely on i and j.
        target = bk;
        cycles = k;
        dir = Bearing(me.pos, bk);
        kick = false;
        turns = straight ? 0 : t;
        break;
      }
    }
  }

  const bool in_zone = InShootingZone(ball.pos);
  const bool towards_tactic = TacticPushes(kind) && TacticDirDiff(target) < 10.0f;
  if (!towards_tactic) {
    // Runs away from the goal are refused unless they serve the tactic. Steps 7 to 29 are 70 to
    // 290 degrees round from the goal's bearing; inside the shooting zone the limit is looser, 120
    // degrees from straight up the pitch.
    if (in_zone ? std::fabs(dir) > 120.0f : ((i >= 7 && i <= 29) || std::fabs(dir) > 90.0f)) return;
  }
  if (cycles <= 2 || wm::FieldInfo.dirdanger.DirDanger(dir, 7.0f) >= 1.0f ||
      !wm::PitchInfo.pitch_area.IsWithin(target)) {
    return;
  }
  const Rect& pitch = wm::PitchInfo.pitch_area;
  const float e = ClientParam::out_of_pitch_error;
  const Rect shrunk(pitch.left + e, pitch.right - e, pitch.top + e, pitch.bottom - e);
  // A target in the strip just inside the edge is still allowed, but starts with half the safety.
  safety = shrunk.IsWithin(target) ? 1.0f : 0.5f;

  const float b = ServerParam::ball_decay;
  if (kick) {
    // Beyond x = 32 the first step isn't decayed: for 4 cycles and a decay of 0.94 the sum is 2.94
    // instead of 2.8236, which makes the kick slightly softer.
    const float sum = DecaySum(cycles - 1, me.pos.x > 32.0f ? 1.0f : b, b);
    const TVector<float> v = (target - ball.pos) / std::max(sum, 1.0f);
    kick_change = v - ball.vel;
    if (kick_change.mod() / Skill::action.Kickrate() > ServerParam::max_power) return;
    ball_pos = ball.pos + v;
    ball_vel = v * b;
  } else {
    kick_change = TVector<float>();
    ball_pos = BallNext();
    ball_vel = ball.vel * b;
  }
  // Only a run without kick or turn dashes in this very cycle; in the other cases the agent
  // coasts. The next line refuses the run if the ball would then touch him.
  const TVector<float> next = (!kick && turns == 0) ? me.PredictPos(100.0f, 1) : SelfNext();
  if (Dist(ball_pos, next) < me.player_size + ServerParam::ball_size + 0.1f) return;

  if (!in_zone) {
    const TVector<float> G = TheirGoal();
    // Two measures of progress, the larger one counting: getting nearer to the goal, and gaining
    // ground upfield minus a third of any drift towards the touchline.
    const float a = 1.2f * (Dist(ball.pos, G) - Dist(target, G));
    const float c = 0.8f * (target.x - ball.pos.x - std::max(0.0f, (std::fabs(target.y) - std::fabs(ball.pos.y)) / 3));
    gain = 0.06f * std::max(a, c) + 0.5f;
    const float cx = CosDeg(dir);
    bool on_goal = false;
    // Only directions that lead towards the goal line can hit the goal, and the test also keeps
    // the division from meeting a zero cosine.
    if (cx > 1e-6f) {
      const float y = ball.pos.y + (G.x - ball.pos.x) / cx * SinDeg(dir);
      on_goal = std::fabs(y) <= ServerParam::goal_width / 2;
    }
    // A line into the goal mouth earns 0.54, the same as pointing exactly at its centre. Otherwise
    // 30 degrees off earns 0.36, and beyond 90 the term turns negative, hence the floor below.
    gain += on_goal ? 0.54f : 0.06f * (9.0f - AngleOff(dir, g) / 10.0f);
    gain = std::max(0.0f, gain);
  } else {
    // A ball whose free angle is (almost) closed gains nothing from any run.
    const float from_ball = FreeShootAngle(ball.pos);
    gain = from_ball < 0.1f ? 0.0f : FreeShootAngle(target) / from_ball;
  }
  if (!kick) {
    // Not having to kick saves effort and risk: 1.05, and with no turn either 1.26 in all.
    gain *= 1.05f;
    if (turns == 0) gain *= 1.2f;
  }
  const Field& field = wm::FieldInfo;
  if (field.num_opponents > 0) {
    float nearest = 1e6f;
    for (int k = 0; k < field.num_opponents; ++k) {
      nearest = std::min(nearest, Dist(wm::TheirPlayer(field.opponents[k]).pos, target));
    }
    const float to_me = Dist(wm::TheirPlayer(field.their_ball[0]).pos, me.pos);
    // An opponent nearer to the target than the one closest to the ball is to the agent makes the
    // run less safe: 2 against 5 leaves 0.4 of it.
    if (nearest < to_me && to_me > 0.0f) safety *= nearest / to_me;
  }
  if (towards_tactic) {
    gain *= 1.2f;
    Log::rec.LogAction(kLogTactic, "Do Action:Dribble");
  }
  if (kind == TAK_DontDribble && TacticDirDiff(target) < 10.0f) return;
  if (dashes < 1) {
    safety = 0.0f;
    return;
  }
  valid = true;
}

// Sets how much each guess about an opponent's next move counts: he dashes on along his body, he
// has turned towards the agent, or he just coasts. Row 0 serves numbers outside 12 to 22. The
// goalkeeper's weights add up to 2, so he can take away more than the whole safety; in a lasting
// tackle the first two guesses vanish.
void LongDribble::MakeOppMovement() {
  const float other[3] = {0.1f, 0.2f, 0.7f};
  std::copy(other, other + 3, weights[0]);
  for (int n = 1; n <= 11; ++n) {
    const Player& o = wm::TheirTeam[n - 1];
    float w[3] = {0.3f, 0.2f, 0.5f};
    if (IsTheirGoalie(o, n + 11)) {
      w[0] = 0.7f, w[1] = 0.3f, w[2] = 1.0f;
    } else if (o.tackle_remaining > 1) {
      w[0] = 0.0f, w[1] = 0.0f, w[2] = 0.9f;
    }
    std::copy(w, w + 3, weights[n]);
  }
}

// Estimates from 0 to 1 how likely the opponent, under one guess of his state, is to spoil the
// run. The interception estimator must already be loaded with this player by SetITPlayer.
float LongDribble::OppCanGetBall(LongDribblePoint& point, OppInfo& opp) {
  if (!point.valid) return 1.0f;
  const Player& o = wm::TheirPlayer(opp.number);
  // Cheap way out: even at top speed for the whole run he can't reach the target, so the costlier
  // estimate is spared.
  if (Dist(opp.pos, point.target) > point.cycles * o.player_speed_max + o.kickable_area) return 0.0f;
  Interception& it = Skill::interception;
  InterceptionInfo info;
  int c;
  if (it.getcloseballinterceptioninfo(opp.pos, point.ball_pos, opp.vel, point.ball_vel, opp.body, info, true)) {
    c = static_cast<int>(info.cycles);
  } else {
    it.getinterceptioninfo(point.ball_pos, point.ball_vel, opp.pos, opp.vel, opp.body, info);
    c = static_cast<int>(info.cycles);
  }
  // Someone not seen for a while may already have been moving, so his arrival is brought forward;
  // a tackle in progress pushes it back by the cycles left.
  c -= opp.delay;
  if (o.tackle_remaining > 0) c += o.tackle_remaining;
  const int n = point.cycles;
  // For a run of 6 cycles, arriving by cycle 4 gives 1, at 5 gives 0.95, at 6 gives 0.3, at 7
  // gives 0.1, at 8 gives 0.01, and later 0.
  if (c < n - 1) return 1.0f;
  if (c == n - 1) return 0.95f;
  if (c == n) return 0.3f;
  if (c == n + 1) return 0.1f;
  if (c == n + 2) return 0.01f;
  return 0.0f;
}

// Builds the grid and then lets the opponents cut the safety of each valid run, factor by factor.
// MakeOppMovement must have filled the weights before.
void LongDribble::MakeLongDribble() {
  for (int i = 0; i < kDirections; ++i) {
    for (int j = max_cycles; j >= min_cycles; --j) points[i][j].MakeLongDribblePoint(i, j);
  }
  const MySelf& me = wm::Self;
  const Field& field = wm::FieldInfo;
  const TVector<float> n = SelfNext();
  const int now = wm::CurrentCycle();
  const float k = me.kickable_area;
  const float dash = Skill::action.Max_DashEffect();
  auto reach = [&](const LongDribblePoint& p) {
    // How close an opponent's MinDist to the target may come before he counts as a threat. Each
    // turn after the first widens it by 0.6, while a run without turns or without a kick narrows
    // it by 0.6.
    return Dist(p.target, n) + 0.6f + k + dash + 0.6f * (p.turns - 1) - (p.kick ? 0.0f : 0.6f);
  };
  Interception& it = Skill::interception;
  for (int i = 0; i < field.num_opponents; ++i) {
    const int number = field.their_ball[i];
    Player& o = wm::TheirPlayer(number);
    const bool goalie = IsTheirGoalie(o, number);
    // their_ball is ordered by distance from the ball, so the first one beyond the limit ends the
    // loop.
    if (Dist(o.pos, wm::ball.pos) > (goalie ? 22.0f : 20.0f)) break;
    // The estimator is shared and works with the parameters of the player loaded last. This has to
    // come before OppCanGetBall, and the agent's own are put back at the end.
    it.SetITPlayer(&o);
    // Cycles since his position was last seen or heard.
    const int age = now - std::max(o.last_seen_time, o.pos_time);
    // An opponent out of sight for 4 cycles gets a head start of 1 cycle; the head start doesn't
    // go beyond 2.
    const int delay = age <= 2 ? 0 : (age <= 5 ? 1 : 2);
    const int index = number >= 12 && number <= 22 ? number - 11 : 0;
    if (BodyKnown(o)) {
      OppInfo h[3];
      const TVector<float> o1 = o.PredictPos(1);
      // The three guesses start from the same position and coasting velocity. The first then gets
      // a full dash added, the second a body turned to a point just ahead of the agent, and the
      // third stays as it is.
      for (OppInfo& x : h) {
        x.pos = o1;
        x.number = number;
        x.delay = delay;
        x.vel = o.vel * o.decay;
        x.body = o.bodyfacing;
      }
      h[0].vel = Capped(o.vel * o.decay + Polar2Vector(o.dash_power_rate * o.effort * ServerParam::max_power, o.bodyfacing),
                        o.player_speed_max);
      h[1].body = Bearing(o1, me.pos + TVector<float>(1.0f, 0.0f));
      for (auto& row : points) {
        for (LongDribblePoint& p : row) {
          if (!p.valid) continue;
          float share = 0.0f;
          // Guesses of 1, 0.3 and 0 with a field player's weights 0.3, 0.2 and 0.5 add up to 0.36,
          // leaving 0.64 of the safety. A goalkeeper's share can exceed 1, which is why the safety
          // is floored at 0 below.
          for (int hy = 0; hy < 3; ++hy) share += weights[index][hy] * OppCanGetBall(p, h[hy]);
          p.safety *= 1.0f - share;
          if (o.MinDist(p.target) < reach(p) && age > 2) p.safety *= 0.7f;
          if (goalie && Dist(o.pos, p.target) < 3.0f) p.safety *= 0.2f;
          p.safety = std::max(0.0f, p.safety);
        }
      }
    } else {
      for (auto& row : points) {
        for (LongDribblePoint& p : row) {
          if (!p.valid) continue;
          // Without a known body direction the estimator isn't used and plain distance decides:
          // standing inside the radius kills the run, and possibly having got there costs a
          // quarter of its safety.
          float r = Dist(p.target, n) + 0.6f + k + dash;
          if (p.turns == 0) r -= 0.6f;
          if (!p.kick) r -= 0.6f;
          // Inside his own penalty area the goalkeeper may use his hands, so his reach there is
          // his catching range.
          if (goalie && wm::PitchInfo.their_penalty_area.IsWithin(p.target)) {
            r += ServerParam::catch_area_l - ServerParam::kickable_area + 0.1f;
          }
          if (Dist(o.pos, p.target) < r) p.safety = 0.0f;
          else if (o.MinDist(p.target) < r) p.safety *= 0.75f;
          if (goalie && Dist(o.pos, p.target) < 3.0f) p.safety *= 0.2f;
        }
      }
    }
  }
  const DirectionDanger& danger = field.dirdanger;
  for (int g = danger.num_danger_players - 1; g >= 0; --g) {
    const int number = danger.danger_players[g];
    Player& o = wm::TheirPlayer(number);
    for (auto& row : points) {
      for (LongDribblePoint& p : row) {
        if (!p.valid || !(reach(p) > o.MinDist(p.target))) continue;
        p.safety *= 0.7f;
        // Remembers which opponents threatened at least one valid run; number 12 maps to index 0.
        if (number >= 12 && number <= 22) ghost_flags[number - 12] = true;
      }
    }
  }
  // The estimator's parameters back to the agent's own, as loaded for any player.
  it.SetITPlayer(&wm::Self);
}

LongDribblePoint LongDribble::FindBest() {
  // The weights come first, since rating the runs reads them, and the choice comes last.
  MakeOppMovement();
  MakeLongDribble();
  return PickBest();
}

LongDribblePoint LongDribble::PickBest() const {
  const float L2 = ServerParam::semi_pitch_length;
  const float bx = wm::ball.pos.x;
  const bool middle = bx >= -0.285f * L2 && bx <= 0.48f * L2;
  // Midfielders, and everyone while the ball is in the middle stretch, have to be a little surer
  // of a run. With a half length of 52.5 that stretch goes from about x = -15 to 25.
  const float threshold = (!middle && !IsMidfielder()) ? 0.65f : 0.7f;
  const float g = Bearing(wm::ball.pos, TheirGoal());
  const bool in_zone = InShootingZone(wm::ball.pos);
  const LongDribblePoint* best = nullptr;
  float best_rating = 0.0f;
  for (int i = 0; i < kDirections; ++i) {
    for (int j = min_cycles; j <= max_cycles; ++j) {
      const LongDribblePoint& p = points[i][j];
      if (!p.valid || !(p.safety > threshold) || AngleOff(p.dir, g) > 75.0f) continue;
      // Safety weighs more in the shooting zone, gain elsewhere. A gain of 1.44 at safety 0.81
      // rates about 1.05 inside the zone and 1.40 outside.
      const float rating = in_zone ? p.gain * p.safety * std::sqrt(p.safety) : p.gain * std::sqrt(p.gain) * p.safety;
      if (best == nullptr || rating > best_rating + 0.001f) {
        best = &p;
        best_rating = rating;
      } else if (std::fabs(rating - best_rating) <= 0.001f && std::abs(p.cycles - 8) <= std::abs(best->cycles - 8)) {
        // A tie goes to the run nearer 8 cycles, but the rating to beat stays the highest
        // one met: a chain of ties must not drift below it.
        best = &p;
        best_rating = std::max(best_rating, rating);
      }
    }
  }
  // With no acceptable run, a default point is returned whose valid flag DoDribble tests.
  return best != nullptr ? *best : LongDribblePoint();
}

// =======================================================================================
// The break-through dribble
// =======================================================================================

void DribbleRect::SetParamForSelfDribble(float angle) {
  const MySelf& me = wm::Self;
  const float k = me.kickable_area;
  TVector<float> exit;
  float length = 15.0f;
  if (wm::PitchInfo.pitch_area.RayIntersection(Ray(me.pos, angle), exit)) length = Dist(exit, me.pos);
  // The corridor begins one kick radius behind the agent and is two wide, so he stands on its
  // centre line. Its length is measured from the agent to the pitch edge, which makes it end one
  // radius short of that edge.
  SetParam(me.pos - Polar2Vector(k, angle), angle, 2 * k, length);
}

// A negative number stands for no opponent; the other corridor tests follow the same rule.
bool DribbleRect::IsLeftCoverdByPlayer(int n) const {
  if (n < 0) return false;
  const Player& o = wm::TheirPlayer(n);
  return Dist2LeftEdge(o.pos) < o.kickable_area;
}

bool DribbleRect::IsRightCoverdByPlayer(int n) const {
  if (n < 0) return false;
  const Player& o = wm::TheirPlayer(n);
  return Dist2RightEdge(o.pos) < o.kickable_area;
}

bool DribbleRect::IsSideCoverdByPlayer(int n) const { return IsLeftCoverdByPlayer(n) || IsRightCoverdByPlayer(n); }

float DribbleRect::KickArea2LeftDist(int n) const {
  if (n < 0) return 0.0f;
  const Player& o = wm::TheirPlayer(n);
  // The ends of his kick circle across the corridor, left and right. The distance returned tells
  // how far from the left edge his kick reaches into it; KickArea2RightDist is the mirror image.
  const TVector<float> q1 = o.pos + Polar2Vector(o.kickable_area, direction - 90.0f);
  const TVector<float> q2 = o.pos + Polar2Vector(o.kickable_area, direction + 90.0f);
  const float d1 = Dist2LeftEdge(q1), d2 = Dist2LeftEdge(q2);
  if (!IsWithin(q1) && !IsWithin(q2)) return IsLeftCoverdByPlayer(n) ? d2 : std::min(d1, d2);
  return IsWithin(q2) ? d2 : d1;
}

float DribbleRect::KickArea2RightDist(int n) const {
  if (n < 0) return 0.0f;
  const Player& o = wm::TheirPlayer(n);
  const TVector<float> q1 = o.pos + Polar2Vector(o.kickable_area, direction - 90.0f);
  const TVector<float> q2 = o.pos + Polar2Vector(o.kickable_area, direction + 90.0f);
  const float d1 = Dist2RightEdge(q1), d2 = Dist2RightEdge(q2);
  if (!IsWithin(q1) && !IsWithin(q2)) return IsRightCoverdByPlayer(n) ? d1 : std::min(d1, d2);
  return IsWithin(q1) ? d1 : d2;
}

// The middle is blocked when he stands inside and touches neither edge, when he touches both, or
// when he touches one and his kick reaches past half the width.
bool DribbleRect::IsCenterBlockedByPlayer(int n) const {
  if (n < 0) return false;
  const bool l = IsLeftCoverdByPlayer(n), r = IsRightCoverdByPlayer(n);
  return (IsWithin(wm::TheirPlayer(n).pos) && !l && !r) || (l && r) || (l && KickArea2LeftDist(n) > width / 2) ||
         (r && KickArea2RightDist(n) > width / 2);
}

CrazyDribble::CrazyDribble() { ResetAll(); }

// Ends the manoeuvre. Clearing angle_set makes DecideDribbleAngle choose a new heading next time,
// and zero follow_cycles means that no kicked ball is being chased.
void CrazyDribble::ResetAll() {
  active = angle_set = false;
  ctrl_after_dash = ctrl_after_wait = ctrl_on_time = false;
  collide_now = collide_after_dash = collide_after_wait = false;
  want_turn = want_dash = want_kick = want_turn_ball = want_stop = false;
  pending_action = previous_action = CA_None;
  opp_left = opp_right = -1;
  follow_cycles = 0;
  dribble_angle = 0.0f;
  candidates.clear();
}

void CrazyDribble::LayCorridor(float angle) { corridor.SetParamForSelfDribble(angle); }

bool CrazyDribble::IsCollision(const TVector<float>& p, const TVector<float>& q) const {
  return Dist(p, q) < ServerParam::ball_size + ServerParam::player_size;
}

// When the direction from ball to player is close to the running direction, the player is ahead
// and the ball lies behind him.
bool CrazyDribble::IsTooBehind(TVector<float> b, TVector<float> p, float a) const { return AngleOff(Bearing(b, p), a) < 35.0f; }

bool CrazyDribble::IsMyBodyInRightDir() const { return angle_set && AngleOff(wm::Self.bodyfacing, dribble_angle) < 5.0f; }

bool CrazyDribble::IsBall2Hard2Control() const {
  if (!angle_set) return false;
  const Ball& ball = wm::ball;
  // The more squarely the ball rolls against the run, the less speed is tolerated: above 150
  // degrees 1.5 when it is also far from the body, above 160 degrees 1.5 at any distance, above
  // 170 degrees 1.0.
  const float e = AngleOff(ball.vel_dir, dribble_angle);
  if (e <= 150.0f) return false;
  if (e <= 160.0f) return Dist(ball.pos, wm::Self.pos) > ClientParam::desired_kickarea && ball.speed > 1.5f;
  if (e <= 170.0f) return ball.speed > 1.5f;
  return ball.speed > 1.0f;
}

bool CrazyDribble::JudgeControlOnTime() const { return active && follow_cycles > 0 && corridor.IsWithin(BallNext()); }

bool CrazyDribble::BallOnLeft() const {
  return corridor.Dist2LeftEdge(wm::ball.pos) < corridor.Dist2RightEdge(wm::ball.pos);
}

// Decides each cycle whether the break-through starts or goes on. True leaves a pending action for
// DoCrazyDribble to carry out.
bool CrazyDribble::ICanCrazyDribble() {
  const Ball& ball = wm::ball;
  if (!ball.pos_valid() || ball.lost) return false;
  const MySelf& me = wm::Self;
  const float x = me.pos.x;
  const bool following = previous_action == CA_Dash;
  // The stamina asked for falls from 3500 at x = 0 to 2500 at x = 35. A run already in progress,
  // known by a last action that was a dash, is let off these tests.
  if (!following && (me.stamina < 3500.0f - 28.571428f * x || x < 0.0f || x > 35.0f || IsBack())) {
    ResetAll();
    return false;
  }
  const Field& field = wm::FieldInfo;
  if (ball.kickable && field.num_teammates > 0 && x > 20.0f && !following) {
    for (int i = 0; i < field.num_teammates; ++i) {
      const Player& t = field.MyPlayer_InFront(i);
      const TVector<float>& tp = t.pos;
      // Considers teammates who are further up and wider on the same side. If one of them seems
      // free to attack, the break-through is given up in his favour.
      if (!(tp.x > x && std::fabs(tp.y) > std::fabs(me.pos.y) && ((tp.y > 0 && me.pos.y > 0) || (tp.y < 0 && me.pos.y < 0)))) {
        continue;
      }
      float start, width;
      // The sector lies between straight upfield and a point 7 off the goal's centre on the far
      // side. With a half length of 52.5, a teammate at (30, 20) gets -50.2 to 0 degrees.
      if (tp.y < 0) {
        start = 0.0f;
        width = std::fabs(Bearing(tp, TVector<float>(ServerParam::semi_pitch_length, 7.0f)));
      } else {
        start = Bearing(tp, TVector<float>(ServerParam::semi_pitch_length, -7.0f));
        width = std::fabs(start);
      }
      const int number = field.my_front[i];
      if (field.IsMatchOppPlayerInRingsector(tp, 0.0f, 20.0f, start, width, 0, 0, 1)) {
        Log::rec.LogAction(kLogCrazyDribble, "[ResetAll]Have to Stop CraztDribble.Player %d is have a chance to attack.",
                           number);
        ResetAll();
        return false;
      }
      if (field.IsMatchOppPlayerInRingsector(tp, 0.0f, 4.3f, 0.0f, 360.0f, 0, 0, 0)) {
        Log::rec.LogAction(kLogCrazyDribble, "[ResetAll]Have to Stop CraztDribble.Pos of Player %d is empty .", number);
        ResetAll();
        return false;
      }
    }
  }
  if (DoCrazyDecision()) return true;
  ResetAll();
  return false;
}

// Chooses this cycle's action. With the ball out of reach it either chases its own kick or turns
// early for a free ball; with the ball in reach it tries turn, dash, turning the ball, kick and
// stop, in that order. On false the caller resets everything.
bool CrazyDribble::DoCrazyDecision() {
  const Ball& ball = wm::ball;
  if (ball.lost || !ball.pos_valid() || !ball.speed_valid()) return false;
  const MySelf& me = wm::Self;
  const TVector<float> b1 = BallNext();
  const TVector<float> n = SelfNext();
  if (!ball.kickable) {
    if (follow_cycles > 0) {
      if (!active) return false;
      // The corridor has to be laid before JudgeControlOnTime, which tests the ball's next
      // position against it. A ball that leaves it ends the chase.
      LayCorridor(me.bodyfacing);
      ctrl_on_time = JudgeControlOnTime();
      if (ctrl_on_time) {
        pending_action = CA_Dash;
        return true;
      }
      ResetAll();
      return false;
    }
    const Field& field = wm::FieldInfo;
    // A free ball about to come into reach, with no opponent within 3, allows turning now and
    // having the body ready when it arrives.
    if (!wm::situation.BallFree || Dist(b1, n) >= ClientParam::reliable_kickarea) return false;
    if (field.num_opponents > 0 && Dist(field.TheirPlayer_Close2Me(0).pos, me.pos) < 3.0f) return false;
    DecideDribbleAngle();
    if (IsTooBehind(b1, n, dribble_angle) || IsMyBodyInRightDir()) return false;
    pending_action = CA_Turn;
    return true;
  }
  // This also finds opp_left and opp_right, which DecideDribbleAngle needs when it chooses a new
  // heading, so the two calls can't be swapped.
  SetGetRidState();
  DecideDribbleAngle();
  if (rid_state == GRS_Blocked) {
    ResetAll();
    return false;
  }
  const float reach = me.kickable_area - 0.14f;
  const TVector<float> d = me.PredictPos(100.0f, 1);
  ctrl_after_dash = Dist(d, b1) < reach;
  ctrl_after_wait = Dist(n, b1) < reach;
  collide_now = IsCollision(ball.pos, me.pos);
  collide_after_dash = IsCollision(b1, d);
  collide_after_wait = IsCollision(b1, n);
  ctrl_on_time = JudgeControlOnTime();
  const bool right_dir = IsMyBodyInRightDir();
  want_turn = !right_dir && ctrl_after_wait;
  // The dash needs follow_cycles above zero through ctrl_on_time, so it continues an earlier kick
  // and doesn't begin a run.
  want_dash = !collide_now && !collide_after_dash && ctrl_after_dash && ctrl_on_time && !IsTooBehind(b1, d, me.bodyfacing);
  want_kick = right_dir && !IsBall2Hard2Control();
  want_turn_ball = collide_now || (!right_dir && collide_after_wait);
  want_stop = !collide_now;
  if (want_turn) {
    pending_action = CA_Turn;
    return true;
  }
  // Up to 5 degrees off counts as the right direction, but the kick is planned from the body's
  // true facing. The heading and the corridor are therefore set to it before a path is computed.
  if (right_dir && AngleOff(dribble_angle, me.bodyfacing) > 0.5f) {
    dribble_angle = me.bodyfacing;
    LayCorridor(dribble_angle);
  }
  if (want_dash) {
    pending_action = CA_Dash;
    return true;
  }
  if (want_turn_ball) return DoTurnBall();
  if (want_kick) return DoCrazyDribbleBoss();
  if (want_stop) {
    pending_action = CA_Stop;
    return true;
  }
  ResetAll();
  return false;
}

// Finds the opponents nearest to the ball on its left (smaller y) and right. One who is exactly
// level can fill both places.
void CrazyDribble::MakeOppAnalyse() {
  opp_left = opp_right = -1;
  const Field& field = wm::FieldInfo;
  const TVector<float>& b = wm::ball.pos;
  for (int i = 0; i < field.num_opponents && (opp_left < 0 || opp_right < 0); ++i) {
    const int number = field.their_ball[i];
    const Player& o = wm::TheirPlayer(number);
    const bool in_front =
        o.pos.x >= b.x - 3.0f && (NormalizeAngle(Bearing(b, o.pos) + 45.0f, 0.0f) <= 90.0f || Dist(o.pos, b) <= 10.0f);
    if (!in_front) continue;
    if (opp_left < 0 && o.pos.y <= b.y) opp_left = number;
    if (opp_right < 0 && o.pos.y >= b.y) opp_right = number;
  }
}

// Sorts the situation by the first rule that fits: nobody ahead, blocked, an opponent close on one
// side, and last the distance to the nearer opponent. DoCrazyDribbleBoss chooses the kick by the
// result.
void CrazyDribble::SetGetRidState() {
  MakeOppAnalyse();
  if (opp_left < 0 && opp_right < 0) {
    rid_state = GRS_Free;
    return;
  }
  const TVector<float>& b = wm::ball.pos;
  const TVector<float> n = SelfNext();
  const float half = corridor.width / 2;
  auto ball_dist = [&](int o) { return Dist(wm::TheirPlayer(o).pos, b); };
  const char* role = wm::Self.rolename;
  const int len = static_cast<int>(std::strlen(role));
  const char* s = std::strchr(role, 'S');
  const bool side_forward = (std::strchr(role, 'F') != nullptr || (s != nullptr && s - role < len - 1)) &&
                            std::strchr(role, 'C') == nullptr;
  // A side forward with an opponent on just one side counts as blocked, as does anyone facing an
  // opponent whose kick reaches past the corridor's middle.
  if ((side_forward && ((opp_left < 0) != (opp_right < 0))) ||
      (opp_left >= 0 && ball_dist(opp_left) < 3.0f && corridor.IsCenterBlockedByPlayer(opp_left)) ||
      (opp_right >= 0 && ball_dist(opp_right) < 3.0f && corridor.IsCenterBlockedByPlayer(opp_right)) ||
      (corridor.IsLeftCoverdByPlayer(opp_left) && corridor.KickArea2LeftDist(opp_left) > half) ||
      (corridor.IsRightCoverdByPlayer(opp_right) && corridor.KickArea2RightDist(opp_right) > half)) {
    rid_state = GRS_Blocked;
    return;
  }
  const float size = wm::Self.player_size;
  if (opp_right >= 0 && Dist(wm::TheirPlayer(opp_right).pos, n) < 2.5f &&
      (corridor.IsRightCoverdByPlayer(opp_right) ||
       (ball_dist(opp_right) < 2.0f && corridor.KickArea2RightDist(opp_right) < 0.3f))) {
    // If the ball is already well over on the far side from him, a kick is possible; otherwise it
    // must first be turned away from him.
    rid_state = corridor.Dist2LeftEdge(b) <= half - size ? GRS_OppSide : GRS_RightClose;
    return;
  }
  if (opp_left >= 0 && Dist(wm::TheirPlayer(opp_left).pos, n) < 2.5f &&
      (corridor.IsLeftCoverdByPlayer(opp_left) ||
       (ball_dist(opp_left) < 2.0f && corridor.KickArea2LeftDist(opp_left) < 0.3f))) {
    rid_state = corridor.Dist2RightEdge(b) <= half - size ? GRS_OppSide : GRS_LeftClose;
    return;
  }
  int o;
  if (opp_left < 0) o = opp_right;
  else if (opp_right < 0) o = opp_left;
  else o = ball_dist(opp_left) <= ball_dist(opp_right) ? opp_left : opp_right;
  const float d = ball_dist(o);
  const float to_left = corridor.Dist2LeftEdge(b), to_right = corridor.Dist2RightEdge(b);
  // Between 9 and 13 the ball stays on its side. Nearer than that, it stays if it is already on
  // the side away from the opponent and is sent across if not. From 13 on he is ignored.
  if (d > 9.0f && d < 13.0f) rid_state = GRS_SameSide;
  else if (d <= 9.0f && o == opp_right && o != opp_left) rid_state = to_left < to_right ? GRS_SameSide : GRS_OppSide;
  else if (d <= 9.0f) rid_state = to_right <= to_left ? GRS_SameSide : GRS_OppSide;
  else rid_state = GRS_Free;
}

bool CrazyDribble::DecideDribbleAngle() {
  bool result;
  if (!angle_set) {
    if (opp_left >= 0 && opp_right >= 0) {
      const TVector<float> mid = (wm::TheirPlayer(opp_left).pos + wm::TheirPlayer(opp_right).pos) / 2.0f;
      dribble_angle = std::min(30.0f, std::max(-30.0f, Bearing(wm::Self.pos, mid)));
    } else if (opp_left >= 0) {
      dribble_angle = -4.0f;
    } else if (opp_right >= 0) {
      dribble_angle = 4.0f;
    } else {
      dribble_angle = 0.0f;
    }
    LayCorridor(dribble_angle);
    // Once chosen, the heading stays fixed while the body is still turning; when the body is
    // within 5 degrees, the heading follows it. The result tells whether the heading was set anew.
    result = true;
  } else if (IsMyBodyInRightDir()) {
    dribble_angle = wm::Self.bodyfacing;
    LayCorridor(dribble_angle);
    result = true;
  } else {
    LayCorridor(dribble_angle);
    result = false;
  }
  angle_set = true;
  return result;
}

void CrazyDribble::PredictSelfPos(float angle, int n) {
  n = std::min(n, kPathSlots - 1);
  const MySelf& me = wm::Self;
  // Slot 0 is now and slot 1 the kicking cycle, in which the agent coasts; full dashes start with
  // slot 2. The speed is taken to lie along angle, so the forecast fits a body already facing that
  // way.
  self_path[0] = me.pos;
  if (n >= 1) self_path[1] = SelfNext();
  if (n < 2) return;
  TVector<float> v = Polar2Vector(me.speed * me.decay, angle);
  const TVector<float> dash = Polar2Vector(100.0f * Skill::action.Dashrate(), angle);
  for (int slot = 2; slot <= n; ++slot) {
    v += dash;
    if (v.mod() > me.max_speed) v = Polar2Vector(me.max_speed, angle);
    self_path[slot] = self_path[slot - 1] + v;
    v *= me.decay;
  }
}

// Tries one kick that brings the ball, after n cycles, to a spot beside the agent's forecast
// position. It needs self_path filled up to slot n by PredictSelfPos. r limits the distance to the
// spot, m the misses, e shortens the kick radius and o is the angle from the body.
bool CrazyDribble::AddOneDribblePoint(int n, float m, float r, float e, float o) {
  if (n < 1 || n >= kPathSlots) return false;
  const MySelf& me = wm::Self;
  const Ball& ball = wm::ball;
  const float bd = ServerParam::ball_decay;
  const float reach = me.kickable_area - 0.14f;
  const TVector<float> target = self_path[n] + Polar2Vector(me.kickable_area - e, me.bodyfacing + o);
  if (Dist(target, ball.pos) > r) return false;
  const TVector<float> v = (target - ball.pos) / DecaySum(n, bd, bd);
  const TVector<float> change = v - ball.vel;
  if (change.mod() / Skill::action.Kickrate() > ServerParam::max_power || v.mod() > ServerParam::ball_speed_max) {
    return false;
  }
  float misses[2] = {0.0f, 0.0f};
  // The kick is rolled out twice, as planned and with a tenth more change, so that a slightly
  // strong kick doesn't ruin the run.
  const TVector<float> start[2] = {v, ball.vel + change * 1.1f};
  const float cost[2] = {0.5f, 1.0f};
  for (int roll = 0; roll < 2; ++roll) {
    TVector<float> p = ball.pos, w = start[roll];
    for (int slot = 1; slot <= n; ++slot) {
      p += w;
      w *= bd;
      // Touching the body at any step, in either roll, discards the kick. Cycles out of reach
      // merely cost: 0.5 each in the planned roll and 1 in the stronger one, so m = 2 allows four
      // or two.
      if (IsCollision(p, self_path[slot])) return false;
      if (Dist(p, self_path[slot]) >= reach) misses[roll] += cost[roll];
    }
  }
  if (misses[0] > m || misses[1] > m) return false;
  CrazyDribblePoint point;
  point.cycles = n;
  point.target = target;
  point.angle = Bearing(ball.pos, target);
  point.kick_change = change;
  point.valid = true;
  point.misses = (misses[0] + misses[1]) / 2;
  candidates.push_back(point);
  return true;
}

// Spreads s + 1 angles evenly between c and d and tries three radii at each: -80 to -70 in 3 steps
// makes 12 attempts. At least one step is needed for the division. The result speaks for the whole
// list, not just this call.
bool CrazyDribble::AddAllDribblePoint(int n, float m, float r, float c, float d, int s, bool near) {
  if (s < 1) return false;
  const float lo = std::min(c, d), hi = std::max(c, d);
  const float near_cuts[3] = {0.3f, 0.35f, 0.27f};
  const float far_cuts[3] = {0.4f, 0.45f, 0.35f};
  const float* cuts = near ? near_cuts : far_cuts;
  for (int i = 0; i <= s; ++i) {
    const float offset = lo + i * (hi - lo) / s;
    for (int k = 0; k < 3; ++k) AddOneDribblePoint(n, m, r, cuts[k], offset);
  }
  return !candidates.empty();
}

template <int N>
void CrazyDribble::AddRows(const Row (&rows)[N]) {
  for (const Row& row : rows) {
    // Rows are ordered by preference, and a later one is tried only while nothing has been found.
    // The list must be empty at the start, or no row would run at all.
    if (!candidates.empty()) break;
    AddAllDribblePoint(row.n, row.m, row.r, row.c, row.d, row.s, row.near);
  }
}

bool CrazyDribble::DoSameSideKick() {
  pending_action = CA_SameSideKick;
  // A slow start calls for shorter kicks. A row gives cycles, allowed misses, greatest distance,
  // the two angles, steps and the set of radii; negative angles keep the ball on the left. The
  // method returns true even without candidates, which LogBestDribblePoint finds out later.
  const bool slow = wm::Self.speed < 0.4f || wm::ball.speed < 0.31f;
  if (slow && BallOnLeft()) {
    AddRows<2>({{3, 2, 30, -80, -70, 3, true}, {2, 1, 30, -80, -70, 3, true}});
  } else if (slow) {
    // The mirror of the left rows: the ball kept 70 to 80 degrees off on the right. The
    // first row takes 70 to 80 as well, where a bound of 0 in place of 80 is plainly a
    // slip: it would be the only row of the table whose range runs backwards, and the
    // only one that is not the mirror of its left-side twin (-80 to -70).
    AddRows<2>({{3, 2, 30, 70, 80, 3, true}, {2, 1, 30, 70, 80, 3, true}});
  } else if (BallOnLeft()) {
    AddRows<2>({{4, 2, 30, -100, -70, 9, true}, {3, 2, 30, -100, -70, 3, true}});
  } else {
    AddRows<2>({{4, 2, 30, 70, 100, 9, true}, {3, 2, 30, 70, 100, 9, true}});
  }
  return true;
}

bool CrazyDribble::DoOppSideKick() {
  pending_action = CA_OppSideKick;
  const bool slow = wm::Self.speed < 0.4f || wm::ball.speed < 0.31f;
  if (slow && BallOnLeft()) {
    AddRows<2>({{4, 2, 30, -85, -80, 3, true}, {3, 2, 30, -85, -80, 3, true}});
  } else if (slow) {
    AddRows<2>({{4, 2, 30, 80, 85, 3, true}, {3, 2, 30, 80, 85, 3, true}});
  } else if (BallOnLeft()) {
    // At speed the ball crosses in front of the agent: from the left edge it goes to 80 to 90
    // degrees on the right. Six cycles are tried first, then five and four.
    AddRows<3>({{6, 4, 30, 80, 90, 4, false}, {5, 2, 30, 80, 90, 4, false}, {4, 2, 30, 80, 90, 4, false}});
  } else {
    AddRows<3>({{6, 4, 30, -90, -80, 4, false}, {5, 2, 30, -90, -80, 4, false}, {4, 2, 30, -90, -80, 4, false}});
  }
  return true;
}

bool CrazyDribble::DoThroughKick() {
  pending_action = CA_ThroughKick;
  AddRows<3>({{10, 8, 20, -40, 40, 9, false}, {10, 9, 20, -40, 40, 9, false}, {9, 8, 20, -40, 40, 9, false}});
  return true;
}

bool CrazyDribble::DoTurnBall() {
  const float a = corridor.direction;
  const float to_left = corridor.Dist2LeftEdge(wm::ball.pos), to_right = corridor.Dist2RightEdge(wm::ball.pos);
  // A ball touching the body is turned to the other side of the corridor; otherwise it goes to the
  // side it is already nearer to. best serves here only to carry the angle to DoCrazyDribble.
  if (collide_now) best.angle = to_left < to_right ? a + 80.0f : a - 80.0f;
  else best.angle = to_right <= to_left ? a + 80.0f : a - 80.0f;
  pending_action = CA_TurnBall;
  return true;
}

float CrazyDribble::GetDribblePointPriority(const CrazyDribblePoint& point) const {
  if (!point.valid || point.cycles <= 0) return 0.0f;
  // The share of cycles in which the ball is in hand: an average of 1 miss over 4 cycles gives
  // 0.75. Invalid points rate 0.
  return 1.0f - point.misses / point.cycles;
}

bool CrazyDribble::LogBestDribblePoint() {
  if (candidates.empty()) return false;
  // Invalidating the old best makes it rate 0, so a candidate from an earlier cycle can't win.
  // Among equals the first one found stays.
  best.valid = false;
  for (const CrazyDribblePoint& p : candidates) {
    if (GetDribblePointPriority(p) > GetDribblePointPriority(best)) best = p;
  }
  if (best.valid) {
    Log::rec.LogAction(kLogCrazyDribble, "best point (%.2f, %.2f) cycles %d misses %.2f", best.target.x, best.target.y,
                       best.cycles, best.misses);
  }
  return best.valid;
}

bool CrazyDribble::DoCrazyDribbleBoss() {
  // The order matters: old candidates out, own path forecast, then the kicks that are tested
  // against that path. The turning cases leave early and pick no candidate.
  candidates.clear();
  PredictSelfPos(dribble_angle, 11);
  switch (rid_state) {
    case GRS_Free: DoSameSideKick(); break;
    case GRS_RightClose:
    case GRS_LeftClose: return DoTurnBall();
    case GRS_OppSide: DoOppSideKick(); break;
    case GRS_SameSide:
      DoSameSideKick();
      Log::rec.LogAction(kLogCrazyDribble, "Doing SameSideKick.");
      break;
    case GRS_Through:
      DoThroughKick();
      Log::rec.LogAction(kLogCrazyDribble, "Doing ThroughKick.");
      break;
    case GRS_Blocked: Log::rec.LogAction(kLogCrazyDribble, "Doing Kill me."); return false;
  }
  if (!LogBestDribblePoint()) return false;
  // The kick uses up the first cycle; a kick of 4 cycles is followed by 3 dashes.
  follow_cycles = best.cycles - 1;
  return true;
}

// Carries out the action decided in this cycle and enrols it. Stopping, turning and turning the
// ball end the chase by clearing follow_cycles; a dash uses up one of them, and a kick leaves the
// count set with its plan.
void CrazyDribble::DoCrazyDribble(float priority) {
  Command c;
  switch (pending_action) {
    case CA_Stop:
      Skill::kick.stopball(c);
      follow_cycles = 0;
      break;
    case CA_Turn:
      Agent::motion.turn_to(dribble_angle, c);
      follow_cycles = 0;
      break;
    case CA_Dash:
      c.dash(Skill::action.Max_DashEffect() / Skill::action.Dashrate());
      --follow_cycles;
      break;
    case CA_ThroughKick:
    case CA_SameSideKick:
    case CA_OppSideKick:
      c.kick(best.kick_change.mod() / Skill::action.Kickrate(),
             NormalizeAngle(best.kick_change.Angle() - wm::Self.bodyfacing));
      break;
    case CA_TurnBall:
      Skill::kick.turn_ball(best.angle, c, ClientParam::desired_kickarea + 0.1f, KK_Exact);
      follow_cycles = 0;
      break;
    case CA_None:
      // Nothing was decided, so the manoeuvre ends and no command is enrolled.
      ResetAll();
      return;
  }
  // The next cycle's decision reads active and previous_action to tell a run in progress from a
  // new one. Clearing the pending action means that a second call without a new decision resets
  // everything.
  active = true;
  Agent::mediator.enroll(c, Action_fast_dribble, priority);
  previous_action = pending_action;
  pending_action = CA_None;
}
