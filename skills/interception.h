// The interception table and the player's own interception plan.
//
// Once per cycle with the ball free, every known player's interception estimate is
// brought up to date, the teammates and the opponents are ranked by how soon they reach
// the ball, the next ball controller is named and the own side's ball-control
// probability is computed with a learned network. For the player itself the plan is
// made more carefully: a fast ball may be met later at a point of higher attacking
// value, and close balls get exact first commands.
//
// Then, in play, the interception decision: whether the player goes for the ball, and
// the command that does it, proposed to the Mediator as an interception at priority 2.
// Intercept schemes (made by IT_after_dribble) can force the chase for a few cycles.
#ifndef SKILLS_INTERCEPTION_H
#define SKILLS_INTERCEPTION_H

#include "runtime/bpn.h"
#include "runtime/geometry.h"
#include "skills/command.h"
#include "skills/intercept_util.h"
#include "skills/scheme.h"

class Player;

class Interception : public Intercept_util {
 public:
  static constexpr int kMaxListed = 16;  // players ranked on each side
  static constexpr int kPredicted = 20;  // cycles of the ball's predicted path

  // The motion parameters of any player, or of the player itself.
  void SetITPlayer(const Player* player);
  void SetSelfIT();

  // The per-cycle update of the table. With `current` the ball's and players' present
  // states; otherwise those of the latest processed sight.
  void SetInterceptionInfo(bool current);
  // The own side's chance to win the ball from the two sides' cycle counts.
  float calculatecontrol(float ours, float theirs);
  // The same from two estimates; the opponent gets a handicap against an exact own plan
  // unless `raw`.
  float calculatecontrol(const InterceptionInfo& ours, const InterceptionInfo& theirs, bool raw = false);
  // The player of rank i among the teammates (opponents); the null player for a rank
  // or number that names nobody.
  Player& MyPlayer_CtrlOfBall(int i);
  Player& TheirPlayer_CtrlOfBall(int i);

  // The own plan and its steps.
  void smart_self_intercept(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                            const TVector<float>& self_pos, const TVector<float>& self_vel, float body,
                            InterceptionInfo& info);
  void prepare_intercept_info(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                              const TVector<float>& self_pos, const TVector<float>& self_vel, float body);
  // May the player meet the ball later, at a better point? Sets smart_cycles.
  bool Is_smart_intercept(const TVector<float> roots[3], int flags);
  void smart_intercept(int n, InterceptionInfo& info);

  // The interception decision of the cycle: true when an interception was proposed.
  bool SmartInterception();
  void Do_Intercept(InterceptionInfo& info);
  // The first command of an interception: 0 an exact command, 1 a turn, 2 a run.
  int intercept(const InterceptionInfo& info, Command& command);
  // Teammate `me` goes before teammate `mate` for the ball.
  bool Is_IT_Priored(int me, int mate);
  // False only for a goalkeeper whose interception point lies outside the opponents'
  // penalty area.
  bool WouldIntercept(char side, int number);

  // The server's clock stands still.
  void TimeShift() {}

  bool can_smart_it = false;
  int smart_cycles = 0;
  TVector<float> pred_ball_pos[kPredicted + 1];
  TVector<float> pred_ball_vel[kPredicted + 1];
  TVector<float> pred_self_pos[3];
  TVector<float> pred_self_vel[3];
  float pred_ball_speed[kPredicted + 1] = {};
  Ray ball_ray;
  Ray self_ray;
  float ball_dir = 0.0f;
  float edge_dist = 0.0f;
  float reach_dist = 0.0f;
  float self_body = 0.0f;
  SchemeManager it_schemes;
  BPN ctrl_net;  // ball control: (|ours - theirs| / 10, min / 10) -> the faster side's chance
  float our_cycles = 1000.0f;
  float their_cycles = 1000.0f;
  float self_cycles = 1000.0f;
  int my_order[22] = {};
  int their_order[23] = {};
  int my_count = 0;
  int their_count = 0;
  float ctrl_probability = 0.5f;  // the own side's chance to win the ball

 private:
  // The estimate of one listed player.
  void EstimatePlayer(Player& player, bool current, int now, int t0);
};

#endif
