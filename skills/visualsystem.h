// The look control: where the head should look this cycle and how wide.
//
// It does not turn the neck itself. It files weighted look requests (global directions)
// with the Mediator, whose window search picks the direction the neck turns to, and it
// fixes the view width when the situation calls for one (sending a narrow view change
// at once when the ball comes close and the next sight is far). Which requests it files
// follows the cycle's best body proposal: the ball, teammates and opponents worth seeing
// for a pass, opponents to defend against, the far end of the ball's path and a
// suspected offside. Look plans (VisualScheme) run first and may decide alone.
//
// It also keeps count of how many more cycles the ball's estimate can be trusted without
// a new sight (ball_valid_cycles), and the directions the sight due this cycle will show
// anyway ("covered"), which most requests skip.
#ifndef SKILLS_VISUALSYSTEM_H
#define SKILLS_VISUALSYSTEM_H

#include "runtime/geometry.h"
#include "skills/mediator.h"
#include "skills/scheme.h"
#include "skills/shoot.h"
#include "skills/vs_scheme_lib.h"

class Player;

class VisualSystem {
 public:
  VisualSystem() = default;
  ~VisualSystem() = default;
  VisualSystem(const VisualSystem&) = delete;
  VisualSystem& operator=(const VisualSystem&) = delete;

  // End of the per-cycle world update: whether a sight is due this cycle and what it
  // will show.
  void PredictNextSightInf();
  // End of the decision, before the Mediator's arbitration: this cycle's look requests
  // and view width.
  void DoVisualDecision();

  // ---- request helpers -----------------------------------------------------------
  // A request towards a global direction when it lies inside this cycle's view range.
  void Raise(VisualObjType kind, float direction, float weight);
  // A direction with a half width: below 2 degrees one request, else the middle at 0.7
  // and both edges at 0.4 of the weight.
  void Raise(VisualObjType kind, float direction, float half_width, float weight);
  // Requests at four probes across the interval, each by how poorly it is seen.
  void Findforgetobj(VisualObjType kind, float direction, float half_width, float weight);
  // Requests where the player may be: his domain when he has one for this cycle, else
  // around his estimate. Nothing for a player never placed.
  void Raiseplayer(Player& player, float weight);

  // ---- parts of the decision -----------------------------------------------------
  // The direction lies within the part of the view the sight due this cycle shows.
  bool Covered(float direction) const;
  void Updatebvalidt();
  void UpdateMinITcycles();
  // Cycles (at most 10) for which the ball's predicted path stays in directions seen
  // with confidence; sets extend_look and extend_dir at the first poorly seen one.
  int DirValidateball(int n);
  // The ball is at the agent's feet or will be by the next cycle.
  bool BallClose() const;
  void DoViewModeDecision(bool ball_close);
  // Runs the active look plans; true when one of them decides the look alone.
  bool DoSchemes();
  // Looks for a ball whose estimate is too poor; true when it did.
  bool FindBall();
  // A scan of the twelve directions 0, 30, ..., 330 not covered and not seen well.
  void DoSeek(float weight);
  // The same scan starting at `base`, weighting a direction the more the farther it lies
  // from the sixth: by 1 + (steps from the sixth) / 6, up to twice for the opposite one.
  void DoSeek(float weight, float base);
  void AssureBall(float d, float g, float h, float a, float r);
  void AssureOpp(int n, float b, float c, float d);
  void DoControllerLook();
  void DoPassLook(float x);
  void DoDefendLook(float f);
  void DoGoalieLook(float w);
  void DoExtendITLook(float b);
  void DoOffsideLook(float e);

  // ---- weights of players ----------------------------------------------------------
  float GetOffTmtConcern(Player& teammate);
  float LookTeammatePriority(Player& teammate);
  float GetOffOppConcern(Player& opponent);
  float LookOppPriority(Player& opponent);
  static float GetPriority(float a, float b);
  float GetDefOppConcern(Player& opponent);
  float DefLookOppPry(Player& opponent);
  float GetDefTmtConcern(Player& teammate);

  // ---- not used by the cycle ---------------------------------------------------------
  // Requests around the direction from the agent towards (45, 0).
  void GetStrategyRequestAngles();
  // The direction of the ball (kind VO_Ball) or of player `number` when its confidence
  // exceeds its least valid confidence, else 0.
  float GetPromisingAngle(VisualObjType kind, int number);

  SchemeManager schemes;
  int it_player = -1;
  int min_it_cycles = 0;
  float extend_dir = 0.0f;
  bool extend_look = false;
  int ball_valid_cycles = 0;

  // A view fixed on a range of global directions (from, to, degrees): while it is set the
  // look decision looks across that range and requests nothing else. The live decision
  // never fixes it; the replay of a match record sets and clears it from the record's
  // fixed-view lines, so that the replayed neck follows the recorded one.
  struct FixedView {
    bool fixed = false;
    float from = 0.0f;
    float to = 0.0f;
  };
  FixedView fixed_view;
  PrioredCommand best;
  TVector<float> after_pos;
  bool sight_due = false;
  float head_dir = 0.0f;
  float narrow_width = 45.0f;

 private:
  // Positioned within the last cycle and known, or covered and not lost.
  bool FreshOrCovered(const Player& p) const;
  // The twelve-direction scan from base, optionally weighting away from the sixth.
  void Seek(float weight, float base, bool away_from_sixth);
  Shoot shoot;
};

#endif
