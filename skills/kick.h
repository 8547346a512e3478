// Kicking: a wish for the ball to leave at some speed in some direction, turned into
// this cycle's kick command.
//
// One kick adds only a limited velocity to the ball, and the limit depends on where the
// ball lies relative to the body, so the skills plan: smartkick builds the best single
// kick, stopball brings the ball to rest beside the body, turn_ball moves the ball
// around the body, wisekick plans one to three kicks by turning the ball first, and
// oakick plans up to five kicks that keep the ball away from nearby opponents and the
// pitch boundary, with wisekick as its fallback.
//
// Every skill has a filling form (builds the command in the caller's Command and gives
// a result code) and a proposing form (builds a fresh command and proposes it to the
// Mediator). Directions are global, in degrees; speeds in metres per cycle.
#ifndef SKILLS_KICK_H
#define SKILLS_KICK_H

#include <vector>

#include "runtime/geometry.h"
#include "skills/command.h"
#include "worldmodel/player.h"

// Result codes of the planning kicks.
enum KickResult {
  KR_NotKickable = 1,  // no kickable ball, nothing built
  KR_KickAway = 3,     // the ball was too close to the body and is pushed away
  KR_Final = 4,        // the ball leaves as wanted, or as near as one kick gets
  KR_Prepare = 5,      // a preparatory kick, more follow
  KR_OneKickLeft = 6   // this kick prepares, the next one is final
};

// How a kick too strong for one kick is resolved: KK_Fast takes the farther reachable
// point of the wanted line (and wisekick tries the full ball speed in one kick),
// KK_Exact the nearer one (and wisekick tries the wanted speed).
enum KK_Mode { KK_Fast = 0, KK_Exact = 1 };

// The sense of a ball turn, multiplied into the turn angle.
enum TurnDir { TD_Clockwise = -1, TD_CounterClockwise = 1 };

// ---------------------------------------------------------------------------------------
// The planner's search framework: best-first over states of type S with an open list in
// ascending order of score and a growable array of expanded states.
// ---------------------------------------------------------------------------------------

template <class S>
class Astar {
 public:
  struct Node {
    S state;
    float score = 0.0f;
    int parent = -1;  // index of the parent among the expanded states, -1 for the start
    int index = 0;    // own index among the expanded states
  };

  Astar() { expanded.reserve(100); }
  virtual ~Astar() = default;

  virtual void ExtendSel() {}
  virtual void SetInitial(const S& start) {
    open.clear();
    expanded.clear();
    Node n;
    n.state = start;
    n.score = 0.0f;
    n.parent = -1;
    n.index = 0;
    expanded.push_back(n);
    current = 0;
    rounds = 0;
  }
  virtual bool IsTarget() { return false; }

 protected:
  // A new candidate goes before the first open entry with a strictly greater score.
  void InsertOpen(const Node& n) {
    auto it = open.begin();
    while (it != open.end() && !(it->score > n.score)) ++it;
    open.insert(it, n);
  }
  // The front of the open list becomes the current expanded state; false when empty.
  bool PopOpen() {
    if (open.empty()) return false;
    Node n = open.front();
    open.erase(open.begin());
    n.index = static_cast<int>(expanded.size());
    expanded.push_back(n);
    current = n.index;
    return true;
  }

  std::vector<Node> open;      // ascending score
  std::vector<Node> expanded;  // index 0 is the start
  int current = 0;             // index of the current state among the expanded ones
  int rounds = 0;
  int max_rounds = 10;
};

// A search state of the planner: the ball kicked from virtual position `from` (-1 for
// the start) to virtual position `to`.
struct kstate {
  int from = -1;
  int to = 0;
  int kicks = 0;  // kicks made so far
  int next = 0;   // the next successor of `to` still to try
};

// One of the 120 virtual ball positions around the agent (5 rings of 24 sectors), in the
// frame whose x axis is the wanted kick direction, with its row of the value table.
struct VirtualPos {
  static const int kCount = 120;
  TVector<float> pos;  // relative to the agent
  int ring = 0;
  int sector = 0;
  bool enabled = true;
  float value[kCount] = {};  // value of kicking to succ[k], descending
  int succ[kCount + 1] = {};  // successors in descending value order, then -1
};

// The obstacle-avoiding planner over one value table.
class MyOA : public Astar<kstate> {
 public:
  static const int kRings = 5;
  static const int kSectors = 24;
  static const int kMaxKicks = 5;

  MyOA();

  // Builds the virtual positions from the server's current sizes and reads one table
  // file. An empty path or a file that cannot be opened leaves every value 0 with the
  // successors in index order, in silence; a file that holds too few numbers or
  // something other than a number is reported on the console and also gives 0.
  void Initvpos(const char* path);

  // The start of a search: ball relative position, ball velocity, agent velocity and
  // body direction (all global), the wanted speed and direction.
  void SetInitState(const TVector<float>& ball_rel, const TVector<float>& ball_vel,
                    const TVector<float>& my_vel, float body, float speed, float direction);

  void ExtendSel() override;
  bool IsTarget() override;

  // One search of at most max_rounds rounds from the start; true when a plan was found.
  bool Search();
  // After a successful search: the first virtual position of the plan, the kicks the
  // found state needs and the round it was found in.
  int FirstPos() const;
  int FoundKicks() const { return expanded[current].state.kicks; }
  int Rounds() const { return rounds; }
  bool StartIsTarget();

  void Enableall();
  int Getneedkicks() const { return expanded[current].state.kicks; }

  const VirtualPos& Vpos(int i) const { return vpos[i]; }
  VirtualPos& Vpos(int i) { return vpos[i]; }
  float Value(int from, int to) const { return table[from][to]; }
  float Leading(int i) const { return leading[i]; }
  const TVector<float>& StartBallPos() const { return start_ball; }
  const TVector<float>& StartBallVel() const { return start_vel; }
  const TVector<float>& AgentVel(int k) const { return agent_vel[k]; }
  // The virtual position nearest a relative position in the kick frame.
  int NearestVpos(const TVector<float>& rel) const;

  // Reachability of one kick (kick frame).
  bool Canreachvel(const TVector<float>& pos, const TVector<float>& vel,
                   const TVector<float>& wanted) const;
  bool Canreachpos(const TVector<float>& pos, const TVector<float>& vel,
                   const TVector<float>& q) const;

 private:
  void BuildPositions();
  bool ReadTable(const char* path);
  void SortSuccessors();
  // The ball's relative position and velocity of an expanded or open node.
  void GetNode_PosVel(const Node& n, TVector<float>& pos, TVector<float>& vel) const;
  float Score(const kstate& s) const;
  // Adds at most one new candidate from expanded state i.
  void Extend(int i);

  VirtualPos vpos[VirtualPos::kCount];
  float table[VirtualPos::kCount][VirtualPos::kCount] = {};  // in index order
  float leading[2] = {};
  TVector<float> start_ball, start_vel;
  TVector<float> agent_vel[kMaxKicks];
  float body_dir = 0.0f;  // in the kick frame
  TVector<float> target_vel;
  int max_kicks = kMaxKicks;
  float kick_cost = -0.09f;
  float ring_base = 0.385f, ring_step = 0.14f;  // ring i at base + (i + 0.5) step
};

class Kick {
 public:
  static const int kPlanners = 4;
  static const int kMaxObstacles = 3;

  // A single kick at least this fast stands as the final kick of `wisekick`.
  static constexpr float kOneKickStands = 1.9f;

  Kick();

  // The fastest ball along a direction that one kick sends from the ball's present state
  // (its velocity, and the kick rate where it lies), within the ball's largest acceleration
  // and ball_speed_max; 0 when no kick sends it that way. Without a kickable ball: what
  // one kick gives from rest.
  float OneKickReach(float direction) const;
  // One kick towards a ball velocity; gives the ball speed that results (0, nothing
  // built, without a kickable ball).
  float smartkick(float speed, float direction, Command& command, KK_Mode mode);
  float smartkick(float speed, float direction, KK_Mode mode);
  // Brings the ball to rest beside the body.
  bool stopball(Command& command);
  bool stopball();
  // Moves the ball around the body by `angle` degrees towards a radius.
  int turn_ball(TurnDir dir, float angle, Command& command, float radius, KK_Mode mode);
  int turn_ball(float angle, Command& command, float radius, KK_Mode mode);
  int turn_ball(float angle, float radius, KK_Mode mode);
  int turn_ball(TurnDir dir, float angle, float radius, KK_Mode mode);
  // One to three kicks.
  int wisekick(float speed, float direction, Command& command, KK_Mode mode);
  int wisekick(float speed, float direction, KK_Mode mode);
  // Up to five kicks that avoid nearby opponents and the boundary.
  int oakick(float speed, float direction, Command& command, KK_Mode mode);
  int oakick(float speed, float direction, KK_Mode mode);

  // A velocity wished relative to the moving agent, made global.
  void CorrectForMyVel(float& speed, float& direction) const;
  // The ball moved from rel by that speed and direction ends outside the safety circle.
  bool CanKickOut(const TVector<float>& rel, float speed, float direction) const;
  float getmaxincangle(float angle) const;
  float getspeedinc(float angle, float turn) const;

  // Obstacles of this cycle, and the positions they rule out.
  void SetOainf();
  void Oa_limitpos(float direction);
  void Enableall();
  // The planner that serves a wanted speed and direction (0 = table A .. 3 = D).
  int ChoosePlanner(float speed, float direction) const;

  MyOA& Planner(int i) { return planners[i]; }
  int ObstacleCount() const { return obstacle_count; }
  const TVector<float>& ObstaclePos(int i) const { return obstacle_pos[i]; }
  float ObstacleRadius(int i) const { return obstacle_radius[i]; }
  bool BoundaryLimited() const { return boundary_limited; }
  bool AllEnabled() const { return all_enabled; }
  // Forgets the obstacle stamp, so that the next oakick refreshes them.
  void ResetObstacles() { oa_cycle = -1000; }
  void TimeShift() { --oa_cycle; }

 private:
  static const float kMaxTurnAngle[19];

  MyOA planners[kPlanners];
  int oa_cycle = -1000;
  bool all_enabled = false;
  float top = 0, bottom = 0, right = 0, left = 0;  // boundary distances from the agent
  bool boundary_limited = false;
  TVector<float> obstacle_pos[kMaxObstacles];
  float obstacle_radius[kMaxObstacles] = {};
  int obstacle_count = 0;
};

#endif
