/*
 * Turns a cycle with a kickable ball into commands proposed to the mediator. RunHandle fixes the
 * order: TacticMaking measures and updates the schemes, RunCS lets them run the modules,
 * EvaluateModules weighs candidates such as BestPass and BestShoot, and Submit compares the
 * priorities and enrolls. CanHandle has to be called too, since it keeps the handling flag and
 * start cycle that WaitPassLook and the repeat count in Submit rely on. That count in turn limits
 * how long a pass may wait.
 */
#include "decision/ballhandle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/it_scheme_lib.h"
#include "skills/skill.h"
#include "tactic/tactic.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr int kLogBallHandle = 20;

int TacticKind() { return wm::tacticmanager.CurrentAction().kind; }

// The distance from the agent to the nearest known opponent, or -1 when none is known.
float NearestOpponentToMe() {
  const Field& f = wm::FieldInfo;
  // Minus one is a sentinel, not a distance, so a caller has to rule it out before testing for
  // closeness.
  if (f.num_opponents <= 0) return -1.0f;
  return (f.TheirPlayer_Close2Me(0).pos - wm::Self.pos).mod();
}

bool TheirGoalieKnown() {
  const int g = wm::FieldInfo.their_goalie;
  return g >= 1 && g <= 11;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Control schemes
// ---------------------------------------------------------------------------------------

ControlScheme* ControlScheme::Make(int type, float prio, void* block, SchemePredicate active) {
  ControlScheme* s = new ControlScheme;
  s->SetEternal(prio);
  s->IsActive = active;
  s->Type = type;
  s->data = block;
  return s;
}

ControlScheme* ControlScheme::MakePass(float prio, const PassControl& control, SchemePredicate active) {
  void* block = Scheme::AllocData(sizeof(PassControl));
  // The scheme gets its own copy, so the caller's record may go out of scope; a byte copy needs
  // PassControl to stay trivially copyable.
  std::memcpy(block, &control, sizeof control);
  return Make(RunPass, prio, block, active);
}

ControlScheme* ControlScheme::MakeEnable(float prio, bool pass, bool dribble, bool shoot) {
  unsigned char* flags = static_cast<unsigned char*>(Scheme::AllocData(3));
  // RunScheme reads the bytes in this same order, so the two places have to change together.
  flags[0] = pass;
  flags[1] = dribble;
  flags[2] = shoot;
  return Make(SetEnabled, prio, flags);
}

// ---------------------------------------------------------------------------------------
// The cycle's handling
// ---------------------------------------------------------------------------------------

bool BallHandle::CanHandle() {
  if (!wm::ball.kickable) {
    Handling = false;
    return false;
  }
  if (!Handling) {
    Handling = true;
    HandleStartCycle = wm::CurrentCycle();
  }
  return true;
}

// With submit false the candidates and priorities are still computed, but Submit's proposals are
// left out and the repeat count and last action stay as they were.
void BallHandle::RunHandle(bool submit) {
  HandledCycle = wm::CurrentCycle();
  ResetModule();
  TacticMaking();
  RunCS();
  EvaluateModules();
  if (submit) Submit();
}

bool BallHandle::HandledThisCycle() const { return HandledCycle == wm::CurrentCycle(); }

void BallHandle::ResetModule() {
  BHpass::ResetAround();
  BHshoot::ResetAround();
  BHdribble::ResetAround();
}

float BallHandle::PressureOf(float x) {
  if (x <= 0.3f) return x;
  if (x <= 0.5f) return 0.3f + 2.5f * (x - 0.3f);
  return 0.8f + 0.2f * (x - 0.5f);
}

void BallHandle::TacticMaking() {
  BHCharacter& c = Agent::bhcharacter;
  const TVector<float> me = wm::Self.pos;
  // The centre has to be set before the weighing, because DribbleValue and PassValue ask for
  // sensitivities relative to it.
  c.SetCenter(me, wm::FieldInfo.GetOffensiveSensitivity(me), wm::FieldInfo.GetDefensiveSensitivity(me));
  // Open degree counts three times as much as obstruction: 0.4 and 0.2 give 1.4 / 4 = 0.35, which
  // PressureOf turns into 0.425.
  const float x = (3.0f * c.Cal_OpenD_Aroundme() + c.Cal_DefD_Aroundme()) * 0.25f;
  c.Pressure = PressureOf(x);
  const int now = wm::CurrentCycle();
  ControlSchemes.Update(now);
  Evaluators.Update(now);
}

void BallHandle::RunCS() {
  for (Scheme* s = ControlSchemes.FirstActive(); s != nullptr; s = ControlSchemes.NextActive())
    if (!RunScheme(static_cast<ControlScheme*>(s))) break;
}

// Follows the successors until the chain ends or a run condition fails. A failed condition drops
// only the rest of this chain and still returns true, so RunCS goes on to the next scheme; Stop
// alone returns false and ends the walk.
bool BallHandle::RunScheme(ControlScheme* s) {
  while (s != nullptr && s->RunCondition(s)) {
    switch (s->Type) {
      case ControlScheme::RunAll:
        BHshoot::Execute(nullptr);
        BHdribble::Execute(nullptr);
        BHpass::Execute(nullptr);
        break;
      case ControlScheme::RunPass: BHpass::Execute(s->data); break;
      case ControlScheme::RunShoot: BHshoot::Execute(s->data); break;
      case ControlScheme::RunDribble: BHdribble::Execute(s->data); break;
      case ControlScheme::SetEnabled:
        if (s->data != nullptr) {
          const unsigned char* flags = static_cast<const unsigned char*>(s->data);
          BHpass::Enabled = flags[0] != 0;
          BHdribble::Enabled = flags[1] != 0;
          BHshoot::Enabled = flags[2] != 0;
        }
        break;
      case ControlScheme::Stop: return false;
      default: break;
    }
    s = s->Successor;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Weighing
// ---------------------------------------------------------------------------------------

float BallHandle::ShotSpeedValue(float v) {
  // The value falls as v grows and steps down at both limits: from about 0.74 to 0.675 at 1.3, and
  // from 0.6 to about 0.47 at 1.6. Above 3 it is negative.
  if (v < 1.3f) return 1.0f - v / 5.0f;
  if (v < 1.6f) return 1.0f - v / 4.0f;
  return 1.0f - v / 3.0f;
}

float BallHandle::DribbleConeValue(int r, int t, int u) {
  // The counts are nested, so the nearest occupied range picks the formula. One opponent at 10 m
  // gives 0.6 - 0.2 = 0.4, one at 6 m gives 0.4 - 0.05 - 0.2 = 0.15. Crowded cones go below zero,
  // down to -0.25.
  if (r == 0) return 0.8f;
  if (t == 0) return (r < 3 ? 0.7f - 0.1f * r : 0.4f) - 0.2f;
  if (u == 0) return (t < 3 ? 0.5f - 0.1f * t : 0.2f) - (r < 3 ? 0.05f * r : 0.15f) - 0.2f;
  return (u < 3 ? 0.4f - 0.1f * u : 0.1f) - (t < 3 ? 0.05f * t : 0.15f) - 0.2f;
}

float BallHandle::PassGoalwardValue(int R, int U, int W) {
  // One opponent at 9 m gives 0.7, one at 6 m gives 0.5 - 0.05 = 0.45 and one at 3 m gives 0.3 -
  // 0.05 = 0.25; the lowest value is 0.
  if (R == 0) return 1.0f;
  if (U == 0) return R < 2 ? 0.8f - 0.1f * R : 0.6f;
  if (W == 0) return (U < 3 ? 0.6f - 0.1f * U : 0.3f) - (R < 2 ? 0.05f * R : 0.1f);
  return (W < 3 ? 0.4f - 0.1f * W : 0.1f) - (U < 2 ? 0.05f * U : 0.1f);
}

float BallHandle::ShootValue() {
  Field& field = wm::FieldInfo;
  const TVector<float> me = wm::Self.pos;
  const float off = 0.8f * field.GetOffensiveSensitivity(me);
  const float d = (wm::PitchInfo.theirgoal - me).mod();
  float e = ShotSpeedValue(BestShoot.speed);
  // This call also prepares ShootCommand, which Submit enrolls as it stands, so the weighing has
  // to come before Submit.
  if (shoot(BestShoot, ShootCommand) == 4) e = std::min(e + 0.2f, 1.0f);
  float f = field.dirdanger.DirConf(BestShoot.angle);
  if (d > 20.0f) f -= (d - 20.0f) * 0.01f;
  float g = 0.5f * e + 0.6f - (0.9f - f) * 0.1f;
  const bool keeper_known = TheirGoalieKnown();
  const Player* keeper = keeper_known ? &wm::TheirTeam[field.their_goalie - 1] : nullptr;
  if (f < 0.9f && !(keeper != nullptr && keeper->pos_valid())) g -= 0.5f;
  if (d > 25.0f) {
    // The cut is counted from 20 m but applies only beyond 25 m, so it sets in at about 0.2 and
    // reaches 0.4 at 30 m.
    g -= (d - 20.0f) * 0.04f;
    if (f < 0.85f) g -= 0.3f;
  }
  float h = std::max(std::min(g, 1.0f), off);
  if (BestShoot.avoidance <= 0.01f && BestShoot.post <= 0.01f && keeper != nullptr &&
      wm::CurrentCycle() - keeper->last_seen_time <= 2)
    h = 1.0f;
  const int kind = TacticKind();
  if (kind == TAK_Shoot) h *= 2.0f;
  else if (kind == TAK_DontShoot) h *= 0.5f;
  return h;
}

float BallHandle::DribbleValue() {
  BHCharacter& c = Agent::bhcharacter;
  const float dd = DribbleDirection;
  const float gd = wm::ball.dir_to_theirgoal;
  const float RO = c.Get_Relative_Offensive_Sensitivity(dd);
  // The plain mean of two angles can point the wrong way across the 180 degree seam, so the mean
  // or its opposite is kept, whichever is nearer to the dribble. For dd = 170 and gd = -170 the
  // mean 0 is 170 degrees off, its opposite only 10.
  const float mid = (gd + dd) / 2.0f;
  const float o = std::fabs(NormalizeAngle(mid - dd, -180.0f)) <= std::fabs(NormalizeAngle(mid + 180.0f - dd, -180.0f))
                      ? NormalizeAngle(mid, -180.0f)
                      : NormalizeAngle(mid + 180.0f, -180.0f);
  // The width follows the angle between dribble and goal but never falls below 60: 20 degrees
  // apart gives 60, 100 apart gives 100.
  const float w = 2.0f * std::max(30.0f, std::fabs(NormalizeAngle(dd - gd, -180.0f)) / 2.0f);
  const Field& field = wm::FieldInfo;
  const float e = DribbleConeValue(field.NumOpponentsInCone(o, 12.0f, w), field.NumOpponentsInCone(o, 8.0f, w),
                                   field.NumOpponentsInCone(o, 5.0f, w));
  const float kr = ClientParam::k_dribble_rosen, ka = ClientParam::k_dribble_avoid;
  float f = std::min((RO * kr + e * ka) / (kr + ka), 0.98f);
  if (!wm::PitchInfo.their_penalty_area.IsWithin(wm::ball.pos)) {
    const float a = wm::Self.attackness();
    const float s = wm::FieldInfo.GetDefensiveSensitivity(wm::Self.pos);
    // Pressure costs more at low attackness. With pressure 0.8 and s = 0.5, attackness 1 keeps 1 -
    // 0.5 * 0.8 * 0.4 = 0.84 of the value and attackness 0 keeps 0.68.
    f *= 1.0f - (0.5f * (1.0f - a) + 0.5f) * c.Pressure * (0.2f * s + 0.3f);
  }
  const int kind = TacticKind();
  if (kind == TAK_DribbleRegion || kind == TAK_DribblePoint) f *= 1.05f;
  if (kind == TAK_Hold) f *= 1.5f;
  else if (kind == TAK_DontDribble) f *= 0.5f;
  return f;
}

float BallHandle::PassValue() {
  BHCharacter& c = Agent::bhcharacter;
  Field& field = wm::FieldInfo;
  const TVector<float> P = BestPass.ReceivePoint;
  const int n = BestPass.Receiver;
  float RO = c.Get_Relative_Offensive_Sensitivity(P);
  float RD = c.Get_Relative_Defensive_Sensitivity(P);
  const float FD = field.GetDefensiveSensitivity(P);
  const float ROd = c.Get_Relative_Offensive_Sensitivity(BestPass.Direction);
  const float RDd = c.Get_Relative_Defensive_Sensitivity(BestPass.Direction);
  if (ROd > RO) RO = (RO + ROd) / 2.0f;
  if (RDd > RD) RD = (RD + RDd) / 2.0f;
  const float a = wm::Self.attackness();
  const float h = (1.0f - a) * 0.7f * FD + 0.4f;
  const float K = 0.3f * FD;
  const float O = c.Cal_OpenD_Around(P);
  const float J = 2.0f * GetPlayerProperty(n).OpenDegree;
  // The weights 0.5, K and 0.1 add up to the divisor. With FD = 0, security 0.9, O = 0.25 and J =
  // 0.5 the result is 0.5 / 0.6, about 0.83.
  float b = (0.5f * BestPass.Security + K * (RD - 0.5f) + 0.1f * (1.5f - 2.0f * O - J)) / (K + 0.6f);
  if (b < 0.85f) {
    if (wm::PitchInfo.their_penalty_area.IsWithin(P)) b *= 0.85f;
    if (b < 0.85f && (wm::ball.pos - P).mod() > 8.0f) b *= 0.85f;
  }
  const float gdir = (wm::PitchInfo.theirgoal - P).Angle();
  const float e = PassGoalwardValue(field.NumOpponentsInCone(P, gdir, 10.0f, 120.0f),
                                    field.NumOpponentsInCone(P, gdir, 8.0f, 120.0f),
                                    field.NumOpponentsInCone(P, gdir, 5.0f, 120.0f));
  const float g = (0.5f * b * b + 0.5f * e) * 0.3f + 0.7f * RO;
  // The weight h sets security against gain and grows as attackness falls where FD is high. For b
  // = 0.8, g = 0.6 and h = 0.4 this is 0.92 / 1.4, about 0.66.
  float m = (b * h + g) / (h + 1.0f);

  const Player& receiver = wm::GetPlayer(n);
  if (IsForwardRole(receiver.rolename) && !IsBackRole(wm::Self.rolename) && field.num_opponents > 0) {
    float u = 30.0f;
    for (int i = 0; i < field.num_opponents; ++i)
      u = std::min(u, (field.TheirPlayer_Close2Me(i).pos - receiver.pos).mod());
    const float v = NearestOpponentToMe();
    if (u < 4.0f && v > 5.0f) m *= 0.3f * BestPass.ForwardFactor + 0.7f;
  }
  // The cap comes before the tactic's factors, so only a pass the tactic favours can exceed 0.99,
  // up to 1.485.
  m = std::min(m, 0.99f);
  const BaseTacticAction& action = wm::tacticmanager.CurrentAction();
  if (action.kind == TAK_Pass && action.GetPassReceiver() == n) m *= 1.5f;
  else if (action.kind == TAK_PassRegion && field.IsPosIn(action, P)) m *= 1.05f;
  else if (action.kind == TAK_DontPass && action.GetPassReceiver() == n) m *= 0.1f;
  return m;
}

void BallHandle::EvaluateModules() {
  if (ShootChosen) BHshoot::Priority = ShootValue();
  if (DribbleValid) BHdribble::Priority = DribbleValue();
  if (BestPassFound == 1) BHpass::Priority = PassValue();
}

// ---------------------------------------------------------------------------------------
// Proposals
// ---------------------------------------------------------------------------------------

bool BallHandle::PassWaits() const {
  const Player& receiver = wm::GetPlayer(BestPass.Receiver);
  const DirectionDanger& dd = wm::FieldInfo.dirdanger;
  const float to_receiver = (receiver.pos - wm::Self.pos).Angle();
  const bool unsure = dd.DirConf(to_receiver) < 0.77f && wm::CurrentCycle() - receiver.last_seen_time > 3;
  if (!unsure && !(dd.DirDanger(BestPass.Direction, 10.0f) > 0.0f)) return false;
  const float nearest = NearestOpponentToMe();
  // A close opponent leaves no time to wait. With none known, the sentinel fails the first test
  // and waiting stays possible.
  if (nearest >= 0.0f && nearest <= 3.0f) return false;
  // Submit counts the waits that won, so after four in a row the pass is kicked instead.
  return !(LastBallAction == Action_pass_waiting && RepeatCount >= 4);
}

bool BallHandle::Submit() {
  Mediator& mediator = Agent::mediator;
  const int kind = TacticKind();
  const int now = wm::CurrentCycle();
  if (ShootChosen) mediator.enroll(ShootCommand, Action_shoot, BHshoot::Priority);

  bool dribble = false;
  // Pass and dribble are alternatives here: the higher priority is proposed, and a tie goes to the
  // pass. A chosen shot is enrolled beside either.
  if (BestPassFound != 1) {
    dribble = DribbleValid;
  } else if (BHpass::Priority >= BHdribble::Priority || !DribbleValid) {
    if (kind != TAK_DontHold && PassWaits()) {
      holdball(ActionCommand);
      mediator.enroll(ActionCommand, Action_pass_waiting, BHpass::Priority);
    } else {
      const int result = pass(BestPass, ActionCommand);
      Log::rec.LogAction(15, "pass kick %d (spd %.2f)", result, BestPass.Speed);
      mediator.enroll(ActionCommand, Action_pass, BHpass::Priority);
      mediator.pass_final_kick = result == 4;
    }
  } else {
    dribble = true;
  }
  if (dribble) {
    SubmittedCycle = now;
    SubmittedDirection = DribbleDirection;
    DoDribble(DribbleDirection, BHdribble::Priority);
  }
  // The hold can stand beside a pass. At 0.1 it is a fallback; under TAK_Hold its 1.0 lies above
  // the 0.99 cap of a pass the tactic does not favour.
  if (!DribbleValid && kind != TAK_DontHold) {
    holdball(ActionCommand);
    mediator.enroll(ActionCommand, Action_hold_ball, kind == TAK_Hold ? 1.0f : 0.1f);
  }

  PrioredCommand best;
  // The winner is read back from the mediator, so a shot that beats a waiting pass breaks the run
  // of waits.
  mediator.Getbestaction(best);
  if (now == HandleStartCycle) RepeatCount = 1;
  else RepeatCount = best.action_type == LastBallAction ? RepeatCount + 1 : 1;
  LastBallAction = best.action_type;
  Log::rec.LogAction(kLogBallHandle, "ball handling: action %d repeated %d", LastBallAction, RepeatCount);
  if (best.action_type == Action_fast_dribble) Skill::interception.it_schemes.AddGoing(IT_after_dribble::Generate());
  return best.action_type != Action_none;
}

bool BallHandle::WaitPassLook() const { return Handling && LastBallAction == Action_pass_waiting; }

// ---------------------------------------------------------------------------------------
// The shortcut pass near the opponent goal
// ---------------------------------------------------------------------------------------

bool BallHandle::CanBeCrazy() {
  const TVector<float> me = wm::Self.pos;
  if (me.x < 40.0f || !wm::PitchInfo.their_penalty_area.IsWithin(me) || std::fabs(me.y) < 5.0f) return false;
  if (ShootChosen) return false;
  // The priorities compared here are filled by EvaluateModules, so this test is meaningful only
  // after it has run.
  if (BestPassFound == 1 && (!DribbleValid || BHpass::Priority >= BHdribble::Priority)) return false;
  if (!TheirGoalieKnown()) return false;
  const Field& field = wm::FieldInfo;
  for (int i = 0; i < field.num_teammates; ++i) {
    const Player& mate = field.MyPlayer_InFront(i);
    if (!mate.pos_valid() || mate.pos.x < 34.0f || mate.pos.y * me.y > 0.0f) continue;
    const TVector<float> rel = mate.pos - me;
    const float d = rel.mod();
    if (d > 20.0f) continue;
    const float pass_dir = rel.Angle();
    const float goal_dir = (wm::PitchInfo.theirgoal - mate.pos).Angle();
    if (field.NumOpponentsInCone(pass_dir, d, 30.0f) > 0) continue;
    if (field.NumOpponentsInCone(mate.pos, goal_dir, (wm::PitchInfo.theirgoal - mate.pos).mod(), 30.0f) > 0) continue;
    // Half-way between the direction to the mate and his direction to the goal, by the shorter
    // turn: 90 and 30 give 60. The first mate to pass the tests is taken, without comparing the
    // rest.
    CrazyDirection = NormalizeAngle(pass_dir + NormalizeAngle(goal_dir - pass_dir, -180.0f) / 2.0f, -180.0f);
    return true;
  }
  return false;
}

void BallHandle::DoCrazyThings() {
  Command command;
  const float speed = std::fabs(wm::Self.pos.y) > 10.0f ? 2.5f : 1.0f;
  const int result = Skill::kick.oakick(speed, CrazyDirection, command, KK_Fast);
  Agent::mediator.pass_final_kick = result == 4;
  // The fixed priority lies just above the caps of 0.99 for a pass and 0.98 for a dribble, before
  // any tactic factor.
  Agent::mediator.enroll(command, Action_pass, 0.995f);
}
