// The tactic model, its interpreter and the readable dump of the tactics read.
#include "tactic/tactic.h"

#include <algorithm>
#include <cmath>

#include "decision/agent.h"
#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

namespace wm {
tTacticManager tacticmanager;
}

// ---------------------------------------------------------------------------------
// Role variables.
void TacticPlayer::ResetPvar() {
  for (int& p : pvar) p = -1;
}

// Unbound roles are copied too: a -1 in the source wipes a number held here, so the source must
// already hold every binding worth keeping.
void TacticPlayer::CopyPvarFrom(const TacticPlayer& source) {
  for (int i = 0; i < kRoles; ++i) pvar[i] = source.pvar[i];
}

void TacticPlayer::GivePvarTo(TacticPlayer& target) const { target.CopyPvarFrom(*this); }

namespace {

bool IsRoleKind(TacticCoordKind kind) { return kind >= TC_Pvar1 && kind <= TC_Pvar4; }

// One coordinate by its kind; x selects the x or the y column of the kinds' table.
float Coordinate(const TacticPlayer& roles, TacticCoordKind kind, float value, bool x) {
  // The two columns are independent, so a point may mix kinds. TC_BallX asked for y, or TC_BallY
  // asked for x, yields 0.
  switch (kind) {
    case TC_Ori:
    case TC_Pt:
      return value;
    case TC_PtBall:
      return x ? wm::ball.pos.x : wm::ball.pos.y;
    case TC_BallX:
      return x ? wm::ball.pos.x + value : 0.0f;
    case TC_BallY:
      return x ? 0.0f : wm::ball.pos.y + value;
    case TC_Pvar1:
    case TC_Pvar2:
    case TC_Pvar3:
    case TC_Pvar4: {
      // The role must be bound here: an unbound one would pass -1 to GetPlayer.
      // TacticPoint::IsValid tells beforehand whether that holds.
      const TVector<float>& p = wm::GetPlayer(roles.pvar[kind - TC_Pvar1]).pos;
      return (x ? p.x : p.y) + value;
    }
    default:
      return 0.0f;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------
// Points and regions.
TVector<float> TacticPoint::GetPoint() const {
  return TVector<float>(Coordinate(*this, xkind, xvalue, true), Coordinate(*this, ykind, yvalue, false));
}

// A role kind needs a number in this point's own pvar, so SetPvar must have pushed the bindings
// down before this check.
bool TacticPoint::IsValid() const {
  for (TacticCoordKind kind : {xkind, ykind}) {
    if (kind == TC_None) return false;
    if (IsRoleKind(kind) && pvar[kind - TC_Pvar1] == -1) return false;
  }
  return true;
}

void TacticPoint::ResetAll() {
  ResetPvar();
  xkind = ykind = TC_None;
  xvalue = yvalue = 0.0f;
}

void TacticGeometry::ResetAll() {
  ResetPvar();
  kind = TG_None;
  for (TacticPoint& p : point) p.ResetAll();
  inner_radius = outer_radius = start_dir = width = 0.0f;
}

void TacticGeometry::SetPvar(const TacticPlayer& source) {
  CopyPvarFrom(source);
  // All three points get the roles whatever the kind, since GetPoint looks them up in the point's
  // own pvar and not in the region's.
  for (TacticPoint& p : point) p.SetPvar(source);
}

bool TacticGeometry::IsValid() const {
  switch (kind) {
    case TG_Rect: return point[0].IsValid() && point[1].IsValid();
    case TG_Triangle: return point[0].IsValid() && point[1].IsValid() && point[2].IsValid();
    case TG_Ringsector: return point[0].IsValid();
    default: return false;
  }
}

TVector<float> TacticGeometry::GetGeometryPoint() const {
  switch (kind) {
    case TG_Rect: return (point[0].GetPoint() + point[1].GetPoint()) / 2.0f;
    case TG_Triangle: return (point[0].GetPoint() + point[1].GetPoint() + point[2].GetPoint()) / 3.0f;
    case TG_Ringsector: return GetRingsectorPoint();
    default: return TVector<float>();
  }
}

namespace {

// How good a point p of a region around c is for a player to go to: room from the
// opponents (a fifth of the distance to the nearest; a goalkeeper counts 1.1 m nearer),
// gain towards the opponents' goal over the region's own reference c (per reference
// length), and a preference for 10 to 20 m from the ball.
float SpaceScore(const TVector<float>& p, const TVector<float>& c, float reference) {
  float space = ServerParam::semi_pitch_length;
  for (int i = 0; i < wm::FieldInfo.num_opponents; ++i) {
    const Player& opp = wm::FieldInfo.TheirPlayer_Close2Me(i);
    float d = (opp.pos - p).mod();
    if (opp.is_goalie) d -= 1.1f;
    if (d < space) space = d;
  }
  const TVector<float> goal(ServerParam::semi_pitch_length, 0.0f);
  float score = space / 5.0f;
  // A sector or shape without extent has no reference length: the gain term is dropped
  // instead of dividing by zero.
  if (reference > 0.0f) score += ((p - goal).mod() - (c - goal).mod()) / (3.0f * reference);
  const float d = (p - wm::ball.pos).mod();
  // The factor is 1 between 10 and 20 m and falls off on both sides: 5 m from the ball gives 1 - 5
  // * 0.02 = 0.9, and 30 m gives 1 - 10 * 0.01 = 0.9.
  if (d < 10.0f) {
    score *= 1.0f - (10.0f - d) * 0.02f;
  } else if (d >= 20.0f) {
    score *= 1.0f - (d - 20.0f) * 0.01f;
  }
  return score;
}

// Keeps the best-scoring candidate above -10; later ones win only when strictly better.
struct BestPoint {
  TVector<float> point;
  float score = -10.0f;
  void Offer(const TVector<float>& p, float s) {
    // Strictly greater keeps the earlier of two equal candidates, so the sampling order of the
    // callers settles ties. A score of -10 or less leaves point as it was constructed.
    if (s > score) {
      score = s;
      point = p;
    }
  }
};

TVector<float> ClampToOffside(TVector<float> p) {
  const float offside = wm::FieldInfo.GetOffsideLine();
  if (p.x > offside) p.x = offside;
  return p;
}

}  // namespace

TVector<float> TacticGeometry::GetRingsectorPoint() const {
  const TVector<float> c = point[0].GetPoint();
  const float radii[3] = {outer_radius, inner_radius, (outer_radius + inner_radius) / 2.0f};
  BestPoint best;
  for (int a = 0; a < 360; a += 30) {
    // Takes the multiples of 30 degrees from 0 to 330 inside the sector, both edges included.
    // Start 90 and width 90 leave 90, 120, 150 and 180, so three radii make 12 candidates.
    if (a < start_dir || a > start_dir + width) continue;
    for (float r : radii) {
      const TVector<float> p = ClampToOffside(c + Polar2Vector(r, static_cast<float>(a)));
      best.Offer(p, SpaceScore(p, c, outer_radius));
    }
  }
  return best.point;
}

TVector<float> TacticGeometry::GetRectanglePoint() const {
  const Rect rect(point[0].GetPoint().x, point[1].GetPoint().x, point[0].GetPoint().y, point[1].GetPoint().y);
  const TVector<float> c = rect.Center();
  // Half the longer side is the reference length of the score. Corners (30, -34) and (52, -15)
  // have sides 22 and 19, so it is 11.
  const float reference = std::fmax(rect.right - rect.left, rect.bottom - rect.top) / 2.0f;
  BestPoint best;
  // The grid step is 2 m; the 0.001 keeps a last column or row that rounding has pushed just past
  // the edge.
  for (float x = rect.left; x <= rect.right + 0.001f; x += 2.0f) {
    for (float y = rect.top; y <= rect.bottom + 0.001f; y += 2.0f) {
      const TVector<float> p = ClampToOffside(TVector<float>(x, y));
      best.Offer(p, SpaceScore(p, c, reference));
    }
  }
  return best.point;
}

TVector<float> TacticGeometry::GetTrianglePoint() const {
  const TVector<float> a = point[0].GetPoint(), b = point[1].GetPoint(), t = point[2].GetPoint();
  // The circumcentre: the crossing of two side bisectors; a degenerate triangle falls
  // back to the centroid.
  const float d = 2.0f * (a.x * (b.y - t.y) + b.x * (t.y - a.y) + t.x * (a.y - b.y));
  TVector<float> c = (a + b + t) / 3.0f;
  // d is four times the signed area, near 0 when the corners lie almost on one line, and dividing
  // by it would throw the centre far away. Corners (0, 0), (4, 0) and (0, 4) give d = 32 and the
  // centre (2, 2).
  if (std::fabs(d) > 0.001f) {
    c = TVector<float>((a.mod2() * (b.y - t.y) + b.mod2() * (t.y - a.y) + t.mod2() * (a.y - b.y)) / d,
                       (a.mod2() * (t.x - b.x) + b.mod2() * (a.x - t.x) + t.mod2() * (b.x - a.x)) / d);
  }
  const float radius = (a - c).mod();
  BestPoint best;
  // The candidates lie 30 degrees apart on a circle of half the radius. For that same triangle the
  // radius is about 2.83, so they stand about 1.41 from (2, 2).
  for (int i = 0; i < 12; ++i) {
    const TVector<float> p = ClampToOffside(c + Polar2Vector(radius / 2.0f, 30.0f * i));
    best.Offer(p, SpaceScore(p, c, radius));
  }
  return best.point;
}

// ---------------------------------------------------------------------------------
// Conditions.
void TacticCondition::ResetAll() {
  ResetPvar();
  atom = TA_None;
  logic = TL_Atom;
  children.clear();
  number = minimum = maximum = -1;
  region.ResetAll();
}

void TacticCondition::SetPvar(const TacticPlayer& source) {
  CopyPvarFrom(source);
  region.SetPvar(source);
  for (TacticCondition& child : children) child.SetPvar(source);
}

// Kinds 4 to 15 are three families of four in role order, so the remainder gives the role: kind 10
// is (10 - 4) % 4 = 2, the third role. A group gives -1 whatever its atom holds.
int TacticCondition::AtomRole() const {
  if (logic != TL_Atom || atom < TA_NotBownerPvar1 || atom >= TA_PposOur) return -1;
  return (atom - TA_NotBownerPvar1) % TacticPlayer::kRoles;
}

// Judged by the roles of this node and not the child's own, which lets an earlier sibling's
// binding turn a later atom from a binder into a plain test. A nested group is never a binder.
bool TacticCondition::IsNotBoolCondition(const TacticCondition& child) const {
  if (child.logic != TL_Atom || child.atom < TA_InPvar1 || child.atom >= TA_PposOur) return false;
  return pvar[child.AtomRole()] == -1;
}

bool TacticCondition::IsTrue() {
  // Pushes this node's roles down first, so bindings a child made in an earlier evaluation give
  // way to what is known here.
  SetPvar(*this);
  if (logic == TL_And || logic == TL_Or) {
    const bool is_and = logic == TL_And;
    for (TacticCondition& child : children) {
      // If the first child is an unbound bowner atom for role 0 and the adjusted owner is 7, it
      // binds role 0 to 7 and the next child already sees that. Bindings made inside a nested
      // group stay in that group.
      if (IsNotBoolCondition(child)) {
        // A binding child hands its binding to the following children; failing to bind
        // decides nothing.
        if (child.IsTrue()) SetPvar(child);
        continue;
      }
      const bool truth = child.IsTrue();
      if (is_and && !truth) return false;
      if (!is_and && truth) return true;
    }
    // Reached when no plain child decided: an and is then true and an or false, which also holds
    // for an empty group and for one made up of binders alone.
    return is_and;
  }
  return IsAtomTrue();
}

namespace {
// Numbers 1 to 11 are teammates and 12 to 22 opponents. An owner outside both ranges, such as -1,
// makes all four owner atoms without a role false.
bool IsTeammateNumber(int n) { return n >= 1 && n <= 11; }
bool IsOpponentNumber(int n) { return n >= 12 && n <= 22; }
}  // namespace

bool TacticCondition::IsAtomTrue() {
  const int role = AtomRole();
  switch (static_cast<int>(atom)) {
    case TA_BownerOur:
    case TA_NotBownerOpp:
      return IsTeammateNumber(wm::FieldInfo.BallOwner());
    case TA_BownerOpp:
    case TA_NotBownerOur:
      return IsOpponentNumber(wm::FieldInfo.BallOwner());
    case TA_NotBownerPvar1:
    case TA_NotBownerPvar1 + 1:
    case TA_NotBownerPvar1 + 2:
    case TA_NotBownerPvar1 + 3:
      // An unbound role makes this false as well, so it is not the plain negation of the bowner
      // atom.
      return pvar[role] != -1 && pvar[role] != wm::FieldInfo.AdjustedBallOwner();
    case TA_InPvar1:
    case TA_InPvar1 + 1:
    case TA_InPvar1 + 2:
    case TA_InPvar1 + 3:
      // A bound role is only tested. An unbound one takes what the region search returns, and -1
      // leaves it unbound, so a later evaluation can search again.
      if (pvar[role] != -1) return wm::FieldInfo.IsPvarInGeometry(*this);
      pvar[role] = wm::FieldInfo.GetPvarFromGeometry(region);
      return pvar[role] != -1;
    case TA_BownerPvar1:
    case TA_BownerPvar1 + 1:
    case TA_BownerPvar1 + 2:
    case TA_BownerPvar1 + 3: {
      // Works like the in atom, except that the one candidate is the adjusted ball owner; without
      // an owner pvar is left untouched.
      if (pvar[role] != -1) return wm::FieldInfo.IsPvarBallOwner(*this);
      const int owner = wm::FieldInfo.AdjustedBallOwner();
      if (owner == -1) return false;
      pvar[role] = owner;
      return true;
    }
    case TA_PposOur: return wm::FieldInfo.IsMatchOurPlayerFromGeometry(*this);
    case TA_PposOpp: return wm::FieldInfo.IsMatchOppPlayerFromGeometry(*this);
    case TA_Bpos: return wm::FieldInfo.IsMatchBallFromGeometry(*this);
    default: return false;
  }
}

// ---------------------------------------------------------------------------------
// Actions.
void BaseTacticAction::ResetAll() {
  ResetPvar();
  do_flag = false;
  actor = 4;
  kind = TAK_None;
  receiver = 4;
  mark_number = -1;
  target.ResetAll();
  region.ResetAll();
}

void BaseTacticAction::SetPvar(const TacticPlayer& source) {
  CopyPvarFrom(source);
  target.SetPvar(source);
  region.SetPvar(source);
}

// An unbound role in the target would reach GetPlayer as -1, so callers need IsValidTargetPos
// first. Kinds outside the four listed give a default vector.
TVector<float> BaseTacticAction::GetTargetPos() const {
  switch (kind) {
    case TAK_PosPoint:
    case TAK_DribblePoint: return target.GetPoint();
    case TAK_PosRegion:
    case TAK_DribbleRegion: return region.GetGeometryPoint();
    default: return TVector<float>();
  }
}

int BaseTacticAction::GetPassReceiver() const {
  if (receiver < 0 || receiver >= kRoles) return -1;
  return pvar[receiver];
}

bool BaseTacticAction::IsValidTargetPos() const {
  switch (kind) {
    case TAK_PosPoint:
    case TAK_DribblePoint: return target.IsValid();
    case TAK_PosRegion:
    case TAK_DribbleRegion: return region.IsValid();
    default: return true;
  }
}

void TotalAction::ResetAll() {
  ResetPvar();
  count = 0;
  actions.clear();
}

void TotalAction::SetPvar(const TacticPlayer& source) {
  CopyPvarFrom(source);
  for (BaseTacticAction& action : actions) action.SetPvar(source);
}

// ---------------------------------------------------------------------------------
// Stages and tactics.
TacticStage::TacticStage() : none_action(std::make_shared<BaseTacticAction>()) { ResetAll(); }

void TacticStage::ResetAll() {
  ResetPvar();
  timeout = -1;
  condition.ResetAll();
  actions.ResetAll();
  none_action->ResetAll();
}

void TacticStage::SetPvar(const TacticPlayer& source) {
  CopyPvarFrom(source);
  condition.SetPvar(source);
  actions.SetPvar(source);
}

int TacticStage::MyActionIndex() const {
  const int me = Agent::MyNumber;
  for (std::size_t i = 0; i < actions.actions.size(); ++i) {
    const int actor = actions.actions[i].actor;
    // The actor code is checked before it indexes pvar, since 4 means none. The first match wins,
    // so a player holding two roles gets the action listed first.
    if (actor >= 0 && actor < kRoles && pvar[actor] == me) return static_cast<int>(i);
  }
  return -1;
}

bool TacticStage::IsExistMyAction() const { return MyActionIndex() >= 0; }

BaseTacticAction& TacticStage::GetMyAction() {
  const int i = MyActionIndex();
  return i < 0 ? *none_action : actions.actions[i];
}

bool TacticStage::IsTrue() {
  if (!condition.IsTrue()) return false;
  // The condition's fresh roles must reach the actions, because MyActionIndex compares the stage's
  // pvar and each action computes its target from its own copy.
  SetPvar(condition);
  return true;
}

Tactic::Tactic() : none_action(std::make_shared<BaseTacticAction>()) { ResetAll(); }

void Tactic::ResetAll() {
  ResetPvar();
  name[0] = '\0';
  pnum = -1;
  priority = 0.0f;
  stages.clear();
  current_stage = -1;
  stage_cycles = 0;
  stage_count = -1;
  success.ResetAll();
  failure.ResetAll();
  otherwise.ResetAll();
  start.ResetAll();
  running = false;
  none_action->ResetAll();
  action_stage_ = action_index_ = -1;
}

// The place is kept as two indices, which stay correct when the tactic is copied or its vectors
// move. An index out of range, including the initial -1, yields the none action.
BaseTacticAction& Tactic::CurrentAction() {
  if (action_stage_ < 0 || action_stage_ >= static_cast<int>(stages.size())) return *none_action;
  std::vector<BaseTacticAction>& list = stages[action_stage_].actions.actions;
  if (action_index_ < 0 || action_index_ >= static_cast<int>(list.size())) return *none_action;
  return list[action_index_];
}

bool Tactic::IsBaseConditionTrue() { return start.IsTrue(); }

void Tactic::SetPvarFromStageIndex(int i) {
  if (i < 0 || i >= static_cast<int>(stages.size())) return;
  CopyPvarFrom(stages[i]);
  // The end conditions and the later stages must know the same players as stage i. Earlier stages
  // are left alone because they are not evaluated again in this run.
  for (TacticCondition* c : {&success, &failure, &otherwise, &start}) c->SetPvar(*this);
  for (std::size_t j = i + 1; j < stages.size(); ++j) stages[j].SetPvar(*this);
}

bool Tactic::IsStageTrueByIndex(int i) {
  if (i < 0 || i >= static_cast<int>(stages.size())) return false;
  if (!stages[i].IsTrue()) return false;
  SetPvarFromStageIndex(i);
  return true;
}

bool Tactic::CheckStart() {
  // A tactic without stages has nothing to run.
  if (stages.empty()) return false;
  if (!start.IsTrue()) return false;
  // Roles bound by the start condition are dropped again. Setting everything back to -1 makes
  // stage 0 bind from scratch, where numbers left from an earlier run would turn its binding atoms
  // into tests of old players.
  ResetPvar();
  for (TacticCondition* c : {&success, &failure, &otherwise, &start}) c->SetPvar(*this);
  for (TacticStage& stage : stages) stage.SetPvar(*this);
  // The order counts: the actors can be matched with the agent's number only after stage 0 has
  // bound its roles.
  if (!IsStageTrueByIndex(0) || !stages[0].IsExistMyAction()) return false;
  current_stage = 0;
  stage_cycles = 0;
  return true;
}

namespace {

// Kinds that are already negative, or have no negative form, such as TAK_Mark, come back
// unchanged. ContinueRun writes the result into the stored action, so running the same stage again
// must not alter it further.
TacticActionKind DontKind(TacticActionKind kind) {
  switch (kind) {
    case TAK_PosPoint:
    case TAK_PosRegion: return TAK_DontPos;
    case TAK_DribblePoint:
    case TAK_DribbleRegion: return TAK_DontDribble;
    case TAK_Pass: return TAK_DontPass;
    case TAK_Hold: return TAK_DontHold;
    case TAK_Shoot: return TAK_DontShoot;
    case TAK_PassRegion: return TAK_DontPassRegion;
    default: return kind;
  }
}

}  // namespace

bool Tactic::ContinueRun() {
  if (current_stage < 0 || current_stage >= static_cast<int>(stages.size())) return false;
  // Moves on by one stage at most per call. A true stage has already spread its roles, so the end
  // conditions below are tested with them.
  if (current_stage + 1 < static_cast<int>(stages.size()) && IsStageTrueByIndex(current_stage + 1)) {
    ++current_stage;
    stage_cycles = 0;
  }
  if (success.IsTrue() || failure.IsTrue() || otherwise.IsTrue()) return false;
  ++stage_cycles;
  TacticStage& stage = stages[current_stage];
  // The count is 1 in the stage's first cycle. A timeout of 30 allows 30 cycles and fails on the
  // 31st; 0 or the reset value -1 fails at once.
  if (stage_cycles > stage.timeout) return false;
  // The action is chosen once, on entering a stage; later cycles keep the stored indices.
  if (stage_cycles > 1) return true;
  const int mine = stage.MyActionIndex();
  if (mine < 0) {
    action_stage_ = action_index_ = -1;
    return false;
  }
  action_stage_ = current_stage;
  action_index_ = mine;
  BaseTacticAction& action = stage.actions.actions[mine];
  if (!action.do_flag) action.kind = DontKind(action.kind);
  return true;
}

// ---------------------------------------------------------------------------------
// The manager.
tTacticManager::tTacticManager() : current_action_(&none_action_) { none_action_.ResetAll(); }

bool tTacticManager::Run() {
  // Any other play mode drops the running tactic. Its progress is not resumed, as the next start
  // goes through CheckStart again.
  if (wm::situation.PlayMode != PM_Play_On) {
    running_tactic = -1;
    current_action_ = &none_action_;
    return false;
  }
  const int n = std::min(count, static_cast<int>(tactics.size()));
  if (running_tactic >= 0 && running_tactic < n) {
    Tactic& tactic = tactics[running_tactic];
    if (tactic.ContinueRun()) {
      current_action_ = &tactic.CurrentAction();
      return true;
    }
    // No return here: the search below follows in the same cycle and may start another tactic, or
    // this one anew.
    tactic.running = false;
  }
  running_tactic = -1;
  // List order decides: the first tactic that starts and yields an action wins, and those after it
  // are not evaluated.
  for (int i = 0; i < n; ++i) {
    Tactic& tactic = tactics[i];
    if (!tactic.CheckStart()) continue;
    // CheckStart leaves the cycle count at 0 and picks no action. This call, in the same cycle,
    // counts the first cycle and sets the indices CurrentAction needs.
    tactic.running = tactic.ContinueRun();
    if (tactic.running) {
      running_tactic = i;
      // The pointer reaches into the tactics vector, so the list must not be changed between Run
      // and the reading of CurrentAction.
      current_action_ = &tactic.CurrentAction();
      return true;
    }
  }
  current_action_ = &none_action_;
  return false;
}

// ---------------------------------------------------------------------------------
// The readable dump. The writers follow the model, not the file's grouping: the and/or
// groups stay open and the text is for people, not for the reader.
namespace {

const char* const kRoleGroup[4] = {"(pvar 1)", "(pvar 2)", "(pvar 3)", "(pvar 4)"};

bool SavePointOrRegion(const BaseTacticAction& action, bool point, std::FILE* out) {
  return point ? tTacticManager::SavePoint(action.target, out) : tTacticManager::SaveGeometry(action.region, out);
}

}  // namespace

// TC_Pt and TC_PtBall describe the whole point, so ykind is not looked at. The other kinds write
// an x group and then a y group, such as ((pvar 2) x 3.000000)(ori 10.000000).
bool tTacticManager::SavePoint(const TacticPoint& point, std::FILE* out) {
  switch (point.xkind) {
    case TC_Pt:
      std::fprintf(out, "(pt %f %f)", point.xvalue, point.yvalue);
      return true;
    case TC_PtBall:
      std::fprintf(out, "(pt ball)");
      return true;
    case TC_Ori: std::fprintf(out, "(ori %f)", point.xvalue); break;
    case TC_BallX: std::fprintf(out, "(ball x %f)", point.xvalue); break;
    case TC_Pvar1:
    case TC_Pvar2:
    case TC_Pvar3:
    case TC_Pvar4: std::fprintf(out, "(%s x %f)", kRoleGroup[point.xkind - TC_Pvar1], point.xvalue); break;
    default: return false;
  }
  switch (point.ykind) {
    case TC_Ori: std::fprintf(out, "(ori %f)", point.yvalue); return true;
    case TC_BallY: std::fprintf(out, "(ball y %f)", point.yvalue); return true;
    case TC_Pvar1:
    case TC_Pvar2:
    case TC_Pvar3:
    case TC_Pvar4: std::fprintf(out, "(%s y %f)", kRoleGroup[point.ykind - TC_Pvar1], point.yvalue); return true;
    default: return false;
  }
}

bool tTacticManager::SaveGeometry(const TacticGeometry& region, std::FILE* out) {
  switch (region.kind) {
    // Corners (30, -34) and (52, -15) print as (rec ((pt 30.000000 -34.000000))((pt 52.000000
    // -15.000000) )).
    case TG_Rect:
      std::fprintf(out, "(rec (");
      if (!SavePoint(region.point[0], out)) return false;
      std::fprintf(out, ")(");
      if (!SavePoint(region.point[1], out)) return false;
      std::fprintf(out, " ))");
      return true;
    case TG_Triangle:
      std::fprintf(out, "(tri (");
      for (int i = 0; i < 3; ++i) {
        if (i > 0) std::fprintf(out, ")(");
        if (!SavePoint(region.point[i], out)) return false;
      }
      std::fprintf(out, " )");
      return true;
    case TG_Ringsector:
      std::fprintf(out, "(arc (");
      if (!SavePoint(region.point[0], out)) return false;
      std::fprintf(out, ") %f %f %f %f)", region.inner_radius, region.outer_radius, region.start_dir, region.width);
      return true;
    default:
      return false;
  }
}

bool tTacticManager::SaveAction(const TotalAction& list, std::FILE* out) {
  for (const BaseTacticAction& action : list.actions) {
    // Checked before the line is begun, because actor indexes kRoleGroup and 4 stands for none.
    if (action.actor < 0 || action.actor >= TacticPlayer::kRoles) return false;
    std::fprintf(out, "%s%s", action.do_flag ? "(do " : "(dont ", kRoleGroup[action.actor]);
    switch (action.kind) {
      case TAK_PosPoint:
      case TAK_PosRegion:
        std::fprintf(out, "(pos ");
        if (!SavePointOrRegion(action, action.kind == TAK_PosPoint, out)) return false;
        std::fprintf(out, ")");
        break;
      case TAK_DribblePoint:
      case TAK_DribbleRegion:
        std::fprintf(out, "(dribble ");
        if (!SavePointOrRegion(action, action.kind == TAK_DribblePoint, out)) return false;
        std::fprintf(out, ")");
        break;
      case TAK_Pass:
        std::fprintf(out, "(pass ");
        if (action.receiver >= 0 && action.receiver < TacticPlayer::kRoles) {
          std::fprintf(out, "%s", kRoleGroup[action.receiver]);
        }
        break;
      case TAK_Hold: std::fprintf(out, "(hold)"); break;
      case TAK_Mark: std::fprintf(out, "(mark {%d})", action.mark_number); break;
      default: return false;
    }
    std::fprintf(out, ")\n");
  }
  return true;
}

bool tTacticManager::SaveCondition(const TacticCondition& condition, std::FILE* out) {
  if (condition.logic == TL_And || condition.logic == TL_Or) {
    std::fprintf(out, condition.logic == TL_And ? "(condition(and\n" : "(condition(or\n");
    for (const TacticCondition& child : condition.children) {
      // The first child that cannot be written ends the group, and false travels up through the
      // callers to SaveTactic.
      if (!SaveCondition(child, out)) return false;
    }
    return true;
  }
  const int role = condition.AtomRole();
  switch (static_cast<int>(condition.atom)) {
    case TA_BownerOur: std::fprintf(out, "\n\t(bowner our {%d})", condition.number); return true;
    case TA_BownerOpp: std::fprintf(out, "\n\t(bowner opp {%d})", condition.number); return true;
    case TA_NotBownerOpp: std::fprintf(out, "\n\t(not (bowner opp {%d}))", condition.number); return true;
    case TA_NotBownerOur: std::fprintf(out, "\n\t(not (bowner our {%d}))", condition.number); return true;
    case TA_NotBownerPvar1:
    case TA_NotBownerPvar1 + 1:
    case TA_NotBownerPvar1 + 2:
    case TA_NotBownerPvar1 + 3: std::fprintf(out, "\n\t(not (bowner %s))", kRoleGroup[role]); return true;
    case TA_InPvar1:
    case TA_InPvar1 + 1:
    case TA_InPvar1 + 2:
    case TA_InPvar1 + 3:
      std::fprintf(out, "\n\t(in %s ", kRoleGroup[role]);
      if (!SaveGeometry(condition.region, out)) return false;
      std::fprintf(out, ")");
      return true;
    case TA_BownerPvar1:
    case TA_BownerPvar1 + 1:
    case TA_BownerPvar1 + 2:
    case TA_BownerPvar1 + 3: std::fprintf(out, "\n\t(bowner %s)", kRoleGroup[role]); return true;
    case TA_PposOur:
    case TA_PposOpp:
      std::fprintf(out, "\n\t(ppos %s {%d} %d %d ", condition.atom == TA_PposOur ? "our" : "opp", condition.number,
                   condition.minimum, condition.maximum);
      if (!SaveGeometry(condition.region, out)) return false;
      std::fprintf(out, ")");
      return true;
    case TA_Bpos:
      std::fprintf(out, "\n\t(bpos ");
      if (!SaveGeometry(condition.region, out)) return false;
      std::fprintf(out, ")");
      return true;
    case TA_False: std::fprintf(out, "\n\t(false)"); return true;
    default: return false;
  }
}

bool tTacticManager::SaveStage(const TacticStage& stage, std::FILE* out) {
  std::fprintf(out, "((%d(\n", stage.timeout);
  return SaveCondition(stage.condition, out) && SaveAction(stage.actions, out);
}

bool tTacticManager::SaveTactic(std::FILE* out) {
  // Walks the whole list, whatever count says, and stops at the first tactic that fails; what was
  // written before stays in the output.
  for (const Tactic& tactic : tactics) {
    std::fprintf(out, "(tactic((name \"%s\")(pnum %d)\n", tactic.name, tactic.pnum);
    if (!SaveCondition(tactic.start, out)) return false;
    std::fprintf(out, "\n(stagenum %d)(priority %f))\n", tactic.stage_count, tactic.priority);
    for (const TacticStage& stage : tactic.stages) {
      if (!SaveStage(stage, out)) return false;
    }
    std::fprintf(out, "\n(succ ");
    if (!SaveCondition(tactic.success, out)) return false;
    std::fprintf(out, "\n fail ");
    if (!SaveCondition(tactic.failure, out)) return false;
    std::fprintf(out, "\n else ");
    if (!SaveCondition(tactic.otherwise, out)) return false;
    std::fprintf(out, ")\n");
  }
  return true;
}

bool tTacticManager::SaveTactic() {
  // Mode w empties a file of that name in the working directory before anything is written, so
  // even a failed dump replaces an earlier one.
  std::FILE* out = std::fopen("./ShowTacticText.txt", "w");
  if (out == nullptr) return false;
  const bool written = SaveTactic(out);
  std::fclose(out);
  return written;
}
