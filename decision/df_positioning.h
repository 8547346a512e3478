// The defensive assignment: which defender takes which task.
//
// A task (DF_Arrangement) pairs one defender with one opponent to mark or block, or with
// the defender's own formation place. Every player of the team solves the same small
// problem from its own world model: DF_positioning builds the candidate tasks of the
// agent and of every teammate who is neither the goalkeeper nor a forward, scores each
// with a small network, and searches the combination of tasks, one per defender and no
// opponent taken twice, whose summed priority is highest. The agent then carries out its
// own task of that combination.
//
// The points of the tasks (where to stand to mark, block, press or keep formation) are
// member functions of DF_Arrangement too; they read the world model and, for the
// defender who is the agent itself, its body direction and speed.
#ifndef DECISION_DF_POSITIONING_H
#define DECISION_DF_POSITIONING_H

#include "runtime/bpn.h"
#include "runtime/geometry.h"

enum DF_Type { DF_Mark = 0, DF_Block = 1, DF_Formation = 2, DF_Press = 3 };

class DF_Arrangement {
 public:
  static constexpr int kFormationTask = -11;  // the defendee of a formation task

  // An empty task of nobody (defender and defendee -1, not valid).
  DF_Arrangement();
  // Builds and fully evaluates a candidate: kind, point, threat, priority and valid.
  DF_Arrangement(int defender, int defendee);

  bool operator<(const DF_Arrangement& o) const { return priority < o.priority; }
  bool operator>(const DF_Arrangement& o) const { return priority > o.priority; }
  bool operator<=(const DF_Arrangement& o) const { return priority <= o.priority; }
  bool operator>=(const DF_Arrangement& o) const { return priority >= o.priority; }
  bool operator==(const DF_Arrangement& o) const { return priority == o.priority; }
  // The two tasks cannot both be chosen: the same defender, or the same opponent while
  // this one is not a formation task.
  bool IsMutex(const DF_Arrangement& o) const;
  // The press priority of a press task when asked for, else the priority.
  float QueryPriority(bool press) const;
  // Turns the task into a press of its defendee at the press point.
  void Arrange_DF_Press_for();

  // ---- the task points ----------------------------------------------------------------
  // Where defender n stands to mark opponent k, with B the ball's next control point;
  // false when the numbers are not a teammate and an opponent.
  static bool getmarkposition(int n, int k, const TVector<float>& B, TVector<float>& point);
  // Where defender n blocks the path of opponent k; false when no point was found (the
  // point is still set).
  static bool getblockposition(int n, int k, TVector<float>& point);
  static bool getblockpoint(int n, int k, const TVector<float>& p, const TVector<float>& D, float c, float f,
                            float g, const TVector<float>& v, TVector<float>& point);
  // The nearest point of the path J -> T that a defender at D reaches in time, with head
  // start r and speed ratio w; with no such point the midpoint of J and T and false.
  static bool getsubpoint(const TVector<float>& T, const TVector<float>& J, const TVector<float>& D, float w,
                          float r, TVector<float>& point);
  // Defender n's formation point P adjusted to the ball and the agent's role; k is the
  // task's opponent (none for a formation task).
  static TVector<float> adjusted_defensivepoint(TVector<float> P, int n, int k = kFormationTask);
  // The formation task's point of defender n: his defensive formation point for the
  // ball's next control point, adjusted.
  static TVector<float> DefensivePointOf(int n);
  // The close cover of opponent k near a back n.
  static TVector<float> satellite_defend(TVector<float> P, int n, int k);
  // Where defender n presses opponent k: the ball's next control point when k is already
  // blocked, else a block margin in front of k on his way to the own goal, as the line
  // from n through k shows it.
  static bool getpressposition(int n, int k, TVector<float>& point);
  // Moves a point of the agent's own task onto its body line when the point lies within
  // 25 degrees of it, so that the agent gets there without turning.
  static void OntoMyBodyLine(TVector<float>& point);

  TVector<float> area;
  TVector<float> home;
  float press_priority = 0.0f;
  float block_priority = 0.0f;
  float mark_priority = 0.0f;
  float formation_priority = 0.0f;
  int dftype = DF_Formation;
  bool valid = false;
  int defendee = -1;
  int defender = -1;
  TVector<float> dfpoint;
  float deviation = 0.0f;
  float pos_dist = 0.0f;
  float threat = 0.0f;
  float priority = 0.0f;

 private:
  void Evaluate();
  float MarkPriority();
  float BlockPriority();
  float FormationPriority();
  float PressPriority();
};

class DF_positioning {
 public:
  static constexpr int kPool = 100;
  static constexpr int kConflicts = 22;

  // Builds the candidates of this cycle and searches; true when a combination was found.
  bool MakeDefenseDecision();
  // The chosen task of the agent; when the combination holds none, the first candidate
  // of the order, marked not valid.
  DF_Arrangement& GetAssignment();
  // The mark network's score for the look decision.
  float Getmarkpriority(float threat, float deviation, float distance);

  void ResetBuffer();
  // Offers a candidate: it enters the pool when valid and of priority 0.4 or more, or a
  // block; refused when the pool is full.
  bool AddDF_Arrangement(const DF_Arrangement& a);
  void SortArrangements();
  bool Do_arranging();
  void Searchfor_Scheme(float acc);
  DF_Arrangement& Arrangement(int i) { return pool[order[((i % kPool) + kPool) % kPool]]; }
  void ResetPressPriority();
  // The diagnostic dump of the candidates, written between cycles 630 and 650.
  void printout_defenseactions();

  int Count() const { return num; }
  int TargetSize() const { return target_size; }
  float BestSum() const { return best_sum; }
  int Best(int i) const { return best[i]; }

  // The four priority networks, loaded at start-up.
  static BPN marknet;
  static BPN blocknet;
  static BPN formationnet;
  static BPN pressnet;

 protected:
  DF_Arrangement pool[kPool];
  int order[kPool] = {};
  int num = 0;
  int path[kPool] = {};
  int depth = 0;
  int conflicts[kPool][kConflicts] = {};
  int num_conflicts[kPool] = {};
  int target_size = 0;
  float best_sum = 0.0f;
  int best[kPool] = {};
  int num_blocks = 0;

 private:
  float PathPriority(int i) const;
};

#endif
