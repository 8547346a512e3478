// Ball handling seen for a teammate: the pass search as if teammate n held the ball,
// the considered players placed relative to where he gets it and the pass depot
// working on those positions alone.
#ifndef DECISION_SIM_BALLHANDLE_H
#define DECISION_SIM_BALLHANDLE_H

#include "decision/ballhandle.h"
#include "runtime/utils.h"

class SimBallHandle : public BallHandle {
 public:
  static constexpr int kCandidates = 30;

  struct NearerFirst {
    bool operator()(const R_player& a, const R_player& b) const { return a.Distance < b.Distance; }
  };

  SimBallHandle();

  void InitialBall(const TVector<float>& pos) override;
  // Queued by distance; beyond the 30th the player is not taken.
  bool AddConsiderPlayer(const R_player& player);
  // The queued players become the considered players, in queue order.
  void FinishAddPlayer();
  // The scene of teammate n holding the ball; false, with nothing changed, when n is
  // no teammate number or cannot have the ball.
  bool AssumeTeammatePass(int n);
  void SetMayPassMark(int i, bool flag);

  Ordered_Soft_Queue<R_player, kCandidates, NearerFirst> Candidates;
  bool MayPass[12][12] = {};
};

#endif
