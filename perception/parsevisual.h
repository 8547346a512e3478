// See and fullstate parsing, and the per-sight records the world model reads.
//
// VisualInfoProcess keeps the records of the last few sights (landmarks, lines and the
// players seen without number, in rings indexed by the sight cycle); ParseVisualV7 holds
// the see grammar and ParseVisualV8 the protocol-8 object data (pointing direction and
// tackle mark). Sensory derives from ParseVisualV8.
#ifndef PERCEPTION_PARSEVISUAL_H
#define PERCEPTION_PARSEVISUAL_H

#include "runtime/geometry.h"
#include "runtime/utils.h"

class Player;

// The landmarks, in the order the pitch builds its landmark objects.
enum MarkerType {
  Goal_L, Goal_R, Flag_C, Flag_CT, Flag_CB, Flag_LT, Flag_LB, Flag_RT, Flag_RB,
  Flag_PLT, Flag_PLC, Flag_PLB, Flag_PRT, Flag_PRC, Flag_PRB,
  Flag_GLT, Flag_GLB, Flag_GRT, Flag_GRB,
  Flag_TL50, Flag_TL40, Flag_TL30, Flag_TL20, Flag_TL10, Flag_T0,
  Flag_TR10, Flag_TR20, Flag_TR30, Flag_TR40, Flag_TR50,
  Flag_BL50, Flag_BL40, Flag_BL30, Flag_BL20, Flag_BL10, Flag_B0,
  Flag_BR10, Flag_BR20, Flag_BR30, Flag_BR40, Flag_BR50,
  Flag_LT30, Flag_LT20, Flag_LT10, Flag_L0, Flag_LB10, Flag_LB20, Flag_LB30,
  Flag_RT30, Flag_RT20, Flag_RT10, Flag_R0, Flag_RB10, Flag_RB20, Flag_RB30,
  No_Marker
};
const int NUM_MARKERS = 56;  // including No_Marker
extern const char* const FlagNameString[NUM_MARKERS];

// The field lines; SL_None means no line.
enum SideLine { SL_Left = 0, SL_Right = 1, SL_Top = 2, SL_Bottom = 3, SL_None = 4 };

enum VIEWWIDTH { VW_Narrow = 0, VW_Normal = 1, VW_Wide = 2 };
enum VIEWQUALITY { VQ_High = 0, VQ_Low = 1 };

// Kinds of the object being parsed.
enum SeenObjKind { SO_Line = 0, SO_Ball = 1, SO_Marker = 2, SO_UnnamedMarker = 3, SO_Player = 4 };

// The printed distances of the protocol-7 quantisation and a true distance for each.
const int SBP_DIST_COUNT = 60;
extern const float SBP_DistX[SBP_DIST_COUNT];
extern const float SBP_DistY[SBP_DIST_COUNT];

// A player seen without uniform number.
struct VisualUnkPlayer {
  float dist = 0.0f;
  float dir = 0.0f;
  float spare1 = 0.0f;
  float spare2 = 0.0f;
  int spare3 = -1000;
  int time = -1000;
  bool assigned = false;
  bool hasarm = false;
  bool tackle = false;
  float pointdir = -500.0f;
  TVector<float> gpos;

  // The global position from the agent's position and head facing at the sight.
  void update();
};

const int MAX_UNK_PER_SIGHT = 11;
const int MAX_MARKERS_PER_SIGHT = NUM_MARKERS;
const int MAX_LINES_PER_SIGHT = 5;

// The unnumbered players of one side in one sight.
struct UnkPlayerSight {
  VisualUnkPlayer players[MAX_UNK_PER_SIGHT];
  int count = 0;
};

class VisualInfoProcess {
 public:
  VisualInfoProcess();
  virtual ~VisualInfoProcess() = default;

  void Parse_Fullstate(int T, const char* text);
  void UpdateUnkPlayers(int T);
  MarkerType ClosestFlag() const;
  MarkerType ClosestGoal() const;
  void IdentifyMyGoalie(int n, bool goalie);
  void IdentifyTheirGoalie(int n, bool goalie);
  void TimeShift();
  int SightInterval(int width, int quality) const;
  int MySightInterval() const;

  // Sighting writers: put one polar sighting of the sight of cycle T on its object.
  void SeeMarker(MarkerType marker, float dist, float dir, int T);
  void SeeLine(SideLine line, float dir, int T);
  void SeeLine(SideLine line, float dist, float dir, int T);
  void SeeBall(float dir, int T);
  void SeeBall(float dist, float dir, int T);
  void SeeBall(float dist, float dir, float distchg, float dirchg, int T);
  // A numbered player: direction only; distance and direction; or distance, direction,
  // their changes and the body and head directions (left out when not given). Each form
  // also records the pointing arm and the tackle.
  void SeePlayer(Player& player, float dir, float pointdir, bool tackle, int T);
  void SeePlayer(Player& player, float dist, float dir, float pointdir, bool tackle, int T);
  void SeePlayer(Player& player, float dist, float dir, float distchg, float dirchg,
                 float bodyfacing, float headfacing, float pointdir, bool tackle, int T);

  // Readers of the per-sight records. A cycle whose slot holds another sight reads
  // as empty.
  bool HasSight(int T) const;
  int MarkerCountOf(int T) const;
  MarkerType MarkerOf(int T, int i) const;
  int LineCountOf(int T) const;
  SideLine LineOf(int T, int i) const;
  MarkerType ClosestMarkerOf(int T) const;
  const UnkPlayerSight* UnkMineOf(int T) const;
  const UnkPlayerSight* UnkTheirsOf(int T) const;
  const UnkPlayerSight* UnkTeamlessOf(int T) const;
  UnkPlayerSight* UnkMineOf(int T);
  UnkPlayerSight* UnkTheirsOf(int T);
  UnkPlayerSight* UnkTeamlessOf(int T);

  TimedDataArray<MarkerType, 8> ClosestMarkerRing;
  TimedDataArray<UnkPlayerSight, 3> UnkMine;
  TimedDataArray<UnkPlayerSight, 3> UnkTheirs;
  TimedDataArray<UnkPlayerSight, 3> UnkTeamless;
  int LastProcessedSight = -1;
  TimedDataArray<bool, 3> SightFlags;
  int ProcessedSights[3] = {-1, -1, -1};
  int NumProcessedSights = 0;

  int ViewQuality = VQ_High;
  int ViewWidth = VW_Normal;
  int PrevViewWidth = VW_Normal;
  int RequestedWidth = VW_Normal;
  // The server applies a view change at once, before the next sense_body reports it:
  // the quality last sent is accepted in sights until then.
  int RequestedQuality = VQ_High;
  bool ViewChangePending = false;

  MarkerType MarkerList[8][MAX_MARKERS_PER_SIGHT];
  TimedDataArray<int, 8> MarkerCount;
  SideLine LineList[8][MAX_LINES_PER_SIGHT];
  TimedDataArray<int, 8> LineCount;

  MarkerType MyGoal = Goal_L;
  MarkerType TheirGoal = Goal_R;
  MarkerType PrevClosestMarker = No_Marker;

 protected:
  static int slot8(int T) { return ((T % 8) + 8) % 8; }

  // Parse state of the object being read. Absent numbers read -500.
  const char* cursor = nullptr;
  int sighttime = -1;
  float dist = -500.0f;
  float dir = -500.0f;
  float dirchg = -500.0f;
  float distchg = -500.0f;
  int objkind = SO_Marker;
  char side = 0;
  bool goalie = false;
  int unum = 0;
  float bodyfacing = -500.0f;
  float headfacing = -500.0f;
  MarkerType marker = No_Marker;
  SideLine line = SL_None;
  int quality = 0;  // 1 when only a direction was given
  MarkerType closestmarker = No_Marker;
  float closestdist = 0.0f;
  bool markerseen = false;
  float pointdir = -500.0f;
  bool tackle = false;
  bool objbroken = false;  // the object's text ended or was malformed: stop after it
};

// Whether every number of a see (the text after its cycle) lies within what the server
// sends; false, with a console line, when one does not: the whole see is then skipped.
bool SightInRange(const char* text);

class ParseVisualV7 : public VisualInfoProcess {
 public:
  virtual void Parse_Sight(int T, const char* text);
  virtual void ParseName();
  virtual void ParseData();
  virtual void ParsePlayerName();
  virtual void ParseFlagName();
  virtual void OBJisLine();
  virtual void OBJisBall();
  virtual void OBJisMarker();
  virtual void OBJisPlayer();

 protected:
  bool ObjectEnds() const;
  bool AtTackleMark() const;
  bool ReadNumber(float& value);
  void AppendUnk(UnkPlayerSight* list, bool hasarm);
  // My own side letter and the opponents'.
  virtual char OwnSide() const;
  virtual char OppSide() const;
};

class ParseVisualV8 : public ParseVisualV7 {
 public:
  void ParseData() override;
  void OBJisPlayer() override;
};

#endif
