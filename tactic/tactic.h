// Tactic scripts: short team plans read from the scrambled tactic file.
//
// A tactic has a start condition, a sequence of stages and three end conditions
// (success, failure, else). A stage has an entry condition and a list of actions, each
// addressed to one of four role variables ("pvar 1" to "pvar 4"). The roles are bound to
// player numbers while conditions are evaluated and are then pushed down into every
// condition, point, region and action that comes later, so that one role names the same
// player everywhere in the tactic. Every field player runs the same tactics on its own
// world model and publishes the action that names itself as the manager's current
// action; that one record is what the decisions read.
//
// The text language (one tactic, as the reader takes it):
//   (tactic (name "wing") (pnum 2) (condition (bowner our 0)) (stagenum 1) (priority 1.0)
//     (30 (condition (and (bowner (pvar 1)) (in (pvar 2) (rec (pt 30 -34) (pt 52 -15)))))
//         (do (pvar 1) (pass (pvar 2))) (do (pvar 2) (pos (arc (pt ball) 5 10 90 90))))
//     (succ (condition (bowner (pvar 2)))) (fail (condition (bowner opp 0)))
//     (else (condition (false))))
// Keywords are matched by prefix, numbers skip whatever stands before them, and every
// construct is parsed from a copy of its own parenthesised group.
#ifndef TACTIC_TACTIC_H
#define TACTIC_TACTIC_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "runtime/geometry.h"

// Limits of the tactic file's format (characters, without the terminating NUL).
constexpr std::size_t kTacticTextMax = 24999;   // the whole unscrambled text
constexpr std::size_t kTacticGroupMax = 1023;   // a tactic, stage, condition, list or action group
constexpr std::size_t kTacticPointMax = 99;     // a point group
constexpr std::size_t kTacticNameMax = 19;      // a tactic's name

// The tactic file stores byte i of the text combined by exclusive or with this value.
unsigned char TacticScrambleKey(std::size_t position);
// Scrambles (or, applied again, unscrambles) len bytes that stand at file position
// first_position onwards.
void ScrambleTacticBytes(char* bytes, std::size_t len, std::size_t first_position = 0);

// The number of top-level parenthesised groups of a text: the tactics it holds when
// every one of them reads.
int CountTacticGroups(const char* text);

// ---------------------------------------------------------------------------------
// The role variables every element of a tactic carries: player numbers for
// "pvar 1" to "pvar 4", -1 unbound. Role codes 0-3 index them.
class TacticPlayer {
 public:
  static const int kRoles = 4;
  int pvar[kRoles] = {-1, -1, -1, -1};

  void ResetPvar();
  void CopyPvarFrom(const TacticPlayer& source);
  void GivePvarTo(TacticPlayer& target) const;
  bool IsBound(int code) const { return code >= 0 && code < kRoles && pvar[code] != -1; }
};

// How one coordinate of a point is computed.
enum TacticCoordKind {
  TC_Ori = 0,     // "ori": the value
  TC_Pt = 1,      // "pt": the value
  TC_PtBall = 2,  // "pt ball": the ball's coordinate
  TC_BallX = 3,   // "ball x": x the ball's x + value, y 0
  TC_BallY = 4,   // "ball y": x 0, y the ball's y + value
  TC_Pvar1 = 5,   // "pvar 1" .. "pvar 4": the role's player + value
  TC_Pvar2 = 6,
  TC_Pvar3 = 7,
  TC_Pvar4 = 8,
  TC_None = 9
};

enum TacticGeometryKind { TG_Rect = 0, TG_Triangle = 1, TG_Ringsector = 2, TG_None = 3 };

enum TacticLogic { TL_And = 0, TL_Or = 1, TL_Atom = 2 };

enum TacticAtomKind {
  TA_BownerOur = 0,     // the ball owner is a teammate
  TA_BownerOpp = 1,     // the ball owner is an opponent
  TA_NotBownerOpp = 2,  // the ball owner is a player number and no opponent
  TA_NotBownerOur = 3,  // the ball owner is a player number and no teammate
  TA_NotBownerPvar1 = 4,  // 4-7: the role is bound and not the adjusted ball owner
  TA_InPvar1 = 8,         // 8-11: the role's player in the region, or bind it
  TA_BownerPvar1 = 12,    // 12-15: the role's player owns the ball, or bind it
  TA_PposOur = 16,      // number of teammates in the region within [min, max]
  TA_PposOpp = 17,      // the same for opponents
  TA_Bpos = 18,         // the ball in the region
  TA_False = 19,
  TA_None = 20
};

enum TacticActionKind {
  TAK_PosPoint = 0,
  TAK_PosRegion = 1,
  TAK_DontPos = 2,
  TAK_DribblePoint = 3,
  TAK_DontDribble = 4,
  TAK_DribbleRegion = 5,
  TAK_Pass = 6,
  TAK_DontPass = 7,
  TAK_Hold = 8,
  TAK_DontHold = 9,
  TAK_Mark = 10,
  TAK_Shoot = 11,
  TAK_DontShoot = 12,
  TAK_PassRegion = 13,
  TAK_DontPassRegion = 14,
  TAK_None = 17
};

// ---------------------------------------------------------------------------------
class TacticPoint : public TacticPlayer {
 public:
  TacticCoordKind xkind = TC_None;
  TacticCoordKind ykind = TC_None;
  float xvalue = 0.0f;
  float yvalue = 0.0f;

  // The point's position in the current world.
  TVector<float> GetPoint() const;
  // False when a kind is none or names an unbound role.
  bool IsValid() const;
  void ResetAll();
  void SetPvar(const TacticPlayer& source) { CopyPvarFrom(source); }

  // Reads the next group as a point; true when neither kind is none.
  bool SetPoint(const char*& cursor);
  // Classifies the coordinate keyword at the next word and moves past it.
  static TacticCoordKind GetType(const char*& cursor);
};

// A region: rectangle (two corners), triangle (three corners) or ring sector (centre,
// radii, start direction and width counter-clockwise in degrees).
class TacticGeometry : public TacticPlayer {
 public:
  TacticGeometryKind kind = TG_None;
  TacticPoint point[3];
  float inner_radius = 0.0f;
  float outer_radius = 0.0f;
  float start_dir = 0.0f;
  float width = 0.0f;

  // The region's representative point: the rectangle's middle, the triangle's centroid,
  // the ring sector's best sampled point; (0, 0) for none.
  TVector<float> GetGeometryPoint() const;
  TVector<float> GetRingsectorPoint() const;
  TVector<float> GetRectanglePoint() const;
  TVector<float> GetTrianglePoint() const;
  bool IsValid() const;
  void ResetAll();
  void SetPvar(const TacticPlayer& source);

  bool SetGeometry(const char*& cursor);
};

class TacticCondition : public TacticPlayer {
 public:
  TacticAtomKind atom = TA_None;
  TacticLogic logic = TL_Atom;
  std::vector<TacticCondition> children;  // and/or nodes only
  int number = -1;
  int minimum = -1;
  int maximum = -1;
  TacticGeometry region;

  // Evaluates the node (binding unbound roles of binding atoms on the way).
  bool IsTrue();
  bool IsAtomTrue();
  // The child binds a role when it is an atom of kinds 8-15 whose role is unbound here.
  bool IsNotBoolCondition(const TacticCondition& child) const;
  // The role code an atom of kinds 4-15 tests, else -1.
  int AtomRole() const;
  void ResetAll();
  void SetPvar(const TacticPlayer& source);

  // "(condition (LIST))" or "(LIST)"; false only when no group follows.
  bool SetCondition(const char*& cursor);
  // Parses a group's content: an and/or node of lists or one atom.
  bool SetMyList(const char* text);
};

class BaseTacticAction : public TacticPlayer {
 public:
  bool do_flag = false;  // "do" true, "dont" false
  int actor = 4;         // role code 0-3, 4 none
  TacticActionKind kind = TAK_None;
  int receiver = 4;      // role code 0-3 named after "pass", 4 none
  int mark_number = -1;
  TacticPoint target;     // kinds 0 and 3
  TacticGeometry region;  // kinds 1, 5 and 13

  TVector<float> GetTargetPos() const;
  // The number bound to the receiver's role, or -1.
  int GetPassReceiver() const;
  bool IsValidTargetPos() const;
  void ResetAll();
  void SetPvar(const TacticPlayer& source);

  bool SetAction(const char*& cursor);
};

class TotalAction : public TacticPlayer {
 public:
  int count = 0;
  std::vector<BaseTacticAction> actions;

  void ResetAll();
  void SetPvar(const TacticPlayer& source);
  // Reads actions until one fails; false when none was read.
  bool SetMyActionList(const char*& cursor);
};

class TacticStage : public TacticPlayer {
 public:
  TacticStage();

  int timeout = -1;  // cycles the tactic may stay in this stage
  TacticCondition condition;
  TotalAction actions;
  // The kind-17 action given to players without an action here; shared by copies.
  std::shared_ptr<BaseTacticAction> none_action;

  // Some action's actor role holds the agent's number.
  bool IsExistMyAction() const;
  // The first such action, else the none action.
  BaseTacticAction& GetMyAction();
  // The index of that action in the list, -1 when there is none.
  int MyActionIndex() const;
  // Evaluates the condition; when true takes its bindings and pushes them down.
  bool IsTrue();
  void ResetAll();
  void SetPvar(const TacticPlayer& source);

  bool SetStage(const char*& cursor);
};

class Tactic : public TacticPlayer {
 public:
  Tactic();

  char name[kTacticNameMax + 1] = {};
  int pnum = -1;
  float priority = 0.0f;
  std::vector<TacticStage> stages;
  int current_stage = -1;
  int stage_cycles = 0;
  int stage_count = -1;
  TacticCondition success, failure, otherwise, start;
  bool running = false;
  std::shared_ptr<BaseTacticAction> none_action;

  // The action this tactic gives the player: an action of a stage, or the none action.
  BaseTacticAction& CurrentAction();

  bool CheckStart();
  bool ContinueRun();
  bool IsStageTrueByIndex(int i);
  void SetPvarFromStageIndex(int i);
  bool IsBaseConditionTrue();
  void ResetAll();

  bool SetTactic(const char*& cursor);

 private:
  // Where the current action lives: stage and action index, -1 for the none action.
  int action_stage_ = -1;
  int action_index_ = -1;
};

class tTacticManager {
 public:
  tTacticManager();
  tTacticManager(const tTacticManager&) = delete;
  tTacticManager& operator=(const tTacticManager&) = delete;

  std::vector<Tactic> tactics;
  int count = 0;
  int running_tactic = -1;

  // Reads the tactic file named by the option crazy_file; true when it could be opened.
  bool Init();
  bool Init(const char* path);
  // Parses unscrambled text, appending every tactic up to the first that fails; returns
  // how many were read. Used by Init and by the tools.
  int ReadTactics(const char* text);
  // Once a cycle: continues the running tactic or starts one; true when a tactic gives
  // the player an action.
  bool Run();

  // The action published to the decisions; the none action when no tactic gives one.
  const BaseTacticAction& CurrentAction() const { return *current_action_; }
  BaseTacticAction& NoneAction() { return none_action_; }

  // Writes the tactics read, unscrambled and readable, to "./ShowTacticText.txt", or to
  // an open file; true when every tactic was written.
  bool SaveTactic();
  bool SaveTactic(std::FILE* out);
  static bool SavePoint(const TacticPoint& point, std::FILE* out);
  static bool SaveGeometry(const TacticGeometry& region, std::FILE* out);
  static bool SaveAction(const TotalAction& list, std::FILE* out);
  static bool SaveCondition(const TacticCondition& condition, std::FILE* out);
  static bool SaveStage(const TacticStage& stage, std::FILE* out);

 private:
  BaseTacticAction none_action_;
  BaseTacticAction* current_action_;
};

namespace wm {
extern tTacticManager tacticmanager;
}

#endif
