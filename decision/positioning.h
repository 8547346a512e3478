// Positioning without the ball: offence runs to the formation point for the next ball
// position with offside handling; defence takes the player's task from the defensive
// assignment, refines it and runs to its point. Every run goes through a
// PositionAction, which first gives the position schemes the chance to take over and
// otherwise turns the target into a go_to, a stay or a dash proposed to the Mediator.
#ifndef DECISION_POSITIONING_H
#define DECISION_POSITIONING_H

#include "decision/df_positioning.h"
#include "decision/ps_scheme_lib.h"
#include "runtime/geometry.h"
#include "skills/mediator.h"
#include "skills/scheme.h"

class PositionAction {
 public:
  static constexpr int kMaxSchemes = 8;

  // Fills the run; mode is passed on to the stamina control (1 formation runs, 2
  // offside runs, 0 defence).
  void SetPositioningInfo(const TVector<float>& target, float speed, float buffer, float priority, ActionType type,
                          int mode);
  // Runs the action: the position schemes first, else the command built here.
  void position();
  // Runs the position schemes; true when one of them proposed a command.
  bool RunPS();
  // One scheme's two callbacks; true when it built a command to propose.
  static bool RunScheme(PositionScheme* scheme);
  // Moves the target out of a zone the play mode forbids; false when it cannot be used.
  bool InvalidZoneAdjust(TVector<float>& target);
  // Hands a position scheme over to the schemes of the run, which own it.
  void AddScheme(PositionScheme* scheme);

  TVector<float> Target;
  float Speed = 0.0f;
  float Buffer = 0.0f;
  float Priority = 0.0f;
  ActionType Type = Action_none;
  SchemeManager Schemes;

 private:
  // The body command of a run back onside.
  void BackOnside(Command& command);
  PositionScheme* installed_[kMaxSchemes] = {};
  int num_installed_ = 0;
};

class Positioning : public DF_positioning {
 public:
  Positioning();
  ~Positioning();
  Positioning(const Positioning&) = delete;
  Positioning& operator=(const Positioning&) = delete;

  // The off-ball decision in play on: offence or defence.
  void Position();
  void Offense();
  void OffensiveFormation();
  void DefensiveFormation();
  void Defense();
  // Refine the point of a block and of a formation task.
  void CloseBlock(DF_Arrangement& task);
  void Protect(DF_Arrangement& task);
  // The running speed for a task (metres per cycle).
  float GetDefenseSpeed(const DF_Arrangement& task);
  // The task of cycle t, when one was recorded for it.
  const DF_Arrangement* HistoryTask(int t) const;
  // The fixed point of a role at their corner kick with the ball at `ball_y`, and its
  // speed; false when the ball is within 20 m of the middle (no fixed point). `fresh`:
  // stamina above 3500.
  static bool CornerKickPointOf(int role, float ball_y, bool fresh, TVector<float>& point, float& speed);
  // The wall point of a role against their free kick near the own goal.
  static TVector<float> WallPointOf(int role, bool fresh);

  PositionAction Action;
  DF_Arrangement CurrentArrangement;
  struct HistorySlot {
    DF_Arrangement* task = nullptr;
    int cycle = -1000;
  };
  HistorySlot DefenseHistory[3];

 private:
  // The fixed points of their corner kick and of the wall against their free kick near
  // the goal; true when one was proposed.
  bool CornerKickPoint();
  bool FreeKickWall();
  bool ChooseOffense();
};

#endif
