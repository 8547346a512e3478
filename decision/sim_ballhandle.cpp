#include "decision/sim_ballhandle.h"

#include "decision/agent.h"
#include "worldmodel/worldmodel.h"

namespace {

R_player MakeConsidered(int number, const Player& p, const TVector<float>& rel) {
  R_player r;
  r.Number = number;
  r.RelPos = rel;
  r.Direction = rel.mod() > 0.0f ? rel.Angle() : 0.0f;
  r.Distance = rel.mod();
  r.SpeedMax = p.player_speed_max;
  r.BodyFacing = p.bodyfacing;
  r.FacingGuessed = p.facing_guessed;
  return r;
}

}  // namespace

SimBallHandle::SimBallHandle() {
  Candidates.cleanup();
  SceneLoaded = true;
}

void SimBallHandle::InitialBall(const TVector<float>& pos) {
  RouteCrawler::InitialBall(pos);
  Candidates.cleanup();
}

bool SimBallHandle::AddConsiderPlayer(const R_player& player) { return Candidates.Insert(player); }

void SimBallHandle::FinishAddPlayer() {
  for (const R_player& p : Candidates)
    AddSortedPlayer(p.Number, p.RelPos + BallPos, p.SpeedMax, p.BodyFacing, p.FacingGuessed);
  ResetPline(ConsideredCount);
}

bool SimBallHandle::AssumeTeammatePass(int n) {
  if (n < 1 || n > 11) return false;
  const Player& mate = wm::MyPlayer(n);
  const Situation& s = wm::situation;
  if (s.BallFree ? mate.IT_inf.cycles > 1 : !mate.is_control_ball) return false;
  HolderNumber = n;
  const TVector<float> P = mate.IT_inf.point;
  InitialBall(P);
  const Field& f = wm::FieldInfo;
  for (int i = f.num_players - 1; i >= 0; --i) {
    const int number = f.all_ball[i];
    if (number == n) continue;
    const Player& p = wm::GetPlayer(number);
    AddConsiderPlayer(MakeConsidered(number, p, p.pos - P));
  }
  // The agent too is placed against P, where teammate n gets the ball, like everyone
  // else here, and not against the ball's present position: FinishAddPlayer adds P back
  // to every relative position, so a place taken against the ball would put the agent
  // off by the ball's way to P.
  AddConsiderPlayer(MakeConsidered(Agent::MyNumber, wm::Self, wm::Self.pos - P));
  AddConsiderPlayer(MakeConsidered(n, mate, TVector<float>()));
  FinishAddPlayer();
  return true;
}

void SimBallHandle::SetMayPassMark(int i, bool flag) {
  if (Agent::MyNumber >= 0 && Agent::MyNumber < 12 && i >= 0 && i < 12) MayPass[Agent::MyNumber][i] = flag;
}
