// Per-cycle field analysis: orderings of players, offside line, cones and radii, and the
// danger and confidence by direction.
//
// SetArounds rebuilds the lists once a cycle (from Agent::behave, on the control
// thread); the queries read them until the next call. The lists hold player numbers
// (1-11 teammates, 12-22 opponents, 23-77 the unknown and teamless lists) and are
// looked up through wm::MyPlayer, wm::TheirPlayer and wm::GetPlayer; an index at or
// beyond a list's count gives the null player.
#ifndef WORLDMODEL_FIELD_H
#define WORLDMODEL_FIELD_H

#include "runtime/bpn.h"
#include "runtime/geometry.h"
#include "runtime/utils.h"

class Player;
class TacticCondition;
class TacticGeometry;
class BaseTacticAction;

// Confidence and danger by direction, in sectors of equal width around the agent.
class DirectionDanger {
 public:
  static constexpr int MAX_DIVISIONS = 48;
  static constexpr int MAX_DANGER_PLAYERS = 11;

  // The sector of an angle: floor(NormalizeAngle(a, 0) / division).
  static int Sector(float angle);
  void Initialize();
  float DirDanger(float angle) const;
  // The largest danger over the sectors from angle - width to angle + width.
  float DirDanger(float angle, float width) const;
  float DirConf(float angle) const;
  // The least-confident direction: the first sector of the lowest confidence below
  // conf_max; with every sector at full confidence it stays where it was.
  void Update_dirconf();
  // The danger of opponents known but not seen well enough: one per sector that each
  // interval of their domain covers.
  void Update_dirdanger(int t);

  float danger[MAX_DIVISIONS] = {};
  int danger_players[MAX_DANGER_PLAYERS] = {};
  int num_danger_players = 0;
  float dirconf[MAX_DIVISIONS] = {};
  float least_conf_dir = 0.0f;
};

class Field {
 public:
  static constexpr int LIST_SIZE = 16;
  static constexpr int MIXED_SIZE = 32;

  // ---- set-up and the per-cycle lists ------------------------------------------------
  void Initialize();
  void SetArounds();
  void SetBallInf();

  // ---- list accessors (0-based index below the list's count) ---------------------------
  Player& MyPlayer_Close2Ball(int i) const;
  Player& TheirPlayer_Close2Ball(int i) const;
  Player& GetPlayer_Close2Ball(int i) const;
  Player& MyPlayer_Close2Me(int i) const;
  Player& TheirPlayer_Close2Me(int i) const;
  Player& GetPlayer_Close2Me(int i) const;
  Player& MyPlayer_InFront(int i) const;
  Player& MyPlayer_InBehind(int i) const;
  Player& TheirPlayer_InFront(int i) const;
  Player& TheirPlayer_InBehind(int i) const;
  // Who reaches the ball first, by the interception module's ranking of this cycle;
  // the number forms give -1 past its count.
  Player& MyPlayer_CtrlOfBall(int i) const;
  Player& TheirPlayer_CtrlOfBall(int i) const;
  int MyPlayerNum_CtrlOfBall(int i) const;
  int TheirPlayerNum_CtrlOfBall(int i) const;
  // The numbers behind the accessors (-1 past the count).
  int MyPlayerNum_Close2Ball(int i) const { return At(my_ball, num_teammates, i); }
  int TheirPlayerNum_Close2Ball(int i) const { return At(their_ball, num_opponents, i); }

  // ---- offside ---------------------------------------------------------------------
  float GetOffsideLine();
  float GetOffsideLine_CanNotSeeGoalie();
  // The opponent defining this cycle's offside line, -1 when none.
  int OffsideDefiner();
  bool IsOffside();
  int GuessOffside();
  int GuessOffside_CanNotSeeGoalie();
  bool Maybeoffside();
  float GetMaybeOffsideLine();

  // ---- counts (distances to the agent unless a point is given; a cone is a direction
  // and a full width) -----------------------------------------------------------------
  int NumOpponentsInCone(float dir, float dist, float width) const;
  int NumTeammatesInCone(float dir, float dist, float width) const;
  int NumOpponentsInCone(const TVector<float>& point, float dir, float dist, float width) const;
  int NumTeammatesInCone(const TVector<float>& point, float dir, float dist, float width) const;
  int NumNoneGoalieTeammatesInCone(const TVector<float>& point, float dir, float dist, float width) const;
  int NumNoneGoalieTeammatesInCone(const TVector<float>& from, const TVector<float>& to, float width) const;
  int NumOpponentsWithin(float dist) const;
  int NumTeammatesWithin(float dist) const;
  int NumOpponentsWithin(float r1, float a1, float r2, float a2) const;
  int NumTeammatesWithin(float r1, float a1, float r2, float a2) const;
  int NumOpponentsWithin(float r, const TVector<float>& point) const;
  int NumTeammatesWithin(float r, const TVector<float>& point) const;

  bool IsBlocked(int n) const;
  bool IsBlocked(char side, int n) const;
  // An opponent at pos has a teammate within block_dist in the cone from him to the
  // posts of our goal.
  bool OpponentBlocked(const TVector<float>& pos) const;
  static float FitPosDegree(const TVector<float>& from, const TVector<float>& to, float r);
  float FitPosDegree(int teammate, const TVector<float>& to, float r) const;

  // ---- sensitivities and forbidden spots ----------------------------------------------
  float CalcThreat(int n);
  float GetOffensiveSensitivity(const TVector<float>& p);
  float GetDefensiveSensitivity(const TVector<float>& p);
  bool IsInvalidZone(const TVector<float>& p) const;

  void TimeShift();

  DirectionDanger dirdanger;
  double net_input[2] = {0.0, 0.0};
  double net_output = 0.0;
  Rect shoot_area;
  BPN DF_Sensitivity;  // loaded from df_sensitivity_weight_file
  BPN Off_Sensitivity; // loaded from offsen_weight_file
  int our_goalie = -1;    // our goalkeeper's uniform number, -1 unknown
  int their_goalie = -1;  // the opponents' goalkeeper's uniform number, -1 unknown
  TimedDataArray<float, 5> offside_line;
  TimedDataArray<int, 5> offside_player;
  TimedDataArray<int, 5> guessed_offside;

  int num_teammates = 0, num_opponents = 0, num_players = 0;
  int teammates[LIST_SIZE] = {};
  int opponents[LIST_SIZE] = {};
  int my_ball[LIST_SIZE] = {};
  int their_ball[LIST_SIZE] = {};
  int all_ball[MIXED_SIZE] = {};
  int my_me[LIST_SIZE] = {};
  int their_me[LIST_SIZE] = {};
  int all_me[MIXED_SIZE] = {};
  int my_front[LIST_SIZE] = {};
  int my_behind[LIST_SIZE] = {};
  int their_front[LIST_SIZE] = {};
  int their_behind[LIST_SIZE] = {};
  int threat_list[LIST_SIZE] = {};
  // The ball's controller of this cycle as SetBallInf found it (-1 before any).
  int ball_controller = -1;

  // --- Region tests for the tactic conditions and the current tactic action. Regions
  // include their border; a ring sector covers the distances r1 to r2 from c and the
  // directions from s counter-clockwise through w degrees (s + w itself excluded).
  static bool IsPointWithinTriangle(const TVector<float>& point, const TVector<float>& t1,
                                    const TVector<float>& t2, const TVector<float>& t3);
  static bool IsPointWithinRingsector(const TVector<float>& point, const TVector<float>& c, float r1, float r2,
                                      float s, float w);
  bool IsBallWithinRect(const TVector<float>& p, const TVector<float>& q) const;
  bool IsBallWithinTriangle(const TVector<float>& t1, const TVector<float>& t2, const TVector<float>& t3) const;
  bool IsBallWithinRingsector(const TVector<float>& c, float r1, float r2, float s, float w) const;
  bool IsSelfWithinRect(const TVector<float>& p, const TVector<float>& q) const;

  // Counts: n 0 counts everybody of the side (our side with the agent), 1 tests the
  // side's goalkeeper alone, any other n that player alone; true when lo <= count <= hi.
  bool IsMatchOurPlayerWithinRect(const TVector<float>& p, const TVector<float>& q, int n, int lo, int hi) const;
  bool IsMatchOurPlayerInTriangle(const TVector<float>& t1, const TVector<float>& t2, const TVector<float>& t3,
                                  int n, int lo, int hi) const;
  bool IsMatchOurPlayerInRingsector(const TVector<float>& c, float r1, float r2, float s, float w, int n, int lo,
                                    int hi) const;
  bool IsMatchOppPlayerWithinRect(const TVector<float>& p, const TVector<float>& q, int n, int lo, int hi) const;
  bool IsMatchOppPlayerInTriangle(const TVector<float>& t1, const TVector<float>& t2, const TVector<float>& t3,
                                  int n, int lo, int hi) const;
  bool IsMatchOppPlayerInRingsector(const TVector<float>& c, float r1, float r2, float s, float w, int n, int lo,
                                    int hi) const;
  bool IsMatchOurPlayerFromGeometry(const TacticCondition& condition) const;
  bool IsMatchOppPlayerFromGeometry(const TacticCondition& condition) const;
  bool IsMatchBallFromGeometry(const TacticCondition& condition) const;

  // Role searches: the agent's own number when it stands in the shape, else the first
  // teammate in the shape in order of distance to the agent, else -1.
  int GetPvarInRect(const TVector<float>& p, const TVector<float>& q) const;
  int GetPvarTriangle(const TVector<float>& t1, const TVector<float>& t2, const TVector<float>& t3) const;
  int GetPvarInRingSector(const TVector<float>& c, float r1, float r2, float s, float w) const;
  int GetPvarFromGeometry(const TacticGeometry& region) const;
  // Tests of a bound role: its player in the condition's region; its player owning the ball.
  bool IsPvarInGeometry(const TacticCondition& condition) const;
  bool IsPvarBallOwner(const TacticCondition& condition) const;

  // The ball owner: the controller while the ball is controlled, else the player who
  // will control it (opponents 12-22), -1 none.
  int BallOwner() const;
  // The ball owner, except -1 when he is farther than 3 m from the ball and does not move
  // within 20 degrees of the ball's direction.
  int AdjustedBallOwner() const;

  // The point lies in the action's region (false for the none action).
  bool IsPosIn(const BaseTacticAction& action, const TVector<float>& point) const;
  // The position of the teammate nearest to the point when he is nearer than the agent,
  // else (0, 0).
  TVector<float> MyPlayer_Close2Pos(const TVector<float>& point) const;

 private:
  static int At(const int* list, int count, int i) { return (i >= 0 && i < count) ? list[i] : -1; }
  int TheirGoalieNumber() const { return their_goalie >= 1 && their_goalie <= 11 ? their_goalie : 1; }
  template <class Pred>
  int CountInCone(const int* list, int count, const TVector<float>& point, float dir, float dist, float width,
                  Pred skip) const;
};

#endif
