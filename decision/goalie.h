// The goalkeeper's decisions outside its own restarts.
//
// Smartgoalie runs every cycle of play on and decides by where the ball is: far from
// the goal the keeper walks to a guard point; a catchable ball is caught at once (or
// one step first brings it nearer); a kickable ball is cleared; otherwise the keeper's
// own interception search decides whether it goes for the ball, and when it does not,
// the defensive positioning places it between the ball and the goal. GoalieDefense is
// the positioning alone, for the opponents' set plays.
//
// The catch is sent at once through Actions; every other body command is proposed to
// the Mediator: runs to the ball as interception (priority 1.0, the one-step dash 2.0),
// positioning runs as defensive positioning (priority 5.0, which outranks both after
// the Mediator's remapping), and the facing turn as kind 23 (1.0).
//
// Positions are global, in metres, the own goal line at x = -half length; directions
// in degrees.
#ifndef DECISION_GOALIE_H
#define DECISION_GOALIE_H

#include "runtime/geometry.h"

// One way to meet the ball.
struct PassiveITInfo {
  float speed = 0.0f;    // run speed to propose, metres per cycle (negative: backwards)
  TVector<float> point;  // where the ball is met
  float spare = 0.0f;    // cycles the keeper would be early (-1: from the general estimate)
  float cycles = 0.0f;   // when the ball is there
  float angle = 0.0f;    // direction of the run
};

// One threat the positioning weighs.
struct DefendInfo {
  TVector<float> point;   // the threat's position
  float tolerance = 0.0f; // cycles the keeper may take to reach cover
  TVector<float> cover;   // where the keeper should stand against it
};

class Goalie {
 public:
  static constexpr int kMaxPlans = 60;
  static constexpr int kMaxThreats = 5;

  Goalie();

  // ---- top level ---------------------------------------------------------------------
  // Play on. Returns 1, or what OneCycleIT returned when a step before the catch wins.
  int Smartgoalie();
  // The opponents' set plays. Returns 1.
  int GoalieDefense();
  // The ball is near enough to matter: its x below 40 - half length or within 30 m.
  bool Ifcare() const;
  // A walk at setplay_speed to the guard point 10 m in front of the goal centre.
  void Dawdle();
  // Sends the catch towards the ball at once, the direction within the server's catch
  // angles.
  void Catchball();
  // The catch direction relative to the body: towards the ball, within the catch
  // angles.
  static float CatchDirection();
  // A catch this cycle would take the ball: the ball lies in the catch area that some
  // allowed catch direction gives (it is already within catchable_area_l).
  static bool CatchInReach();
  // A teammate kicked the ball last, so catching it would be a back pass: the latest
  // controller other than the agent in the situation's control history is a teammate,
  // or a teammate tackled the ball after that controller.
  bool TeammatePlayedLast() const;
  // The ball was not seen this cycle and an opponent stands within kicking reach of it:
  // he may have moved it since it was last seen, so its position is no ground for a
  // catch.
  static bool BallMayHaveMovedUnseen();
  // Keeps mate_tackle_cycle up to date from the teammates seen tackling now.
  void NoteTeammateTackles();
  // One more dash before catching brings the ball nearer.
  bool CatchWait() const;
  // Proposes the clearing kick.
  void Kickaway();
  // Turns the target point into a turn or a dash and proposes it. Mode 0 a positioning
  // run (nothing proposed, false, when the point is already near enough), 1 a run to
  // catch the ball, 2 a run to kick it; `safe` narrows the side offset a catch run
  // allows to safecatch_width. A run to the ball at a negative speed, and a positioning
  // run that RunBackwards sends backwards, faces away from the point and dashes
  // backwards.
  bool GoalieRunto(const TVector<float>& point, int mode, float speed, bool safe);
  bool GoalieRunto(const TVector<float>& point, int mode, bool safe);
  // A positioning run by `d` from the agent's next position (r from the present one) at
  // speed s goes backwards, facing away from the point: by the time left before the
  // ball is controlled, by where it will be controlled, or by the body's direction.
  bool RunBackwards(const TVector<float>& d, float r, float s) const;
  // Cycles a ball kicked at `speed` needs to roll `distance` (1000: never).
  static float ballrollingtime(float speed, float distance);

  // ---- interception ------------------------------------------------------------------
  // Fills it_table with every way to meet the ball in time and best_unreachable with
  // the ball position least out of reach; true when a plan was stored.
  bool GetInterceptionInfo(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                           const TVector<float>& own_pos, const TVector<float>& own_vel, float body);
  // Runs towards the plan chosen, or stops a shot; false when the keeper does not go.
  bool GoalieIntercept();
  // Proposes one dash that brings the ball within reach next cycle.
  bool OneCycleIT();
  // The ball is a shot that reaches the keeper's line inside the goal area's width.
  bool IsShoot() const;
  // An opponent gets the ball before it crosses the goal line.
  bool IfOppkickmore() const;
  // Appends a plan; the plan is dropped when the table is full.
  void AddPITinfo(const PassiveITInfo& info);

  // ---- positioning -------------------------------------------------------------------
  // Proposes at most one run or one turn that keeps the keeper between ball and goal.
  void DefendMove();
  bool OutDash();
  bool DefendShoot();
  // The present position covers shots from defend_point at both posts.
  bool DefendShootOK();
  bool DefendPass();
  void AdjustFacings();
  void CalcToleranceTime(DefendInfo& info);
  // Shots from 1.5 m in front of the shooter at both posts are slower than a keeper at
  // `keeper` lets through.
  bool CheckShootSpeed(const TVector<float>& shooter, const TVector<float>& keeper);
  // The slowest shot along the ray that passes a keeper at `keeper` before `goal`.
  float GetGothroughSpeed(Ray ray, const TVector<float>& keeper, const Line& goal);
  // The speed at which a ball covers `distance` in `cycles`.
  static float ballspeedrequired(float distance, int cycles);
  // The goal mouth seen from defend_point is narrow.
  bool BallInNarrowAngle() const;

  // ---- state -------------------------------------------------------------------------
  PassiveITInfo it_table[kMaxPlans];
  int it_count = 0;
  Line safe_line;
  DefendInfo defend_infos[kMaxThreats];
  int defend_count = 0;
  TVector<float> defend_point;
  TVector<float> near_post;
  Ray defence_ray;
  PassiveITInfo best_unreachable;
  bool kicked_out = false;  // while set, Smartgoalie does not catch
  // The cycle a teammate last tackled the ball (kNoTackle: none seen); a tackle ends
  // its tackler's freeze long before the ball may reach the keeper.
  static constexpr int kNoTackle = -1000000;
  int mate_tackle_cycle = kNoTackle;

 private:
  // safe_line from the current safecatch_width.
  void RebuildSafeLine();
  // The bisector of the angle under which `from` sees the own goal, pointing at it.
  static float GoalBisector(const TVector<float>& from);
  // Cycles of the opponent (teammate) who reaches the ball first by the general
  // interception table.
  float TheirFirstCycles() const;
  float OurFirstCycles() const;
};

#endif
