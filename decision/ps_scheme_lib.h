// Position schemes: small plans that can take over a field player's positioning run (a
// wide forward supporting the ball carrier, the central forward following under the
// ball, the far-side forward moving in, the backs dropping to cover the goal against a
// runner, a forward following the attack up to the offside line, a support player at
// the own side's set plays).
//
// Each is a PositionScheme owned by the SchemeManager of the positioning run. Before a
// run, the run's action type is written into every scheme and the manager is updated
// (which asks every scheme's activity test); for the active schemes in the manager's
// order, Ponder computes the target and Executor builds a command; the first executor
// that gives true has its command proposed in place of the ordinary run.
#ifndef DECISION_PS_SCHEME_LIB_H
#define DECISION_PS_SCHEME_LIB_H

#include "runtime/geometry.h"
#include "skills/command.h"
#include "skills/mediator.h"
#include "skills/scheme.h"

class PositionScheme;
typedef void (*PonderFunc)(PositionScheme*);
typedef bool (*ExecutorFunc)(PositionScheme*);

class PositionScheme : public Scheme {
 public:
  ~PositionScheme() override = default;

  TVector<float> Target;
  float FaceDirection = 0.0f;  // the body direction wanted at the target
  Command command;             // what the executor builds
  float ProposalPriority = 0.0f;
  ActionType RunType = Action_none;       // the type of the positioning run being made
  ActionType ProposalType = Action_none;  // the type the command is proposed under
  PonderFunc Ponder = nullptr;
  ExecutorFunc Executor = nullptr;
};

// The stage timer of a staged scheme. Plain data: it lives in the scheme's zeroed data
// block.
struct Tactic_Struct {
  int StageCount;
  int LastStage;
  bool StageFlags[5];
  int Limits[5];
  bool Active;
  int Counter;
  int StageNow;
  bool Succ;
  bool Fail;
  bool Else;

  // Advances the timer: true while the plan continues (entering stage 1 on the call
  // that starts it, at most one stage up per call, stage k for its entering call and at
  // most Limits[k] more); otherwise resets and gives false.
  bool DoTiming();
  // The ball owner (FutureController when the ball is free, else BallController) is a
  // teammate / an opponent / player n.
  static bool Bowner_Our();
  static bool Bowner_Opp();
  static bool Bowner(int n);
  static int Owner();
  // The reset of DoTiming.
  void clear();
  // Each form resets the timer and zeroes the other limits; the name is not kept.
  void Init(int count, int last, const char* name, int l1);
  void Init(int count, int last, const char* name, int l1, int l2);
  void Init(int count, int last, const char* name, int l1, int l2, int l3);
  void Init(int count, int last, const char* name, int l1, int l2, int l3, int l4);
};

class PS_Flank_Assist {
 public:
  static PositionScheme* Generate();
  static bool PS_Flank_Assist_Active(Scheme* s);
  static void PS_Flank_Assist_Ponder(PositionScheme* s);
  static bool PS_Flank_Assist_Executor(PositionScheme* s);
};

class PS_Forward_List {
 public:
  static PositionScheme* Generate();
  static bool PS_Forward_List_Active(Scheme* s);
  static void PS_Forward_List_Ponder(PositionScheme* s);
  static bool PS_Forward_List_Executor(PositionScheme* s);
};

class PS_Flank_Shrink {
 public:
  struct Data {
    int LastActiveCycle;
  };
  static PositionScheme* Generate();
  static bool PS_Flank_Shrink_Active(Scheme* s);
  static void PS_Flank_Shrink_Ponder(PositionScheme* s);
  static bool PS_Flank_Shrink_Executor(PositionScheme* s);
};

class PS_AllBackfielder_Defence {
 public:
  static PositionScheme* Generate();
  static bool PS_AllBackfielder_Defence_Active(Scheme* s);
  static void PS_AllBackfielder_Defence_Ponder(PositionScheme* s);
  static bool PS_AllBackfielder_Defence_Executor(PositionScheme* s);
};

class PS_Forwarder_Followed {
 public:
  static PositionScheme* Generate();
  static bool PS_Forwarder_Followed_Active(Scheme* s);
  static void PS_Forwarder_Followed_Ponder(PositionScheme* s);
  static bool PS_Forwarder_Followed_Executor(PositionScheme* s);
};

class SF_SetPlay_Assist {
 public:
  static PositionScheme* Generate();
  static bool SF_SetPlay_Assist_Active(Scheme* s);
  static void SF_SetPlay_Assist_Ponder(PositionScheme* s);
  static bool SF_SetPlay_Assist_Executor(PositionScheme* s);
};

class PS_Creat_Channel {
 public:
  static PositionScheme* Generate();
  static bool PS_Creat_Channel_Active(Scheme* s);
  static void PS_Creat_Channel_Ponder(PositionScheme* s);
  static bool PS_Creat_Channel_Executor(PositionScheme* s);
};

#endif
