/*
 * Works out how soon the listed players and the agent can reach the ball, and derives from it who
 * controls the ball next and our probability of winning it. SetInterceptionInfo estimates and
 * ranks both sides first, then plans for the agent, since that plan compares itself with the
 * opponents' fastest time. The motion parameters are one shared set of members, so they are loaded
 * again before each player's estimate and once more for the agent. The agent's plan comes from
 * smart_self_intercept, which fills the prediction tables and then tries a planned later meeting,
 * a close-ball search, a straight run and a general solution, in that order.
 */
#include "skills/interception.h"

#include <algorithm>
#include <cmath>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/goingthroughspeed.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr int kLogInterception = 14;
constexpr int kLogSee = 16;
constexpr float kUnreachable = 1000.0f;

// Compares with a tolerance because the mark for an unreachable ball is a float that passes
// through arithmetic and copies.
bool Is1000(float cycles) { return std::fabs(cycles - kUnreachable) < 0.001f; }

// The body direction of a player is known for cycle t when a sighting gave it.
bool BodyKnown(const Player& p, int t, float& body) { return !p.facing_guessed && p.bodyfacing_ring.Read(t, body); }

// The field analysis's list of this cycle (teammates other than the agent, or opponents,
// each with the players seen without number in their slots 23..., 45... and 67...), at most
// `capacity` of them.
int ListedPlayers(bool mine, int* out, int capacity) {
  const Field& field = wm::FieldInfo;
  const int count = std::min(mine ? field.num_teammates : field.num_opponents, capacity);
  const int* from = mine ? field.teammates : field.opponents;
  std::copy(from, from + count, out);
  return count;
}

// Exchange sort by cycles: each later slot holding strictly fewer cycles than slot i is
// swapped into it.
void SortByCycles(int* order, int count) {
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (wm::GetPlayer(order[j]).IT_inf.cycles < wm::GetPlayer(order[i]).IT_inf.cycles) std::swap(order[i], order[j]);
}

// The solver's result for a cycle count: the integer part of (c + round), or -1 when
// the count stands for an unreachable ball.
int WholeCycles(float c, float round) {
  const double v = static_cast<double>(c) + round;
  // Written as a negated range test so that NaN fails it too; it has to come before the cast,
  // because converting a float outside the int range is undefined.
  if (!(v >= 0.0 && v <= kUnreachable)) return -1;
  return static_cast<int>(v);
}

}  // namespace

// Uses the maximum effort, so another player's dash is estimated at his best. The values stay in
// the members until the next loader overwrites them.
void Interception::SetITPlayer(const Player* player) {
  dash_rate = player->dash_power_rate * player->effort_max;
  dash_power = ServerParam::max_power;
  speed_max = player->player_speed_max;
  max_dash_effect = dash_rate * ServerParam::max_power;
  if (player->is_goalie) {
    kickable_area = reliable_area = ServerParam::catch_area_l;
  } else {
    kickable_area = ServerParam::ball_size + player->player_size + player->kickable_margin;
    // Cuts the reach down to one decimal, so 1.085 becomes 1.0 and the cautious searches keep a
    // small margin.
    reliable_area = std::trunc(kickable_area * 10.0f) / 10.0f;
  }
  collide_area = ServerParam::ball_size + player->player_size + 0.07f;
}

// Loads the agent's own values over those of the last estimated player, so it must run after the
// loops over the listed players and before the agent's plan.
void Interception::SetSelfIT() {
  const MySelf& me = wm::Self;
  dash_rate = Skill::action.Dashrate();
  max_dash_effect = Skill::action.Max_DashEffect();
  kickable_area = me.player_size + ServerParam::ball_size + me.kickable_margin;
  reliable_area = 0.92f * kickable_area;
  speed_max = me.player_speed_max;
  collide_area = ServerParam::ball_size + me.player_size + 0.07f;
  // The command is only a local carrier: the run skill fills it for full speed and its first
  // parameter is read back as the dash power.
  Command run;
  Agent::motion.run(speed_max, run);
  dash_power = run.param1;
}

// Unreachable balls are settled before the net is asked: 0.5 if neither side gets there, otherwise
// 0 or 1. The net sees the gap and the smaller count, both divided by 10, and its output is taken
// as the share of the faster side. With 3 against 5 cycles the inputs are 0.2 and 0.3; an output
// of 0.7 gives us 0.7, and 0.3 if the counts are swapped.
float Interception::calculatecontrol(float ours, float theirs) {
  if (Is1000(ours)) return Is1000(theirs) ? 0.5f : 0.0f;
  if (Is1000(theirs)) return 1.0f;
  const double in[2] = {std::fabs(ours - theirs) / 10.0, std::min(ours, theirs) / 10.0};
  double out[1] = {0.0};
  ctrl_net.SimulateNet(in, 2, out, 1);
  // The faster side is never given less than an even chance; on equal counts this share goes to
  // us.
  const float p = out[0] > 0.5 ? static_cast<float>(out[0]) : 0.5f;
  return theirs < ours ? 1.0f - p : p;
}

// An opponent at 2.0 cycles counts as 3.0 when the agent has a back role and as 4.0 otherwise;
// from 2.5 cycles on the handicap is 2 for all roles.
float Interception::calculatecontrol(const InterceptionInfo& ours, const InterceptionInfo& theirs, bool raw) {
  if (raw || !ours.fixed) return calculatecontrol(ours.cycles, theirs.cycles);
  // An exact own plan against an estimate of the opponent: he gets a handicap.
  const float handicap = IsBackRole(wm::Self.rolename) && theirs.cycles < 2.5f ? 1.0f : 2.0f;
  return calculatecontrol(ours.cycles, theirs.cycles + handicap);
}

// The index is a rank, not a shirt number: 0 is the fastest teammate once SetInterceptionInfo has
// sorted the list. The agent is not in the list, and a rank outside it yields the null player.
Player& Interception::MyPlayer_CtrlOfBall(int i) {
  if (i < 0 || i >= my_count) return wm::NULLPLAYER;
  return wm::MyPlayer(my_order[i]);
}

Player& Interception::TheirPlayer_CtrlOfBall(int i) {
  if (i < 0 || i >= their_count) return wm::NULLPLAYER;
  Log::rec.LogAction(kLogSee, "TheirPlayer_CtrlOfBall(%d) %d", i, their_order[i]);
  return wm::TheirPlayer(their_order[i]);
}

// Leaves the result in the player's IT_inf, by counting an old estimate down or by solving anew.
// `current` forces a new solution from the present state.
void Interception::EstimatePlayer(Player& player, bool current, int now, int t0) {
  SetITPlayer(&player);
  const bool fresh = player.seen_this_cycle || player.heard_pos_taken;
  // A player out of sight is taken to keep running for the ball: his count goes down by
  // one a cycle. Once it is spent he should hold the ball; the table is only built for a
  // free ball, so the count was wrong (he turned away, or the ball stopped short) and he
  // is estimated afresh from his present state. A spent count left standing would make
  // everyone else leave a still ball to him for good.
  if (!current && !fresh && player.IT_inf.cycles >= 1.0f) {
    player.IT_inf.cycles -= 1.0f;
    return;
  }
  // A player whose position is not of this cycle is estimated from the last processed sight. His
  // state and the ball's must then come from that same cycle, or their relative position would be
  // wrong.
  int t = now;
  if (!current && fresh && t0 != now && player.pos_time != now) t = t0;
  const TVector<float> pos = t == now ? player.pos : player.Pos(t);
  const TVector<float> vel = t == now ? player.vel : player.Vel(t);
  const TVector<float> ball_pos = current || t == now ? wm::ball.pos : wm::ball.Pos(t0);
  const TVector<float> ball_vel = current || t == now ? wm::ball.vel : wm::ball.Vel(t0);
  float body;
  if (BodyKnown(player, t, body)) getinterceptioninfo(ball_pos, ball_vel, pos, vel, body, player.IT_inf);
  else getinterceptioninfo(ball_pos, ball_vel, pos, vel, player.IT_inf);
  // Turns a count that starts at the sight into one that starts now: 6 cycles from a sight one
  // cycle old become 5. The unreachable mark must stay exactly 1000 and is left alone.
  if (t != now && !Is1000(player.IT_inf.cycles)) player.IT_inf.cycles -= static_cast<float>(now - t);
}

void Interception::SetInterceptionInfo(bool current) {
  const int now = wm::CurrentCycle();
  const int t0 = wm::Self.LastProcessedSight;
  my_count = ListedPlayers(true, my_order, kMaxListed);
  their_count = ListedPlayers(false, their_order, kMaxListed);
  for (int i = 0; i < my_count; ++i) EstimatePlayer(wm::GetPlayer(my_order[i]), current, now, t0);
  for (int i = 0; i < their_count; ++i) EstimatePlayer(wm::GetPlayer(their_order[i]), current, now, t0);
  SortByCycles(my_order, my_count);
  SortByCycles(their_order, their_count);
  // Covers teammates only until the agent's own count is merged in near the end; the choice of the
  // controller needs the two apart.
  our_cycles = my_count > 0 ? MyPlayer_CtrlOfBall(0).IT_inf.cycles : kUnreachable;
  their_cycles = their_count > 0 ? wm::TheirPlayer(their_order[0]).IT_inf.cycles : kUnreachable;

  MySelf& me = wm::Self;
  // Must be set before smart_self_intercept, where it permits or forbids the planned later
  // meeting.
  can_smart_it = IsForwardRole(me.rolename) && me.pos.x > 0.0f;
  SetSelfIT();
  smart_self_intercept(wm::ball.pos, wm::ball.vel, me.pos, me.vel, me.bodyfacing, me.IT_inf);
  self_cycles = me.IT_inf.cycles;

  // The next controller.
  Situation& sit = wm::situation;
  sit.ControlCycles = kUnreachable;
  // The three flags that follow can hold together, since counts within 0.001 of the minimum are
  // ties. Ties are broken by the shorter run to the meeting point, compared as squared distances.
  const float m = std::min({our_cycles, their_cycles, self_cycles});
  const bool opp_min = std::fabs(their_cycles - m) < 0.001f;
  const bool mate_min = std::fabs(our_cycles - m) < 0.001f;
  const bool self_min = std::fabs(self_cycles - m) < 0.001f;
  int opp = their_count > 0 ? their_order[0] : 12;
  // Moves an opponent's number 1 to 11 into the common numbering of GetPlayer, so 7 becomes 18;
  // higher slots already fit.
  if (opp < 12) opp += 11;
  const int mate = my_count > 0 ? my_order[0] : Agent::MyNumber;
  const InterceptionInfo& opp_info = wm::GetPlayer(opp).IT_inf;
  const InterceptionInfo& mate_info = wm::GetPlayer(mate).IT_inf;
  auto run2 = [](const Player& p) { return (p.IT_inf.point - p.pos).mod2(); };
  int controller = Agent::MyNumber;
  bool theirs = false;
  if (opp_min && !mate_min && !self_min) {
    controller = opp;
    theirs = true;
  } else if (opp_min) {
    const float d_o = run2(wm::GetPlayer(opp));
    // A side that is not tied for the minimum gets a distance above the opponent's, so it cannot
    // win the comparison. An exact tie in distance goes to the opponent.
    const float d_m = mate_min ? run2(wm::GetPlayer(mate)) : d_o + 1.0f;
    const float d_s = self_min ? run2(me) : d_o + 1.0f;
    theirs = !(d_m < d_o) && !(d_s < d_o);
    if (theirs) controller = opp;
    else controller = d_m <= d_s ? mate : Agent::MyNumber;
  } else if (mate_min) {
    controller = self_min && run2(me) < run2(wm::GetPlayer(mate)) ? Agent::MyNumber : mate;
  }
  // An unknown teammate (23...) stands above 12 too: the side is told by the branch.
  if (theirs) {
    sit.NextControlPoint = opp_info.point;
    sit.ControlCycles = opp_info.cycles;
  } else {
    const InterceptionInfo& info = controller == Agent::MyNumber ? me.IT_inf : mate_info;
    sit.NextControlPoint = info.point;
    sit.ControlCycles = info.cycles;
  }
  sit.FutureController = controller;

  our_cycles = std::min(our_cycles, self_cycles);
  ctrl_probability = calculatecontrol(our_cycles, their_cycles);
  sit.ControlShare = ctrl_probability;
}

// Index i of the tables is the state after i cycles. The other planning methods read these tables,
// the ball ray and the distance limits, so this must run first.
void Interception::prepare_intercept_info(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                                          const TVector<float>& self_pos, const TVector<float>& self_vel,
                                          float body) {
  pred_ball_pos[0] = ball_pos;
  pred_ball_vel[0] = ball_vel;
  pred_ball_speed[0] = ball_vel.mod();
  ball_dir = ball_vel.Angle();
  const float d = ServerParam::ball_decay;
  for (int i = 0; i < kPredicted; ++i) {
    pred_ball_pos[i + 1] = pred_ball_pos[i] + pred_ball_vel[i];
    pred_ball_vel[i + 1] = pred_ball_vel[i] * d;
    pred_ball_speed[i + 1] = pred_ball_speed[i] * d;
  }
  ball_ray = Ray(ball_pos, ball_dir);
  const Rect& area =
      wm::PitchInfo.pitch_shrunk.IsWithin(ball_pos) ? wm::PitchInfo.pitch_shrunk : wm::PitchInfo.pitch_area;
  // Without a crossing (a ball outside moving away) the edge point is the centre spot.
  TVector<float> edge;
  area.RayIntersection(ball_ray, edge);
  edge_dist = (edge - ball_pos).mod();
  const float speed = pred_ball_speed[0];
  // The cycles until the ball's speed falls to 0.1; a ball that slow already goes no
  // further usefully.
  if (speed > 0.1f) {
    // Solves speed x decay^n = 0.1 for n. At speed 1.0 and a decay of 0.94 this gives about 37
    // cycles, in which the ball rolls about 15 m.
    const float n = std::log(0.1f / speed) / std::log(d);
    reach_dist = std::min(edge_dist, travel(speed, n) + 0.1f);
  } else {
    reach_dist = std::min(edge_dist, 0.1f);
  }
  pred_self_pos[0] = self_pos;
  pred_self_vel[0] = self_vel;
  // The agent is moved on without a dash, because the first cycle may go to a turn; index 1 is
  // where he then stands.
  for (int i = 0; i < 2; ++i) {
    pred_self_pos[i + 1] = pred_self_pos[i] + pred_self_vel[i];
    pred_self_vel[i + 1] = pred_self_vel[i] * ServerParam::player_decay;
  }
  self_body = body;
}

// Turns a chosen meeting cycle n into the first command: stay if the ball comes to him, turn if
// the body is off, dash otherwise. n must be at least 1 and within the tables.
void Interception::smart_intercept(int n, InterceptionInfo& info) {
  info.valid = info.fixed = true;
  info.point = pred_ball_pos[n];
  info.cycles = static_cast<float>(n);
  const TVector<float> to = info.point - pred_self_pos[1];
  const float D = to.mod();
  const float dir = to.Angle();
  if (D < kickable_area) {
    info.power = 0.0f;
    info.angle = n > 1 ? -360.0f : 0.0f;
    return;
  }
  // Half the angle under which the reach around the meeting point is seen. At 5 m with a reach of
  // 1 m it is 11.5 degrees; the tolerance is held between 7 and 35, so 10 m gives 7.
  const float h = std::asin(std::min(kickable_area, 1.0f) / D) * kRad2Deg;
  const float tolerance = h <= 7.0f ? 7.0f : (h < 35.0f ? h : 35.0f);
  if (std::fabs(NormalizeAngle(self_body - dir, -180.0f)) >= tolerance) {
    info.angle = dir;
    info.power = speed_max;
    return;
  }
  info.angle = 360.0f;
  // The average speed needed plus a reserve, less what he already has when moving forwards. For 5
  // m in 8 cycles that is 0.825; with 0.3 of own speed 0.525 remains, a power of 87.5 at a rate of
  // 0.006.
  float v = std::min(D / n + 0.2f, speed_max);
  const TVector<float>& vel = pred_self_vel[0];
  if (std::fabs(NormalizeAngle(vel.Angle() - self_body, -180.0f)) < 90.0f) v -= vel.mod();
  else v += vel.mod();
  const float rate = Skill::action.Dashrate();
  info.power = rate > 0.0f ? v / rate : ServerParam::max_power;
}

// Looks for a later meeting point of higher offensive value that still beats the opponents by two
// cycles. In each root x is the distance along the ball's path and y the cycles; the flag bits 1,
// 2 and 4 tell which roots exist. On success the choice is left in smart_cycles.
bool Interception::Is_smart_intercept(const TVector<float> roots[3], int flags) {
  if (!can_smart_it) return false;
  TVector<float> a = roots[GT_speed_utils::get_closest_it_index(flags)];
  if (a.y >= 20.0f || a.y > their_cycles - 2.0f) return false;
  if (std::pow(pred_ball_speed[1], a.y) < 0.9f) return false;  // a slow ball
  if (a.x >= edge_dist - 2.0f || std::fabs(ball_dir) > 60.0f) return false;
  // L is the furthest distance along the ball's path that may be considered.
  float L = std::min({travel(pred_ball_speed[0], their_cycles - 2.0f), reach_dist, edge_dist - 2.0f});
  if (std::fabs(ball_dir) > 30.0f) {
    // The ball must still reach the horizontal line through the player.
    const float cross = ball_ray.intersection(Line(0.0f, 1.0f, -pred_self_pos[1].y));
    if (!(cross >= 0.0f)) return false;
    L = std::min(L, cross);
  }
  L += 0.001f;
  bool skip_windows = (flags & 2) != 0;
  if ((flags & 7) == 6) {  // only the escape and the recapture
    a = roots[2];
    if (a.x > L) return false;
    skip_windows = false;
  }
  // The roots count from the state after one cycle, hence the extra 1: a root at 3.4 gives 5 as
  // the first candidate cycle.
  const int s = static_cast<int>(a.y + 0.9f) + 1;
  if (s > 19 || (pred_ball_pos[s] - pred_ball_pos[0]).mod() >= L) return false;
  float values[kPredicted];
  int indices[kPredicted];
  int count = 0;
  float d = travel(pred_ball_speed[0], static_cast<float>(s));
  const float max_turn = Skill::action.Max_TurnAng();
  for (int j = s; j <= kPredicted && d <= L; ++j) {
    // Between the escape and the recapture the ball is out of reach. With roots at 4.2 and 9.6,
    // cycles 6 to 9 are skipped.
    const bool out_of_reach = skip_windows && j - 1 > roots[1].y && j - 1 < static_cast<int>(roots[2].y);
    if (!out_of_reach && count < kPredicted) {
      const TVector<float> to = pred_ball_pos[j] - pred_self_pos[1];
      const float off = std::fabs(NormalizeAngle(to.Angle() - self_body, -180.0f));
      if (off <= max_turn || to.mod2() < kickable_area) {
        float value = wm::FieldInfo.GetOffensiveSensitivity(pred_ball_pos[j]);
        // A small bonus for points that need no turn; the first possible cycle loses a little
        // because it leaves the least time to spare.
        if (off <= 7.0f) value += 0.03f;
        if (j == s) value -= 0.02f;
        values[count] = value;
        indices[count++] = j;
      }
    }
    d += pred_ball_speed[j];
    if (d >= L || j + 1 > 19) break;
  }
  if (count == 0) return false;
  int best = 0;
  // On equal values the later cycle wins.
  for (int i = 1; i < count; ++i)
    if (values[i] >= values[best]) best = i;
  smart_cycles = indices[best];
  return true;
}

void Interception::smart_self_intercept(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                                        const TVector<float>& self_pos, const TVector<float>& self_vel, float body,
                                        InterceptionInfo& info) {
  prepare_intercept_info(ball_pos, ball_vel, self_pos, self_vel, body);
  self_ray = Ray(self_pos, body);
  // The solver assumes full speed from the start, so the ground lost while accelerating is taken
  // off the reach. With a top speed of 1.0 and a dash effect of 0.6, k is 0.67.
  const float k = std::min((speed_max - max_dash_effect) / max_dash_effect, 0.9f);
  GT_speed_utils::set_intercept_param(kickable_area - k, speed_max);
  TVector<float> A[3];
  // Solves from the state after one idle cycle, which pays for a turn, in a frame where the ball
  // runs along the x axis. Times from these roots are therefore one cycle short of times from now.
  const int a_flags = GT_speed_utils::calc_interception_solution(
      (pred_self_pos[1] - pred_ball_pos[1]).Rotate(-ball_dir), pred_ball_speed[1], A, false);
  const TVector<float> a_first = A[GT_speed_utils::get_closest_it_index(a_flags)];

  // A planned later interception.
  if (Is_smart_intercept(A, a_flags) && smart_cycles > 1) {
    smart_intercept(smart_cycles, info);
    if (info.angle >= 200.0f) return;
    // After the turn only n - 1 cycles are left for running. If the distance plus k exceeds what
    // full speed covers in them, a straight run without a turn replaces the plan, provided it
    // arrives no later.
    if (k + (pred_self_pos[1] - pred_ball_pos[smart_cycles]).mod() > (smart_cycles - 1) * speed_max) {
      InterceptionInfo run = info;
      float dist;
      if (interception_test(ball_ray, self_ray, pred_ball_speed[0], self_body, dist, run) == 1 &&
          run.cycles <= smart_cycles && run.cycles > 5.0f) {
        Log::rec.LogAction(kLogInterception, "no turn fix for smart it");
        info = run;
      }
    }
    return;
  }

  // A close ball.
  GT_speed_utils::set_intercept_param(kickable_area, speed_max);
  TVector<float> B[3];
  const int b_flags =
      GT_speed_utils::calc_interception_solution((self_pos - ball_pos).Rotate(-ball_dir), pred_ball_speed[0], B, false);
  const TVector<float> b = B[GT_speed_utils::get_closest_it_index(b_flags)];
  if (b.y <= 5.0f) {
    opp_far = their_cycles > 5.5f;
    opp_cycles = static_cast<int>(std::min(their_cycles, kUnreachable));
    if (getcloseballinterceptioninfo(self_pos, ball_pos, self_vel, ball_vel, body, info, false)) {
      if (std::fabs(info.cycles - 5.0f) > 0.001f) {
        if (info.cycles < 2.0f) {
          const float to_goal = (wm::PitchInfo.theirgoal - ball_pos).Angle();
          // A turn leaves the movement unchanged, so this is the ball's distance after turning. It
          // must clear the body and stay well within reach before the cycle is spent on facing the
          // goal.
          const float next = (pred_ball_pos[1] - pred_self_pos[1]).mod();
          if (std::fabs(NormalizeAngle(to_goal - body, -180.0f)) > 50.0f &&
              next > wm::Self.player_size + ServerParam::ball_size + 0.1f && next < reliable_area - 0.1f)
            info.angle = to_goal;  // turn to the goal while the ball stays in reach
        }
      } else if (info.angle < 200.0f && wait_cycles > 0 && wait_cycles < opp_cycles && wait_cycles <= kPredicted) {
        // Instead of turning, he dashes on at full power when the ball will come back into reach
        // before the fastest opponent arrives.
        info.angle = 360.0f;
        info.power = ServerParam::max_power;
        info.fixed = true;
        info.cycles = static_cast<float>(wait_cycles);
        info.point = pred_ball_pos[wait_cycles];
      }
      return;
    }
  }

  // A straight run along the body.
  {
    // Tested on a copy, so a failed run leaves info as it was. Runs quicker than 5 cycles or than
    // the optimistic time b are not accepted.
    InterceptionInfo run = info;
    float dist;
    if (interception_test(ball_ray, self_ray, pred_ball_speed[0], self_body, dist, run) == 1 && run.cycles >= 5.0f &&
        run.cycles >= b.y) {
      const int limit = WholeCycles(a_first.y, 0.999f);
      if (limit >= 0) run.cycles = std::min(run.cycles, static_cast<float>(limit + 1));
      info = run;
      return;
    }
  }

  // The general case.
  info.valid = true;
  info.power = speed_max;
  info.fixed = false;
  float c;
  // Takes the first entry into reach if there is one. Without it the ball is in reach until the
  // escape; an escape within 4 cycles is passed over for the recapture when that exists.
  if (a_flags & 1) c = A[0].y;
  else if (!(a_flags & 2)) c = A[2].y;
  else if (A[1].y <= 4.0f && (a_flags & 4)) c = A[2].y;
  else c = A[1].y;
  int n = WholeCycles(c, 0.999f);
  if (n < 0 || n + 1 > static_cast<int>(kUnreachable)) {
    // Out of reach.
    info.cycles = kUnreachable;
    info.point = ball_pos + Polar2Vector(travel(pred_ball_speed[0], kUnreachable), ball_dir);
    info.angle = (info.point - self_pos).Angle();
    return;
  }
  // Adds the idle first cycle back: a root at 6.3 rounds to 7 and becomes 8.
  n += 1;
  int at = n;
  // Meet the ball one cycle later when there is time and it still rolls usefully.
  if (n + 1 < their_cycles && travel(pred_ball_speed[0], static_cast<float>(n + 1)) < reach_dist) at = n + 1;
  // Beyond the tables the point comes from the closed form for the distance rolled.
  info.point = at < kPredicted ? pred_ball_pos[at]
                               : ball_pos + Polar2Vector(travel(pred_ball_speed[0], static_cast<float>(at)), ball_dir);
  info.angle = (info.point - self_pos).Angle();
  info.cycles = static_cast<float>(n);
}
