// Dribbling: moving the ball along a direction the ball-handling decision chose.
//
// Dribble plans short dribble steps (the ball kept on one side of the body, one or two
// cycles ahead), an escaping kick away from a close opponent and holding the ball, and
// proposes them all to the Mediator in one call, which keeps the best. LongDribble
// searches a grid of runs for a kick a few metres ahead into free space. CrazyDribble
// is the break-through dribble: over several cycles it kicks the ball past the
// opponents in front, runs after it, turns the body or the ball round it when needed.
//
// Directions are global, in degrees. Everything runs on the control thread.
#ifndef SKILLS_DRIBBLE_H
#define SKILLS_DRIBBLE_H

#include <vector>

#include "runtime/geometry.h"
#include "skills/command.h"

// The plan of one dribble step.
struct DribbleAccount {
  Command command;          // the command of this cycle
  TVector<float> ball_pos;  // where the ball will be next cycle
  // 0 none, 1 turn with the ball in reach, 2 kick then turn and dash, 3 kick the ball to
  // a side spot, 4 dash with the ball in reach, 5 kick ahead then dash.
  int kind = 0;
  int cycles = 0;      // cycles until the player controls the ball again
  TVector<float> pos;  // where the player meets the ball again
};

class Dribble {
 public:
  // Proposes a long dribble (14), short dribbles round dir (13), an escaping kick (18)
  // and holding the ball (17).
  void DoDribble(float dir, float priority);
  // A side spot exists for a dribble along dir.
  bool CanDribble(float dir);
  // A hold command; true when one was built.
  bool holdball(Command& command);
  // The side offset (degrees) at which to keep the ball dribbling along dir, or 360.
  float GetBallAngle(float dir, bool dash);

  // One dribble step along dir with the ball at `side`; true when planned.
  bool TwoStepDribble(float dir, float side, float dash_factor, DribbleAccount& account, Command& command);
  // The same, proposed as a dribble at priority 2.
  bool TwoStepDribble(float dir, float side, float dash_factor, DribbleAccount& account);
  bool TwoStepDribble(float dir, float side, float dash_factor);
  // A kick followed by `turns` turns and a dash along dir.
  bool TurnKick(float dir, float side, float dash_factor, DribbleAccount& account, Command& command, int turns);
  // Kicks the ball to the spot at the desired kick distance on that side.
  bool KickAdjust(float dir, float side, float unused, DribbleAccount& account, Command& command);
  // Moves a ball target that is too close to the player.
  void CollisionAvoid(TVector<float>& spot);
  // Cycles (0..n) until the ball is safely in reach while dashing along dir, or -1.
  int TryIntercept(float dir, TVector<float> ball_pos, TVector<float> ball_vel, TVector<float> self_pos,
                   TVector<float> self_vel, float dash_factor, int n);
  // The ball stays on its side and in reach while dashing along dir.
  bool BallInTrace(float dir, TVector<float> ball_pos, TVector<float> ball_vel, TVector<float> self_pos,
                   TVector<float> self_vel, float side, float dash_factor, int n);
  // The distance at which the ball is kept at a side offset.
  float GetDribbleRadius(float offset);
  // That opponent (a uniform number) can reach the spot next cycle.
  bool Covered(TVector<float> spot, int opponent, int cycle, float sensitivity);
  // The bearing (a multiple of 15) farthest from close opponents, or 360.
  float AvoidEnemyAngle();
  // Blocks or escapes the single close opponent.
  bool DribbleAvoidEnemy(DribbleAccount& account, Command& command);
  // The same, proposed as a dribble at priority 1.
  bool DribbleAvoidEnemy(DribbleAccount& account);
  // Kicks the ball to the safest spot around the player; true when a kick was built.
  bool AvoidEnemy(Command& command);
  // The weight of an opponent at distance d, from the drweight options, in [0, 1].
  float DRWeightByDistance(float d);
};

// ---------------------------------------------------------------------------------------
// The long dribble
// ---------------------------------------------------------------------------------------

// One candidate run.
struct LongDribblePoint {
  float dir = 0.0f;         // run direction
  int cycles = 0;           // until the player meets the ball at target
  TVector<float> target;    // where the player meets the ball
  bool valid = false;
  bool kick = false;        // a kick is needed first (else the rolling ball is met)
  int turns = 0;            // turn cycles before the run
  TVector<float> kick_change;  // the velocity change the kick gives the ball
  float safety = 0.0f;      // the chance that no opponent gets the ball first
  float gain = 0.0f;        // the attacking value of target
  TVector<float> ball_pos;  // the ball after the kick (or after one cycle)
  TVector<float> ball_vel;

  // Builds candidate i (direction index) with run length j.
  void MakeLongDribblePoint(int i, int j);
};

// One movement hypothesis of an opponent.
struct OppInfo {
  TVector<float> pos;
  float body = 0.0f;
  TVector<float> vel;
  int number = 0;
  int delay = 0;  // cycles subtracted from its interception time
};

class LongDribble {
 public:
  static constexpr int kDirections = 36;
  static constexpr int kSlots = 15;

  LongDribble();

  // The best candidate (all zero and not valid when none).
  LongDribblePoint FindBest();
  // The best of the candidates as they stand.
  LongDribblePoint PickBest() const;
  void MakeOppMovement();
  void MakeLongDribble();
  // The chance that this opponent hypothesis gets the ball before the player.
  float OppCanGetBall(LongDribblePoint& point, OppInfo& opp);

  LongDribblePoint points[kDirections][kSlots];
  int min_cycles = 4;
  int max_cycles = 12;
  float weights[12][3] = {};  // index 0 any other number, 1-11 the opponents
  bool ghost_flags[11] = {};  // remembered opponents that lowered some candidate
};

// ---------------------------------------------------------------------------------------
// The break-through dribble
// ---------------------------------------------------------------------------------------

enum CrazyAction {
  CA_Stop = 0,
  CA_Turn = 1,
  CA_Dash = 2,
  CA_ThroughKick = 3,
  CA_SameSideKick = 4,
  CA_OppSideKick = 5,
  CA_TurnBall = 6,
  CA_None = 7
};

// How the opponents in front of the ball are placed.
enum GetRidState {
  GRS_Free = 0,        // nobody near in front: same-side kick
  GRS_RightClose = 1,  // the right one covers the corridor's right side: turn the ball
  GRS_LeftClose = 2,   // the same on the left
  GRS_OppSide = 3,     // opposite-side kick
  GRS_SameSide = 4,    // same-side kick
  GRS_Through = 5,     // through kick
  GRS_Blocked = 6      // the way is blocked
};

// One kick candidate.
struct CrazyDribblePoint {
  int cycles = 0;              // the slot of the own run at which the ball is met
  TVector<float> target;       // where the ball is met
  float angle = 0.0f;          // from the ball to target; the ball-turn angle when chosen
  TVector<float> kick_change;  // the velocity change the kick gives the ball
  bool valid = false;
  float misses = 0.0f;         // mean count of run cycles with the ball out of reach
};

// The dribble corridor: left edge on the (direction - 90) side, right edge on the
// (direction + 90) side. Opponents are named by uniform number; -1 gives false or 0.
class DribbleRect : public SlantingRect {
 public:
  void SetParamForSelfDribble(float angle);
  bool IsLeftCoverdByPlayer(int n) const;
  bool IsRightCoverdByPlayer(int n) const;
  bool IsSideCoverdByPlayer(int n) const;
  bool IsCenterBlockedByPlayer(int n) const;
  float KickArea2LeftDist(int n) const;
  float KickArea2RightDist(int n) const;
};

class CrazyDribble {
 public:
  static constexpr int kPathSlots = 12;

  CrazyDribble();

  // The dribble goes on and an action is pending.
  bool ICanCrazyDribble();
  // Builds the pending action's command and proposes it as a fast dribble.
  void DoCrazyDribble(float priority);
  // Ends the dribble.
  void ResetAll();

  void MakeOppAnalyse();
  void SetGetRidState();
  bool DecideDribbleAngle();
  bool DoCrazyDecision();
  bool DoCrazyDribbleBoss();
  bool DoSameSideKick();
  bool DoOppSideKick();
  bool DoThroughKick();
  bool DoTurnBall();
  void PredictSelfPos(float angle, int n);
  bool AddAllDribblePoint(int n, float m, float r, float c, float d, int s, bool near);
  bool AddOneDribblePoint(int n, float m, float r, float e, float o);
  float GetDribblePointPriority(const CrazyDribblePoint& point) const;
  bool LogBestDribblePoint();
  bool JudgeControlOnTime() const;
  bool IsTooBehind(TVector<float> b, TVector<float> p, float a) const;
  bool IsCollision(const TVector<float>& p, const TVector<float>& q) const;
  bool IsMyBodyInRightDir() const;
  bool IsBall2Hard2Control() const;

  int opp_left = -1;
  int opp_right = -1;
  bool ctrl_after_dash = false;
  bool ctrl_after_wait = false;
  bool ctrl_on_time = false;
  bool collide_now = false;
  bool collide_after_dash = false;
  bool collide_after_wait = false;
  bool want_turn = false;
  bool want_dash = false;
  bool want_kick = false;
  bool want_turn_ball = false;
  bool want_stop = false;
  int follow_cycles = 0;
  float dribble_angle = 0.0f;
  CrazyAction previous_action = CA_None;
  CrazyAction pending_action = CA_None;
  TVector<float> self_path[kPathSlots];
  bool active = false;
  bool angle_set = false;
  DribbleRect corridor;
  CrazyDribblePoint best;
  std::vector<CrazyDribblePoint> candidates;
  GetRidState rid_state = GRS_Free;

 private:
  // Which of the kick families' rows to run, until one leaves candidates.
  struct Row {
    int n;
    float m, r, c, d;
    int s;
    bool near;
  };
  template <int N>
  void AddRows(const Row (&rows)[N]);
  bool BallOnLeft() const;
  void LayCorridor(float angle);
};

#endif
