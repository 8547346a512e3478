// The pass search: pass directions ("routes") explored from the ball, and the pass
// candidates drawn from them.
//
// RouteCrawler works along one direction at a time. From the players it considers it
// finds who is first at each stretch of the ray from the ball (the space sections:
// every player counts as equally fast, so the stretches are cut at the players'
// bisectors) and, from those, which ranges of initial ball speed bring the ball to a
// teammate before any opponent can take it (the speed sections, from the going-through
// speed of GT_speed_utils).
//
// PassDepot turns the teammates' speed sections into pass candidates (PassInfo): it
// draws ball speeds and, for forward routes, receive points along the ray, asks the
// interception estimate where the receiver gets the ball, rates each candidate's
// security from the neighbouring routes and its margins, and keeps it in a pool of the
// cycle. The pass module derives from PassDepot and examines the candidates.
//
// All geometry is relative to the ball: positions are taken minus the ball position,
// and the ball holder (always the first considered player) stands on the ball.
//
// Storage is fixed: routes live in two preallocated queues (one per cycle parity, so
// that the previous cycle's routes stay readable), the control list is index-linked,
// bisector lines are cached per pair for the current set of considered players, and
// candidates go into a fixed pool. Nothing allocates after construction.
#ifndef DECISION_ROUTECRAWLER_H
#define DECISION_ROUTECRAWLER_H

#include <iosfwd>

#include "runtime/geometry.h"
#include "runtime/utils.h"
#include "runtime/weightedring.h"
#include "skills/command.h"
#include "skills/goingthroughspeed.h"

class Player;

// One player as the pass search sees him.
struct R_player {
  int Number = 0;          // uniform number in the world model's numbering
  TVector<float> RelPos;   // position minus the ball position
  float Direction = 0.0f;  // of RelPos, degrees
  float Distance = 0.0f;   // of RelPos, metres
  float SpeedMax = 0.0f;   // the top running speed of the player's type
  float BodyFacing = 0.0f;  // degrees
  bool FacingGuessed = true;  // the body direction is only a guess
};

// A stretch of the ray on which one player is first: from the previous section's end
// to End (metres from the ball).
struct SpaceSection {
  int PlayerIndex = 0;  // index among the considered players
  float End = 0.0f;
};

// A range of initial ball speeds along a route. For an opponent's section only
// Teammate, Number, SpaceIndex, CeilingSpeed and Distance are set, the rest are 0.
struct SpeedSection {
  bool Teammate = false;  // a teammate (the holder included) receives in this section
  int Number = 0;
  int SpaceIndex = 0;       // the player's space section
  float SpotSpeed = 0.0f;   // the ball reaches the end of the stretch with the teammate
  float Cycles = 0.0f;      // the teammate's cycles to that point
  float FloorSpeed = 0.0f;  // the least speed beating every opponent before the teammate
  float CeilingSpeed = 0.0f;  // upper speed; for an opponent the speed that beats him
  float Distance = 0.0f;    // the point along the ray that set CeilingSpeed
};

// One explored pass direction.
class PassRoute {
 public:
  static constexpr int kMaxSpeedSections = 44;
  static constexpr int kMaxSpaceSections = 45;
  static constexpr int kMaxPassInfos = 40;

  virtual ~PassRoute() = default;

  // The angle; no sections, no candidates, not derived yet.
  void Reset(float angle);
  // Lists a candidate of this route (pool index); ignored once 40 are listed.
  void AddPassInfo(int index);

  float Angle = 0.0f;  // degrees, in [-180, 180)
  int SpeedSectionCount = 0;
  SpeedSection SpeedSections[kMaxSpeedSections];
  int SpaceSectionCount = 0;
  SpaceSection SpaceSections[kMaxSpaceSections];  // outward from the ball
  int PassInfoCount = 0;
  int PassInfoIndex[kMaxPassInfos] = {};
  bool InfosDone = false;  // the candidates have been derived
  int QueueIndex = -1;     // the route's node in its queue
};

// One pass candidate. Security, Aggressiveness, NextValue, Recommend, ForwardFactor and
// Priority are filled by the pass module when it examines the candidate.
struct PassInfo {
  float Security = 0.0f;
  float Aggressiveness = 0.0f;
  float NextValue = 0.0f;
  float Recommend = 1.0f;
  float Reserved0 = 0.0f;
  float Priority = 0.0f;  // -1 when rejected early
  float ForwardFactor = 0.0f;
  bool Considered = false;  // examined by the pass module this cycle
  float Speed = 0.0f;       // initial ball speed
  float Direction = 0.0f;   // degrees, the route's angle
  int Receiver = 0;
  TVector<float> ReceivePoint;
  float ReceiveCycles = 0.0f;
  float Reserved[3] = {0.0f, 0.0f, 0.0f};
  float RouteSecurity = 0.0f;  // from the neighbouring routes and the margins
  float MinSpeed = 0.0f;       // the speed range of the section Speed was drawn from
  float MaxSpeed = 0.0f;
};

class RouteCrawler : public GT_speed_utils {
 public:
  static constexpr int kMaxPlayers = 44;
  static constexpr int kMaxRoutes = 60;
  static constexpr int kNumberSlots = 66;  // PlayerIndex covers numbers 1 to 65
  static constexpr int kPlinePairs = kMaxPlayers * (kMaxPlayers - 1) / 2;  // 946
  static constexpr float kNoEnd = 125.1f;  // a stretch without end within the pitch

  // Routes ordered by angle, the largest first.
  struct LargerAngle {
    bool operator()(const PassRoute& a, const PassRoute& b) const { return a.Angle > b.Angle; }
  };
  using RouteQueue = Ordered_Soft_Queue<PassRoute, kMaxRoutes, LargerAngle>;
  using ControlList = DoubleLinked_Soft_List<float, kMaxPlayers>;

  RouteCrawler();
  virtual ~RouteCrawler();
  RouteCrawler(const RouteCrawler&) = delete;
  RouteCrawler& operator=(const RouteCrawler&) = delete;

  // The ball position, clamped 0.1 m inside the pitch; forgets the considered players.
  virtual void InitialBall(const TVector<float>& pos);
  // Derives the candidates of a route; nothing here (PassDepot does it).
  virtual void CalPassInfos(PassRoute& route);

  // Starts the cycle: the queue of the cycle's parity, emptied; no forbidden directions.
  void ResetCycle(int cycle);
  // The ball, the agent as holder, then the players by distance to the ball.
  void SetConsideredPlayers();
  // Adds a considered player (at most 44; only numbers 1 to 65 are indexed). The first
  // one added is the ball holder.
  void AddSortedPlayer(int number, const TVector<float>& pos, float speed_max, float body_facing,
                       bool facing_guessed);
  void AddSortedPlayer(int number, const Player& player);

  // Explores around the direction of a considered player: false when he is not one.
  bool ConsiderPlayer(int number);
  // d, d ± 10, d ± 20, d ± 30 with gap 5 and d ± 60 with gap 15 around the direction d
  // of the considered player at the index.
  void ConsiderExplore(int index);
  // Explores one direction unless it is forbidden, lies less than `gap` degrees from a
  // route of the cycle, or the cycle's queue is full.
  bool ConsiderExplore(float direction, float gap);
  void ConsiderExplore(const float* directions, int count, float gap);

  // Adds a route of the angle to the cycle's queue: its node index (-1 when full).
  int AddRoute(float angle);
  void Explore(PassRoute& route, PassRoute* reference);
  void Initctrl_list(PassRoute& route, PassRoute* reference);
  bool AddtoCtrlList(int index, int& cursor);
  // The bisector of two considered players (the holder on the ball).
  const Line& Pline(int i, int j);
  void GetGT_speedinfo(PassRoute& route);
  // The nearest routes at least `near` degrees away on the smaller-angle (smaller) and
  // larger-angle (larger) sides, each null unless it lies within `far`.
  void GetRefNeighbour(const PassRoute& route, PassRoute*& smaller, PassRoute*& larger, float near,
                       float far);

  // Rules out the directions [from, to] for this cycle.
  void ForbidSection(float from, float to);
  bool IsForbidden(float direction) const;

  // Invalidates the cached bisectors of the first count players.
  void ResetPline(int count);
  void ResetConsiderPlayers();
  // The stretch [lo, hi] of the ray that player a reaches before player c when their
  // top speeds differ; false when the ray misses the circle of equal times.
  bool getpoint(const Ray& ray, int a, int c, float& lo, float& hi) const;

  // ---- reading the search --------------------------------------------------------
  RouteQueue& Routes() { return *CurrentRoutes; }
  const RouteQueue& Routes() const { return *CurrentRoutes; }
  // The considered player's position in the ball's frame (the holder at 0).
  TVector<float> PlayerPos(int index) const;
  // The index of a considered player's number, -1 when he is not considered.
  int IndexOf(int number) const;
  // The end of a route's space section k (0 before the first).
  static float SectionEnd(const PassRoute& route, int k);

  Ray PassRay;
  ControlList CtrlList;
  WeightedRing ForbiddenRing;
  bool ForbidActive = false;
  TVector<float> BallPos;
  R_player Considered[kMaxPlayers];
  int ConsideredCount = 0;
  int PlayerIndex[kNumberSlots];
  RouteQueue* RouteQueues[2] = {nullptr, nullptr};
  int QueueCycle[2] = {-1000, -1000};
  RouteQueue* CurrentRoutes = nullptr;
  PassRoute* RecentRoutes[kMaxRoutes] = {};
  int RecentRouteCount = 0;
  int HolderNumber = 0;

 protected:
  // Where the bisector of c and a crosses the ray (c before a).
  float Bound(int c, int a);

 private:
  struct CachedLine {
    Line line;
    int stamp = -1;
  };
  CachedLine PlineCache[kPlinePairs + 1];
  // Changes whenever the considered players change: the cached bisectors of another
  // stamp are stale.
  int PlayerStamp = 0;
};

class PassDepot : public RouteCrawler {
 public:
  static constexpr int kPoolSize = 500;

  PassDepot();

  void CalPassInfos(PassRoute& route) override;

  // RouteCrawler::ResetCycle, and an empty pool.
  void ResetCycle(int cycle);
  void SetSituation_Default();
  // Explores every considered teammate and derives the candidates of every new route.
  void GeneratePassInfo_Default();
  // Derives the candidates of the routes explored since the last derivation.
  void CalcRecentPassInfos();

  // The teammate share of the speed window [v - w, v + w] of a route.
  float GetSecurity(const PassRoute& route, float speed, float halfwidth) const;
  // Where and when the receiver gets the ball: false when off the pitch or unreachable.
  bool GetITInfo(PassInfo& info);
  // Stores a candidate in the pool: its index, -1 when the pool is full.
  int AddPassInfo(const PassInfo& info);

  // The pass kick (kick mode 1, KK_Exact): the kick result, 4 when the ball leaves now.
  int pass(const PassInfo& info, Command& command);
  // The same, proposed to the Mediator as a pass.
  int pass(const PassInfo& info);

  // The route dump of the world dump.
  void LogPassRoute(std::ostream& out) const;
  void LogPass(float) {}
  void LogRoute(PassRoute&) {}
  // 0 when the absolute angle is below 45, 1 above 135, otherwise 2.
  static int GetPolarity(const TVector<float>& pos, float angle);
  // Reads a scene file and considers its players; false when it cannot be read.
  bool LoadScheme(const char* path);
  void DeBugFunc();

  bool SceneLoaded = false;
  PassInfo Pool[kPoolSize];
  int PoolCount = 0;
  int RecentPassInfos[kPoolSize] = {};
  int RecentPassInfoCount = 0;
  int SceneCycle = 0;  // the cycle a scene file gave

 private:
  void RecentRoutesInfos();
  // Explores the ±10 degree neighbours when missing and finds the neighbours again.
  void EnsureNeighbours(PassRoute& route, PassRoute*& smaller, PassRoute*& larger);
};

#endif
