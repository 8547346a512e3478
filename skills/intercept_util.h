// Interception estimates for any player: in how many cycles, where, and with which
// first command can this player reach a moving ball?
//
// Three estimators of rising cost: a closed form through the interception solver of
// GT_speed_utils (getinterceptioninfo), a straight run along a given direction
// (interception_test), and a cycle-by-cycle search for balls that are close
// (getcloseballinterceptioninfo and its helpers), which also gives the exact dash power
// of the first cycle. The motion parameters of the player being estimated are loaded
// before each estimate (Interception::SetITPlayer, Interception::SetSelfIT).
//
// Motion model: per cycle a player's dash adds power x dash_rate along its direction (a
// dash against the body, which goes to the server as direction 180, at the back dash
// rate of that), the velocity is cut to speed_max, the player moves by it and it decays
// by `decay`; the ball moves by its velocity, which then decays by the server's ball_decay.
#ifndef SKILLS_INTERCEPT_UTIL_H
#define SKILLS_INTERCEPT_UTIL_H

#include "runtime/geometry.h"

// The result of an interception estimate.
struct InterceptionInfo {
  // Dash power of the first command when `fixed`; otherwise the running speed
  // (metres per cycle) the estimate assumed.
  float power = 0.0f;
  TVector<float> point;   // where the ball is met (global)
  float cycles = 1000.0f;  // until the ball is reached; 1000: not reachable
  // The first command: 360 a dash with `power`, -360 a stay, anything else a turn of the
  // body to this direction.
  float angle = 360.0f;
  bool fixed = false;  // the first command is exact (not just a run towards `point`)
  bool valid = false;  // the estimate was made
};

class Intercept_util {
 public:
  // The distance a ball of speed v covers in n cycles.
  static float travel(float v, float n);

  // Closed form for a player whose body direction is unknown: one cycle without action
  // first, then the solver. Never fails; an unreachable ball gives 1000 cycles.
  void getinterceptioninfo(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                           const TVector<float>& player_pos, const TVector<float>& player_vel,
                           InterceptionInfo& info);
  // The same for a player running along its known body direction; falls back to the
  // first form when the player does not run along it or the run would need a turn.
  void getinterceptioninfo(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                           const TVector<float>& player_pos, const TVector<float>& player_vel, float body,
                           InterceptionInfo& info);
  // A straight run along the player ray to where it crosses the ball ray: 0 not
  // reachable, 1 reachable (info filled), 2 the ball passes the crossing much later.
  // `distout` receives how far the ball is from the crossing when the player arrives.
  int interception_test(const Ray& ball_ray, const Ray& player_ray, float ball_speed, float run_dir,
                        float& distout, InterceptionInfo& info);
  // The close-ball search (at most 5 cycles): true when it finds an interception.
  bool getcloseballinterceptioninfo(const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                    const TVector<float>& player_vel, const TVector<float>& ball_vel, float body,
                                    InterceptionInfo& info, bool testonly);

  // Dashes along `dir` only, at most n cycles: the cycles needed, or -1 (no), -2 / -3
  // (the ball reaches the body line one / two cycles late).
  int OnlyDashIntercept(int n, const TVector<float>& player_pos, const TVector<float>& ball_pos,
                        const TVector<float>& player_vel, const TVector<float>& ball_vel, float dir, float& power,
                        bool testonly);
  // A turn this cycle and dashes afterwards, at most n cycles: the cycles of the dashes,
  // or -1.
  int TurnDashIntercept(int n, const TVector<float>& player_pos, const TVector<float>& ball_pos,
                        const TVector<float>& player_vel, const TVector<float>& ball_vel, float body,
                        InterceptionInfo& info, bool flag);
  // Whether one dash along `dir` brings the ball into reach next cycle; `power` the dash
  // (negative: against `dir`).
  bool OneCycleIntercept(const TVector<float>& player_pos, const TVector<float>& ball_pos,
                         const TVector<float>& player_vel, const TVector<float>& ball_vel, float dir, float& power,
                         bool testonly);
  // The player on the ball's line, the ball coming along it; dist is what remains to
  // run along `dir` to the line. Cycles, or -1.
  int Close_to_ball_line_intercept(const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                   const TVector<float>& player_vel, const TVector<float>& ball_vel, float dir,
                                   float dist, float& power, int limit, bool testonly);
  // The power correction of a two-cycle plan that keeps the ball from colliding, in power
  // of a dash at the full rate (see Corrected).
  float TwoCycleAvoidEnemy_Adjust(const TVector<float>& player_pos, const TVector<float>& ball_pos,
                                  const TVector<float>& player_vel, const TVector<float>& ball_vel, float dir);
  // One cycle of the motion model with a dash of the given power along `dir`.
  void simulate_one_dash_step(TVector<float>& player_pos, TVector<float>& ball_pos, TVector<float>& player_vel,
                              TVector<float>& ball_vel, float dir, float power);

  // The motion parameters of the player being estimated.
  float dash_rate = 0.01f;
  float dash_power = 100.0f;  // the dash power that gives full speed
  float speed_max = 1.0f;
  float decay = 0.4f;  // the same for every player: no loader changes it
  float max_dash_effect = 0.6f;
  float kickable_area = 1.085f;  // goalkeeper: the catch area
  float reliable_area = 1.0f;    // the smaller reach of the test-only searches
  float collide_area = 0.455f;   // ball size + player size + 0.07
  // Scratch values of the last search, read right after it by the same caller.
  float min_dist = 0.0f;  // closest ball distance of the last one-cycle test
  int opp_cycles = 100;   // the fastest opponent's cycles, truncated
  bool opp_far = false;   // the fastest opponent needs more than 5.5 cycles
  int wait_cycles = -1;   // cycles after which a ball that runs past comes back into reach

 protected:
  // Set while the close-ball search dashes along body + 180: its dashes along the searched
  // direction are then backward dashes of the body.
  bool backward = false;
  // The share of a dash's push that the server carries out, for a dash of this sign along
  // the searched direction: 1 along the body, the back dash rate against it.
  float DirRate(float sign) const;
  // The speed gain along the searched direction of a dash of `power` along it, and the
  // power that gives a gain of `move`.
  float Push(float power) const;
  float PowerFor(float move) const;
  // The dash that pushes as much as `power` plus what the correction `adjust` is worth.
  float Corrected(float power, float adjust) const;
  // The solver's cycles n = integer part of (solution + 0.99) and the point the ball
  // reaches in n cycles from `from` at speed s along dir; false when n is out of range.
  bool SolveCycles(const TVector<float>& relative, float s, float reach, int& n) const;
};

#endif
