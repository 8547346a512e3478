// The game-level state of the world model: time and the stopped clock, the play mode as
// the referee announced it, the score, kick-off, ball control and the game state.
#ifndef WORLDMODEL_STRATEGY_H
#define WORLDMODEL_STRATEGY_H

#include "runtime/geometry.h"
#include "runtime/utils.h"

// The play mode seen from the own side; of each pair the first code favours us.
enum TeamPlayMode {
  PM_None = 0,
  PM_Before_Kick_Off = 1,
  PM_My_Kick_Off = 2, PM_Their_Kick_Off = 3,
  PM_My_Kick_In = 4, PM_Their_Kick_In = 5,
  PM_My_Corner_Kick = 6, PM_Their_Corner_Kick = 7,
  PM_My_Goal_Kick = 8, PM_Their_Goal_Kick = 9,
  PM_My_Free_Kick = 10, PM_Their_Free_Kick = 11,
  PM_My_Goalie_Catch_Ball = 12, PM_Their_Goalie_Catch_Ball = 13,
  PM_Drop_Ball = 14,
  PM_Their_Offside = 15, PM_My_Offside = 16,
  PM_Play_On = 17,
  PM_Half_Time = 18,
  PM_Time_Up = 19,
  PM_Extended_Time = 20,
  PM_Their_Free_Kick_Fault = 21, PM_My_Free_Kick_Fault = 22,
  PM_Their_Catch_Fault = 23, PM_My_Catch_Fault = 24,
  PM_Their_Back_Pass = 25, PM_My_Back_Pass = 26,
  PM_My_Indirect_Free_Kick = 27, PM_Their_Indirect_Free_Kick = 28,
  PM_My_Penalty_Setup = 29, PM_Their_Penalty_Setup = 30,
  PM_My_Penalty_Ready = 31, PM_Their_Penalty_Ready = 32,
  PM_My_Penalty_Taken = 33, PM_Their_Penalty_Taken = 34,
  PM_My_Penalty_Miss = 35, PM_Their_Penalty_Miss = 36,
  PM_My_Penalty_Score = 37, PM_Their_Penalty_Score = 38
};

enum KickOff_Mode { KO_Mine = 0, KO_Theirs = 1 };

enum GameState {
  GS_Before_Kick_Off = 0,
  GS_Play_On = 1,
  GS_Their_Set_Play = 2,
  GS_Our_Set_Play = 3,
  GS_Penalty = 4,
  GS_None = 5
};

// Phases of a set play; the values between the first and the last belong to the set
// plays themselves.
enum SetPlayPhase { SPP_Begin = 0, SPP_Prepare = 1, SPP_GoalieNoRestart = 2, SPP_Kicked = 3, SPP_PlayOn = 4 };

enum FieldStateKind { FS_Intercept = 0, FS_Hold = 1, FS_Unknown = 2, FS_SetPlay = 3 };

struct FieldState {
  int kind = FS_Unknown;
  bool ismine = false;
  float conf = 0.0f;
  int player = -1;
  int duration = 0;
  float attack = 0.0f;
  float hold = 0.0f;
  float cycles = 0.0f;
  TVector<float> pos;
};

// Who controlled (or will control) the ball, one entry per change of controller.
struct ControlHistory {
  static constexpr int SIZE = 10;
  struct Entry {
    int player = -1;
    int time = -1000;
  };
  int count = 0;
  int head = -1;
  Entry entries[SIZE];

  bool empty() const { return count == 0; }
  Entry& latest() { return entries[head < 0 ? 0 : head]; }
  void append(int player, int time) {
    head = (head + 1) % SIZE;
    entries[head].player = player;
    entries[head].time = time;
    ++count;
  }
};

// Who has the ball, cycle by cycle. The track is the first part of the Situation and
// exists only as that part: its update reads the situation's ball-control facts.
class FieldStateTrack {
 public:
  // Records this cycle's field state: observed when the state can be seen this cycle,
  // else carried on from the previous one; stored in the history under the cycle.
  void UpdateState();

  TimedDataArray<FieldState, 10> history;
  FieldState current;
  int ObserveTime = -1;
  ControlHistory CtrlHist;
  ControlHistory FutureHist;

 protected:
  FieldStateTrack() = default;

 private:
  // Whether this cycle shows the state anew (by the kind it had).
  bool Observable(const FieldState& prev) const;
  void Observe(const FieldState& prev);
  void Infer(const FieldState& prev);
  // How favourable an intercept or hold state is for the own side.
  float Attack(const FieldState& prev) const;
};

class Situation : public FieldStateTrack {
 public:
  static constexpr int MAX_HEARD_MODES = 5;
  static constexpr int MAX_CONTROLLERS = 5;

  void UpdateTime(bool stopped, int T);
  void HearMode(TeamPlayMode mode);
  void UpdateMode();
  void SetPlayMode(TeamPlayMode mode);
  void OnChangeMode(TeamPlayMode mode);
  // The penalty side letter the referee announced, into the penalty set play.
  void TakePenaltySide();
  void UpdateScore(char side);
  void SetKickOffMode(KickOff_Mode mode) { KickOffMode = mode; }
  // The ball-control analysis of the cycle: this cycle's controllers, the ball
  // controller and whether the ball is free, the control share, the interception
  // table while the ball is free, the attack mode, the control histories and the
  // field state.
  void JudgeSituation();
  GameState JudgeGameState();
  // Where the ball will be controlled next: the future controller's interception point
  // while the ball is free and moves as known, else the ball's position.
  TVector<float> NextControlBallPos() const;
  // The player controls the ball this cycle (listed among the controllers, or the
  // agent with the ball kickable).
  bool IsController(int n) const;
  bool SetSituationMode(float attackness, float defendness, float share, const TVector<float>& ball);
  bool IsControllerOrFutureController(int n) const;
  bool IsControllerOrFutureController(char side, int n) const;
  void TimeShift();
  void LogGameState() {}

  int HeardModeCount = 0;
  TeamPlayMode HeardModes[MAX_HEARD_MODES] = {PM_None, PM_None, PM_None, PM_None, PM_None};
  bool InterceptionCached = false;
  int CurrentTime = -1;
  int StoppedRun = 0;
  bool ClockStopped = false;
  int StoppedCycles = 0;
  int LastControlTime = -1;
  TeamPlayMode PlayMode = PM_None;
  TeamPlayMode PrevPlayMode = PM_None;
  KickOff_Mode KickOffMode = KO_Mine;
  bool GoalieKickMode = false;
  int OurScore = 0;
  int TheirScore = 0;
  // A goal was announced and its kick-off has not begun: the server leaves the ball in
  // the goal until then.
  bool AfterGoal = false;
  char MySide = 'l';
  char TheirSide = 'r';
  int OurControllers[MAX_CONTROLLERS] = {0, 0, 0, 0, 0};
  int TheirControllers[MAX_CONTROLLERS] = {0, 0, 0, 0, 0};
  int OurControllerCount = 0;
  int TheirControllerCount = 0;
  int ControllerCount = 0;
  float BallConf = 0.0f;
  int BallController = -1;
  int FutureController = -1;
  TVector<float> NextControlPoint;
  float ControlCycles = 0.0f;
  float ControlShare = 0.0f;
  bool BallFree = true;
  bool AttackMode = false;
  SetPlayPhase setplayphase = SPP_Begin;
  GameState gamestate = GS_None;
  int LastSightCycle = -1;
  int ModeChangeTime = -1;
};

#endif
