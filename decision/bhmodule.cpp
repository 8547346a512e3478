/*
 * Scores the ball holder's passes, dribbles and shots, and keeps the best of each in its module's
 * own fields. ResetAround must come first in a cycle, since it clears the previous winner; Execute
 * then runs the default search, or for passes the mode named in the control block. A pass
 * candidate goes through Characterize, NNResolution and PostAdjust in that order, each building on
 * the fields the one before has filled. Dribbles and shots are scored by a single function and
 * have to beat 0 to be chosen.
 */
#include "decision/bhmodule.h"

#include <algorithm>
#include <cmath>

#include "decision/agent.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "tactic/tactic.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

float HalfLength() { return ServerParam::semi_pitch_length; }

// The smallest distance from a known opponent to the point, starting from half the
// pitch length; the opponent's number, when there is one, goes to `number`.
float NearestOpponentTo(const TVector<float>& point, int* number = nullptr) {
  // Starting from half the pitch length means opponents farther away than that are ignored: the
  // result is then this cap and the number stays -1.
  float best = HalfLength();
  if (number != nullptr) *number = -1;
  const Field& f = wm::FieldInfo;
  for (int i = 0; i < f.num_opponents; ++i) {
    const Player& p = f.TheirPlayer_Close2Me(i);
    const float d = (p.pos - point).mod();
    if (d < best) {
      best = d;
      if (number != nullptr) *number = f.their_me[i];
    }
  }
  return best;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The pass module
// ---------------------------------------------------------------------------------------

void BHpass::ResetAround() {
  Enabled = true;
  BestPassFound = -1;
  BestPriority = -1.0f;
  ResetCycle(wm::CurrentCycle());
  // Drops the Collected flags, so that GetPlayerProperty measures each receiver again from this
  // cycle's positions instead of serving old distances.
  for (Receiver& r : ReceiverProperty) r = Receiver();
}

void BHpass::Execute(void* data) {
  if (!Enabled) return;
  const int now = wm::CurrentCycle();
  // The default situation is set up once per cycle, on the first Execute, and not at all while
  // SceneLoaded holds. SetUpDone keeps a start value of SetUpCycle that happens to equal the
  // current cycle from passing as a finished set-up.
  if (!SceneLoaded && (SetUpCycle != now || !SetUpDone)) {
    SetSituation_Default();
    SetUpDone = true;
    SetUpCycle = now;
  }
  if (data == nullptr) {
    Run_Default();
    return;
  }
  PassControl* control = static_cast<PassControl*>(data);
  switch (control->Mode) {
    case PassControl::ConsiderPlayer:
      ConsiderPlayer(control->Player);
      break;
    case PassControl::ConsiderDirection:
      ConsiderExplore(control->Direction, 5.0f);
      break;
    case PassControl::Forbid:
      ForbidSection(control->From, control->To);
      // Leaves at once, so forbidding a section does not go through CalcRecentPassInfos as the
      // other modes do.
      return;
    case PassControl::Function:
      if (control->Routine != nullptr) control->Routine(control);
      break;
    default:
      break;
  }
  CalcRecentPassInfos();
}

void BHpass::Run_Default() {
  GeneratePassInfo_Default();
  ConsiderRecent();
}

void BHpass::ConsiderRecent() {
  for (int i = 0; i < RecentPassInfoCount; ++i) ConsiderPass(Pool[RecentPassInfos[i]]);
  RecentPassInfoCount = 0;
}

void BHpass::ConsiderAll() {
  for (int i = 0; i < PoolCount; ++i) ConsiderPass(Pool[i]);
}

bool BHpass::ConsiderPass(PassInfo& info) {
  if (info.Considered) return false;
  // Marked before the scoring, so a rejected candidate is not scored again when ConsiderAll meets
  // it after ConsiderRecent. Its verdict stands even if the evaluators change later in the cycle.
  info.Considered = true;
  if (!GetPassPriority(info) || info.Priority <= BestPriority) return false;
  BestPriority = info.Priority;
  BestPassFound = 1;
  BestPass = info;
  return true;
}

bool BHpass::GetPassPriority(PassInfo& info) {
  if (!Characterize(info) || !NNResolution(info)) return false;
  return PostAdjust(info);
}

bool BHpass::PostAdjust(PassInfo& info) {
  for (int i = 0; i < Evaluators.PostCount; ++i)
    if (!Evaluators.PostEvaluators[i](&info)) return false;
  return true;
}

float BHpass::ForwardFactor(const PassInfo& info) {
  const Player& receiver = wm::GetPlayer(info.Receiver);
  const float x = receiver.pos.x;
  if (!(x > 0.0f && x < HalfLength() - ServerParam::penalty_area_length)) return 1.0f;
  float xmax = x;
  const Field& f = wm::FieldInfo;
  for (int i = 0; i < f.num_opponents; ++i) {
    const Player& p = f.TheirPlayer_Close2Me(i);
    if ((p.pos - receiver.pos).mod() <= 10.0f && p.pos.x > xmax) xmax = p.pos.x;
  }
  // The room is counted from the foremost opponent within 10 m of the receiver: with the receiver
  // at x 20, an opponent at 24 and the receive point at 30, g is 6 and the factor 0.6.
  const float g = info.ReceivePoint.x - xmax;
  if (g < 0.0f) return 0.0f;
  if (g > 10.0f) return 1.0f;
  return g / 10.0f;
}

bool BHpass::Characterize(PassInfo& info) {
  const TVector<float>& P = info.ReceivePoint;
  float aggr = Agent::bhcharacter.Get_Relative_Offensive_Sensitivity(P);
  // Lifts tiny and zero values to about 0.009 while keeping their order, so the product in
  // NNResolution is not wiped out: 0 becomes 0.009 and 0.005 becomes 0.009005.
  if (aggr < 0.01f) aggr = 0.01f - (1.0f - aggr) * 0.001f;
  const BaseTacticAction& action = wm::tacticmanager.CurrentAction();
  if (action.kind == TAK_Pass && action.GetPassReceiver() == info.Receiver) aggr *= 1.5f;
  if (action.kind == TAK_PassRegion && wm::FieldInfo.IsPosIn(action, P)) aggr *= 1.05f;
  if (action.kind == TAK_DontPass && action.GetPassReceiver() == info.Receiver) aggr *= 0.5f;

  info.ForwardFactor = ForwardFactor(info);
  info.Recommend = 1.0f;
  info.Aggressiveness = aggr;
  info.Security = info.RouteSecurity;
  // A cheap cut ahead of NextWay and the evaluators. The candidate leaves with priority -1, so no
  // bonus given in those later steps can bring it back.
  if (BestPriority > aggr) {
    info.Priority = -1.0f;
    return false;
  }
  info.NextValue = NextWay(info);
  for (int i = 0; i < Evaluators.PreCount; ++i)
    if (!Evaluators.PreEvaluators[i](&info)) return false;
  return true;
}

float BHpass::NextWay(PassInfo& info) {
  const Player& receiver = wm::GetPlayer(info.Receiver);
  const TVector<float>& P = info.ReceivePoint;
  const float d = (receiver.pos - P).mod();
  const float m = NearestOpponentTo(P);
  const float a = std::min(std::max(m - d, 0.0f), 10.0f) / 10.0f;
  const float f = GetPlayerProperty(info.Receiver).NearestOpponentDistance;
  const float gx = std::min(std::max(P.x - receiver.pos.x, -5.0f), 15.0f);
  const float o = IsForwardRole(receiver.rolename) ? (0.8f * gx + 6.0f) / 10.0f : 0.6f;
  // Progress, head start and the receiver's freedom are multiplied. A receiver who is no forward,
  // 2 m from the point with the nearest opponent 7 m from it and none within 3 m of himself, gets
  // 0.6 * 0.5 * 1.0 = 0.3. The two branches for f meet at 0.8 when f is 2.
  return o * a * (f > 2.0f ? 0.8f + (f - 2.0f) / 5.0f : f / 2.5f);
}

bool BHpass::NNResolution(PassInfo& info) {
  float sec = info.Security;
  // The route security can fall below 0: the root and the square would turn such a
  // candidate into a NaN or into a good one.
  if (wm::formationset.PassOption == 1) sec = std::sqrt(std::max(sec, 0.0f));
  else if (wm::formationset.PassOption == 2) sec = std::max(sec, 0.0f) * std::max(sec, 0.0f);
  float aggr = info.Aggressiveness;
  if ((info.ReceivePoint - wm::ball.pos).mod() < 3.0f) aggr *= 0.5f;
  if (wm::formationset.GetPassRecommend(Agent::MyNumber, info.Receiver) != 0) info.Recommend *= 1.1f;
  // The root of a NextValue below 0.01 would be under 0.1 and could be 0. Deep in their penalty
  // area the factor is held at 0.1, so such a pass stays in the running.
  if (info.NextValue < 0.01f && wm::PitchInfo.their_penalty_area.IsWithin(info.ReceivePoint) &&
      info.ReceivePoint.x > 40.0f)
    info.Priority = sec * aggr * 0.1f;
  else
    info.Priority = sec * aggr * std::sqrt(std::max(info.NextValue, 0.0f));
  return true;
}

// Stretches the middle and flattens both ends, without a jump: 0.3 gives 0.1 and 0.7 gives 0.9,
// while 0 and 1 stay where they are.
float BHpass::Security(float x) {
  if (x > 0.7f) return 1.0f - (1.0f - x) / 3.0f;
  if (x < 0.3f) return x / 3.0f;
  return (x - 0.5f) * 2.0f + 0.5f;
}

const BHpass::Receiver& BHpass::GetPlayerProperty(int number) {
  if (number < 0 || number >= kReceivers) {
    scratch_ = Receiver();
    return scratch_;
  }
  if (!ReceiverProperty[number].Collected) CollectProperty(number);
  return ReceiverProperty[number];
}

void BHpass::CollectProperty(int number) {
  Receiver& r = ReceiverProperty[number];
  const TVector<float> pos = wm::GetPlayer(number).pos;
  r.Collected = true;
  r.OpenDegree = Agent::bhcharacter.Cal_OpenD_Around(pos);
  r.NearestOpponentDistance = std::min(NearestOpponentTo(pos, &r.NearestOpponent), 3.0f);
}

// ---------------------------------------------------------------------------------------
// The dribble module
// ---------------------------------------------------------------------------------------

void BHdribble::ResetAround() {
  Enabled = true;
  DribbleValid = false;
}

void BHdribble::Execute(void* data) {
  if (Enabled && data == nullptr) Run_Default();
}

void BHdribble::Run_Default() {
  const float gd = wm::ball.dir_to_theirgoal;
  float best = 0.0f;
  for (int i = 0; i < 12; ++i) {
    const float dir = NormalizeAngle(30.0f * i + gd, -180.0f);
    if (!CanDribble(dir)) continue;
    const float v = GetDribblePriority(dir);
    // Starting at 0 with a strict test, this accepts positive values only, and on a tie the
    // earlier direction stays; the first one tried points at their goal.
    if (v > best) {
      best = v;
      DribbleDirection = dir;
    }
  }
  DribbleValid = best > 0.0f;
}

float BHdribble::GetDribblePriority(float dir) {
  const TVector<float> A = wm::Self.pos;
  const TVector<float> u = Polar2Vector(1.0f, dir);
  const Rect& pitch = wm::PitchInfo.pitch_area;
  if (!pitch.IsWithin(A + u * 2.0f)) return 0.0f;
  const float e = !pitch.IsWithin(A + u * 5.0f) && !pitch.IsWithin(A + u * 3.0f) ? 1.0f : 0.0f;
  const float s = wm::FieldInfo.GetDefensiveSensitivity(A);
  const float RO = Agent::bhcharacter.Get_Relative_Offensive_Sensitivity(dir);
  const float RD = Agent::bhcharacter.Get_Relative_Defensive_Sensitivity(dir);
  const float v = (RO - e) * (0.3f * s + 0.7f) + 0.3f * s * RD - e;

  float q = 0.0f;
  const Field& f = wm::FieldInfo;
  const int g = f.their_goalie;
  const Player* goalie = g >= 1 && g <= 11 ? &wm::TheirTeam[g - 1] : nullptr;
  for (int i = 0; i < f.num_opponents; ++i) {
    const Player& p = f.TheirPlayer_Close2Me(i);
    const TVector<float> rel = p.pos - A;
    const float r = rel.mod();
    // Stopping here instead of skipping is right only while the opponents come nearest first.
    if (r > 10.0f) break;
    const float off = std::fabs(NormalizeAngle(rel.Angle() - dir, -180.0f));
    const bool keeper = &p == goalie;
    const float h = keeper ? 5.0f : 4.0f;
    const float G = keeper ? (r <= 3.0f ? 78.0f : 39.0f) : (r <= 1.2f ? 78.0f : r <= 2.0f ? 60.0f : 30.0f);
    float w = LowPassFilter(h, 2.5f * h, r) * LowPassFilter(0.9f * G, 1.3f * G, off);
    if (keeper) w = std::sqrt(w);
    // Joins the threats so that several add up but do not pass 1 while each lies between 0 and 1:
    // two of 0.5 give 0.75.
    q = q + w - w * q;
  }
  return v - 0.5f * q;
}

// ---------------------------------------------------------------------------------------
// The shoot module
// ---------------------------------------------------------------------------------------

void BHshoot::ResetAround() {
  Enabled = true;
  ShootChosen = false;
}

void BHshoot::Execute(void* data) {
  if (Enabled && data == nullptr) Run_Default();
}

float BHshoot::KeepOffPosts(float direction, float lower, float upper, float m) {
  // Expects lower and upper as plain degrees without a wrap between them. With posts at -10 and 10
  // and m 3, a shot at 9 moves to 7; with a gap of 6 or less it goes to the middle.
  if (upper - lower <= 2.0f * m) return (upper + lower) / 2.0f;
  if (std::fabs(NormalizeAngle(direction - upper, -180.0f)) <= m) return upper - m;
  if (std::fabs(NormalizeAngle(direction - lower, -180.0f)) <= m) return lower + m;
  return direction;
}

void BHshoot::Run_Default() {
  if (!SmartShoot()) return;
  ShootChosen = GetBestShoot(BestShoot);
  if (!ShootChosen) return;
  const float m = 5.0f * wm::Self.kick_rand + 2.0f;
  const Pitch& pitch = wm::PitchInfo;
  // Sorts the posts by y, so that from in front of the goal L is the smaller angle, as
  // KeepOffPosts needs.
  const bool top_lower = pitch.theirgoal_top.y <= pitch.theirgoal_bottom.y;
  const TVector<float>& low_post = top_lower ? pitch.theirgoal_top : pitch.theirgoal_bottom;
  const TVector<float>& high_post = top_lower ? pitch.theirgoal_bottom : pitch.theirgoal_top;
  const float L = (low_post - wm::ball.pos).Angle();
  const float U = (high_post - wm::ball.pos).Angle();
  BestShoot.angle = KeepOffPosts(BestShoot.angle, L, U, m);
}

float BHshoot::GetShootPriority(ShootInfo& info) {
  // For post 0.2, avoidance 0.4 and speed 2 this gives 0.8 * 0.8 + 0.1 - 0.02 = 0.72.
  return (1.0f - info.post) * (1.0f - 0.5f * info.avoidance) + 0.1f - 0.01f * info.speed;
}

bool BHshoot::GetBestShoot(ShootInfo& info) {
  float best = 0.0f;
  bool found = false;
  for (int i = 0; i < num_infos; ++i) {
    const float v = GetShootPriority(infos[i]);
    if (v > best) {
      best = v;
      info = infos[i];
      found = true;
    }
  }
  return found;
}
