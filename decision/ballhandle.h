// The ball holder's decision. Each cycle the ball is kickable in play on, the three
// modules (pass, dribble, shoot) are reset, the holder's surroundings are measured, the
// active control schemes decide which modules run and how, each module's best
// candidate is weighed into a priority, and the winners are proposed to the Mediator.
// A hold-ball proposal stands in when no dribble is available. Which kind of action won
// and for how many cycles in a row drives the waiting pass and the pass look.
#ifndef DECISION_BALLHANDLE_H
#define DECISION_BALLHANDLE_H

#include "decision/bhmodule.h"
#include "skills/command.h"
#include "skills/mediator.h"
#include "skills/scheme.h"

class ControlScheme;
typedef bool (*ControlPredicate)(ControlScheme*);

// A plan for the modules. Its data block is, by type: 1 a PassControl record, 4 three
// bytes (the Enabled flags of pass, dribble and shoot); the other types read none.
class ControlScheme : public Scheme {
 public:
  enum {
    RunAll = 0,      // every enabled module's default
    RunPass = 1,     // the pass module with the data
    RunShoot = 2,    // the shoot module with the data
    RunDribble = 3,  // the dribble module with the data
    SetEnabled = 4,  // the modules' Enabled flags from the data
    Stop = 5         // no further control scheme this cycle
  };
  ~ControlScheme() override = default;

  static bool Always(ControlScheme*) { return true; }
  // An eternal scheme of a type and priority with its data block (may be null) and
  // take-part predicate.
  static ControlScheme* Make(int type, float priority, void* data = nullptr,
                             SchemePredicate active = Scheme::Eternal_True);
  // The same of type 1 with a pass-control record, or of type 4 with the three flags.
  static ControlScheme* MakePass(float priority, const PassControl& control,
                                 SchemePredicate active = Scheme::Eternal_True);
  static ControlScheme* MakeEnable(float priority, bool pass, bool dribble, bool shoot);

  int Type = RunAll;
  ControlScheme* Successor = nullptr;  // not owned; run right after this one
  ControlPredicate RunCondition = Always;
};

class BallHandle : public BHpass, public BHdribble, public BHshoot {
 public:
  // Whether the ball is kickable; a spell of handling begins at the first such cycle.
  bool CanHandle();
  void RunHandle(bool submit);
  // The handling ran this cycle: its candidates and pass routes are this cycle's.
  bool HandledThisCycle() const;
  void ResetModule();
  void TacticMaking();
  void RunCS();
  bool RunScheme(ControlScheme* scheme);
  void EvaluateModules();
  bool Submit();
  // Handling goes on and the waiting pass won last.
  bool WaitPassLook() const;
  // A shortcut pass near the opponent goal (not used by the decision).
  bool CanBeCrazy();
  void DoCrazyThings();

  // The weighing's pieces.
  static float PressureOf(float x);
  // The shot's value from its ball speed.
  static float ShotSpeedValue(float v);
  // The dribble's cone value from the opponents within 12, 8 and 5 m.
  static float DribbleConeValue(int r, int t, int u);
  // The pass's goalward value from the opponents within 10, 8 and 5 m of the receive
  // point.
  static float PassGoalwardValue(int R, int U, int W);

  Command ActionCommand;
  ActionType LastBallAction = Action_none;
  int HandleStartCycle = -1000;
  int RepeatCount = 0;
  bool Handling = false;
  int HandledCycle = -1000;  // the cycle RunHandle last ran in
  SchemeManager ControlSchemes;
  float CrazyDirection = 0.0f;

 protected:
  float ShootValue();
  float DribbleValue();
  float PassValue();
  // Whether the found pass waits (a hold-ball command) rather than being kicked now.
  bool PassWaits() const;
};

#endif
