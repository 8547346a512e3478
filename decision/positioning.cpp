/*
 * Moves a field player when he has no better action: each call picks attack or defence, finds a
 * target point and proposes a run there to the Mediator. Positioning makes the choice; Defense
 * builds a DF_Arrangement, adjusts its point and stores it in a three-cycle history. The target
 * then goes to the shared Action, where SetPositioningInfo must come before position(), since
 * position() works from the stored Target, Speed, Buffer, Priority and Type. Installed schemes get
 * the first chance there, and the plain run is the fallback. The own goal line lies at x = -hl.
 */
#include "decision/positioning.h"

#include <algorithm>
#include <cmath>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "tactic/tactic.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr float hl = ServerParam::semi_pitch_length;

bool Back(const Player& p) { return IsBackRole(p.rolename); }
bool Mid(const Player& p) { return IsMidfielderRole(p.rolename); }
bool Forward(const Player& p) { return IsForwardRole(p.rolename); }
bool Central(const Player& p) { return IsCentralRole(p.rolename); }
bool Left(const Player& p) { return IsLeftRole(p.rolename); }
bool Right(const Player& p) { return IsRightRole(p.rolename); }

TVector<float> NextBall() { return wm::situation.NextControlBallPos(); }
float Dist(const TVector<float>& a, const TVector<float>& b) { return (a - b).mod(); }
// A zero vector gives a zero vector instead of a division by zero. GetDefenseSpeed relies on this:
// a player standing exactly on his formation point gets speed 0.
TVector<float> Unit(const TVector<float>& v) {
  const float m = v.mod();
  return m > 0.0f ? v / m : TVector<float>();
}
TVector<float> MyDefensivePoint() {
  return wm::formation.GetDefensivePoint(NextBall());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The run

void PositionAction::AddScheme(PositionScheme* scheme) {
  // installed_ keeps the pointer so that RunPS can write the current run type into the scheme
  // before any scheme is pondered.
  if (num_installed_ < kMaxSchemes) installed_[num_installed_++] = scheme;
  Schemes.AddGoing(scheme);
}

// Stores what position() will use. A tactic action of kind TAK_PosPoint or TAK_PosRegion then
// replaces the caller's target and speed, while buffer, priority and type stay the caller's.
void PositionAction::SetPositioningInfo(const TVector<float>& target, float speed, float buffer, float priority,
                                        ActionType type, int mode) {
  Target = target;
  Speed = Agent::scontrol.reducespeed(target, speed, type, mode);
  Type = type;
  Buffer = buffer;
  Priority = priority;
  const BaseTacticAction& ta = wm::tacticmanager.CurrentAction();
  if (ta.kind == TAK_PosPoint || ta.kind == TAK_PosRegion) {
    const float line = wm::FieldInfo.GetOffsideLine();
    Target = ta.GetTargetPos();
    // A tactic target beyond the offside line is pulled to 1 m behind it: with the line at 20, a
    // target at x = 25 becomes 19, while one at 19.5 stays.
    if (Target.x > line) Target.x = line - 1.0f;
    const float s = wm::Self.player_speed_max;
    Speed = Agent::scontrol.reducespeed(target, s - 0.1f, type, mode);
    if (wm::Self.pos.x > 30.0f) Speed = s;
    Log::rec.LogAction(38, "Do Action:Run to Position(%f,%f)", Target.x, Target.y);
  }
}

// Ponder is optional and runs first, so it can prepare what Executor uses. A scheme without an
// Executor counts as not carried out, and RunPS goes on to the next.
bool PositionAction::RunScheme(PositionScheme* scheme) {
  if (scheme->Ponder != nullptr) scheme->Ponder(scheme);
  return scheme->Executor != nullptr && scheme->Executor(scheme);
}

// Tries the active schemes in turn and stops at the first that succeeds, so at most one command is
// proposed here, under the scheme's own type and priority. False tells position() to make the
// ordinary run.
bool PositionAction::RunPS() {
  for (int i = 0; i < num_installed_; ++i) installed_[i]->RunType = Type;
  Schemes.Update(wm::situation.CurrentTime);
  for (Scheme* s = Schemes.FirstActive(); s != nullptr; s = Schemes.NextActive()) {
    PositionScheme* ps = static_cast<PositionScheme*>(s);
    if (RunScheme(ps)) {
      Agent::mediator.enroll(ps->command, ps->ProposalType, ps->ProposalPriority);
      return true;
    }
  }
  return false;
}

// Fills the command for a player in an offside position. The ordinary run is written first as the
// default; a full dash along the body axis replaces it only when every condition below holds.
void PositionAction::BackOnside(Command& command) {
  const MySelf& me = wm::Self;
  Agent::motion.go_to(Target, Speed, command);
  const FieldState& fs = wm::situation.current;
  // The costlier dash needs stamina above 3200 and a teammate numbered 1 to 11 in control of the
  // ball.
  if (me.stamina <= 3200.0f || !fs.ismine || !(fs.player >= 1 && fs.player <= 11)) return;
  const Player& H = wm::MyPlayer(fs.player);
  // The controller must be a likely passing partner: in the same line and on the same side as the
  // agent, where a midfielder on either end fits any line and a central player any side.
  const bool lines = Mid(me) || Mid(H) || (Forward(me) && Forward(H)) || (Back(me) && Back(H));
  const bool sides = Central(me) || Central(H) || (Left(me) && Left(H)) || (Right(me) && Right(H));
  const bool play =
      (fs.hold > 0.01f && Player::IsMyPlayer(wm::FieldInfo.GetPlayer_Close2Ball(0).unum)) || fs.cycles < 3.0f;
  if (!(lines && sides && play)) return;
  // Run back onside without turning: forward when facing the own goal, backward when
  // facing the opponents' goal, as long as one dash keeps me behind the line.
  const float f = std::fabs(me.bodyfacing);
  const float line = wm::FieldInfo.GetOffsideLine();
  const float max_power = ServerParam::max_power;
  // Within 20 degrees of facing the own goal a forward dash moves almost straight back, so it
  // needs no check against the line.
  if (std::fabs(f - 180.0f) < 20.0f) {
    command.dash(max_power);
  } else if (std::fabs(f - 90.0f) > 45.0f) {
    // My x after one full dash of that power: forward along the body, or backward, which
    // the server carries out at the back dash rate of the forward push.
    auto x_after = [&](float power) {
      TVector<float> v =
          me.vel + Polar2Vector(Actions::DashGain(power) * Skill::action.Dashrate(), me.bodyfacing);
      // The push is added to the present velocity and the sum cut to the player's top speed;
      // without the cut the predicted x would lie too far along the dash.
      if (v.mod() > me.player_speed_max) v = Unit(v) * me.player_speed_max;
      return me.pos.x + v.x;
    };
    // Here the body is within 45 degrees of the pitch's long axis: at 150 degrees the dash is
    // forward, at 30 backward. Facing more sideways than that, or failing the x check, leaves the
    // go_to command in place.
    if (f > 90.0f) {
      if (x_after(max_power) < line) command.dash(max_power);
    } else {
      if (x_after(-max_power) < line + 1.0f) command.dash(-max_power);
    }
  }
}

// Proposes this cycle's positioning command: a scheme's if one succeeds, otherwise the offside
// run, the run to Target, or staying put once within Buffer of it.
void PositionAction::position() {
  if (RunPS()) return;
  const MySelf& me = wm::Self;
  Command command;
  if (Type == Action_positioning_offside) {
    BackOnside(command);
  } else if (Dist(me.pos, Target) > Buffer) {
    // May move Target itself out of a forbidden zone. When it returns false no run is written into
    // the command.
    if (InvalidZoneAdjust(Target)) {
      float speed = Speed;
      // Slow runs are cut further for a strained player, or for a forward already ahead of his
      // target, to save stamina.
      if (speed <= 0.4f && ((Forward(me) && me.pos.x > Target.x) || me.IsStrained())) {
        if (me.stamina >= 4500.0f) {
          const float thr = ServerParam::recover_dec_thr;
          // r is the share of stamina left above the recovery threshold, so the speed falls to
          // zero towards it. With a threshold of 0.3 and stamina at 0.8 of the maximum, r = 0.5 /
          // 0.7 = 0.71, and a speed of 0.4 becomes about 0.2.
          const float r = (me.stamina / ServerParam::stamina_max - thr) / (1.0f - thr);
          speed = r * r * speed;
        } else {
          speed = 0.0f;
        }
      }
      Agent::motion.go_to(Target, speed, command);
    }
  } else {
    command.stay(Type == Action_positioning_offense ? 0.0f : 360.0f);
  }
  Agent::mediator.enroll(command, Type, Priority);
}

// True means the target may be used, either as given or moved to a legal place for this play mode;
// false means no replacement is known and the run should be dropped.
bool PositionAction::InvalidZoneAdjust(TVector<float>& target) {
  if (!wm::FieldInfo.IsInvalidZone(target)) return true;
  const float r = 0.5f + ServerParam::offside_kick_margin;
  const TVector<float> B = wm::ball.pos;
  const MySelf& me = wm::Self;
  switch (wm::situation.PlayMode) {
    case PM_Their_Corner_Kick: case PM_Their_Free_Kick: case PM_My_Offside: case PM_My_Catch_Fault:
    case PM_My_Back_Pass: {
      const Line L = Line::FromTwoPoints(me.pos, target);
      float a;
      // When the ball lies beside the path, the target moves to the side on which the path already
      // passes it. With the ball at (0, 0), a run from (-20, 2) to (5, 2) has its foot at (0, 2),
      // so the target becomes (0, r).
      if (L.InBetween(B, me.pos, target)) {
        const TVector<float> F = L.Foot(B);
        a = (F - B).Angle();
        if (Dist(F, B) <= 0.001f) a += 90.0f;
      } else {
        // Otherwise the target keeps its direction from the ball and only its distance changes to
        // r.
        a = (target - B).Angle();
      }
      target = B + Polar2Vector(r, a);
      if (wm::situation.PlayMode == PM_My_Offside) target.x = std::min(target.x, B.x - 1.0f);
      return true;
    }
    case PM_Their_Goal_Kick:
      // Steps 1 m outside the opponents' penalty area, keeping y.
      target.x = hl - ServerParam::penalty_area_length - 1.0f;
      return true;
    case PM_Their_Kick_In:
      target = B + Unit(target - B) * r;
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------
// The choice

Positioning::Positioning() {
  // Each slot owns one arrangement until the destructor. Defense overwrites it in place, so a
  // pointer from HistoryTask changes content when its slot is reused three cycles later.
  for (HistorySlot& slot : DefenseHistory) slot.task = new DF_Arrangement();
}

Positioning::~Positioning() {
  for (HistorySlot& slot : DefenseHistory) delete slot.task;
}

// Looks up the arrangement of cycle t, or null if none was stored then. The double modulo keeps
// the index in 0 to 2 for negative t (-1 gives 2), and the cycle check rejects a slot that holds
// another cycle's task.
const DF_Arrangement* Positioning::HistoryTask(int t) const {
  const HistorySlot& slot = DefenseHistory[((t % 3) + 3) % 3];
  return slot.cycle == t ? slot.task : nullptr;
}

// True sends the agent to Offense. Our set plays always attack; after that the answer depends on
// the attack mode, the agent's line and how dangerous the ball's next position is.
bool Positioning::ChooseOffense() {
  const MySelf& me = wm::Self;
  const Situation& s = wm::situation;
  if (s.gamestate == GS_Our_Set_Play) return true;
  const FieldState& fs = s.current;
  if (s.AttackMode) {
    if (!Back(me)) return true;
    if (wm::FieldInfo.GetDefensiveSensitivity(NextBall()) <= 0.7f) return true;
    if (Central(me)) return false;
    // With the ball in a sensitive place, a side back joins the attack only if a back on his own
    // side controls it, attack is practically 1 and no opponent is within 2 m of the ball.
    if (std::fabs(fs.attack - 1.0f) > 0.001f || !(fs.player >= 1 && fs.player <= 11)) return false;
    const Player& p = wm::MyPlayer(fs.player);
    if (p.rolename[0] == ' ' || !Back(p)) return false;
    if (!((Left(p) && Left(me)) || (Right(p) && Right(me)))) return false;
    // No opponent listed: none is near the ball (the empty list's stand-in would be
    // measured at the centre spot).
    Field& f = wm::FieldInfo;
    return f.num_opponents == 0 || Dist(f.TheirPlayer_Close2Ball(0).pos, wm::ball.pos) > 2.0f;
  }
  if (Forward(me)) return fs.attack > 0.0f;
  if (Back(me)) return false;
  const float defsens = wm::ball.GetDefsensitivity();
  // Left for players who are neither forwards nor backs. With attackness 0.6 and defendness 0.5 he
  // attacks when attack is at least 0.4 and the ball's sensitivity is below 0.5.
  return !(fs.attack < 1.0f - me.attackness() || defsens >= 1.0f - me.defendness());
}

void Positioning::Position() {
  if (ChooseOffense()) Offense();
  else Defense();
}

void Positioning::Offense() {
  const float x = wm::ball.pos.x;
  // The bar falls as the ball advances: 0.35 at the own goal line, 0.2 at halfway, 0.05 at the far
  // goal line. A player at or below it keeps the defensive formation in play on.
  if (wm::Self.attackness() <= 0.2f - 0.15f * x / (ServerParam::pitch_length / 2.0f) &&
      wm::situation.PlayMode == PM_Play_On)
    DefensiveFormation();
  else
    OffensiveFormation();
}

void Positioning::OffensiveFormation() {
  const MySelf& me = wm::Self;
  // A lost ball is tolerated only in play on; without a valid position nothing is proposed.
  if (!wm::ball.pos_valid() || (wm::ball.lost && wm::situation.PlayMode != PM_Play_On)) return;
  Field& f = wm::FieldInfo;
  const float line = f.GetOffsideLine();
  if (f.IsOffside()) {
    Log::rec.LogAction(30, "offside! Selppos.x%.1f OffsidelLine%.2f", me.pos.x, line);
    Action.SetPositioningInfo(TVector<float>(line - 1.0f, me.pos.y), 1.0f, 0.5f, 0.8f, Action_positioning_offside, 2);
  } else if (f.Maybeoffside()) {
    Log::rec.LogAction(30, "suspicous offside %d", f.GuessOffside());
    Action.SetPositioningInfo(TVector<float>(me.pos.x - 1.0f, me.pos.y), 0.7f, 0.5f, 0.8f,
                              Action_positioning_offense, 2);
  } else {
    TVector<float> p = wm::formation.GetOffensivePoint(NextBall());
    // Midfielders stay at least 10 m behind the offside line: with the line at 30, a formation
    // point at x = 25 becomes 20.
    if (Mid(me)) p.x = std::min(p.x, line - 10.0f);
    Action.SetPositioningInfo(p, 1.0f, ClientParam::pos_deviation_max, 0.8f, Action_positioning_offense, 1);
  }
  Action.position();
}

void Positioning::DefensiveFormation() {
  if (wm::ball.conf < 0.8f) return;
  Action.SetPositioningInfo(MyDefensivePoint(), 0.4f, ClientParam::pos_deviation_max, 0.8f,
                            Action_positioning_defense, 1);
  Action.position();
}

// ---------------------------------------------------------------------------------------
// Defence

bool Positioning::CornerKickPointOf(int role, float by, bool fresh, TVector<float>& p, float& speed) {
  // Gives the fixed place for a role at their corner, by the side of the ball's y. Within 20 m of
  // the middle it returns false and leaves p and speed untouched.
  if (by >= -20.0f && by <= 20.0f) return false;
  const bool top = by > 20.0f;  // ball y > 20
  p = TVector<float>();
  // The two sides are close to mirror images with roles swapped in pairs: 2 with 4, 3 with 5, 7
  // with 8, 10 with 11. Changing one entry usually means changing its partner's on the other side.
  switch (role) {
    case 2: p = top ? TVector<float>(-46, -7) : TVector<float>(-47, -25); break;
    case 3: p = top ? TVector<float>(-42, 20) : TVector<float>(-52, -20); break;
    case 4: p = top ? TVector<float>(-47, 25) : TVector<float>(-46, 7); break;
    case 5: p = top ? TVector<float>(-52, 20) : TVector<float>(-42, -20); break;
    case 6: p = top ? TVector<float>(-37, 20) : (fresh ? TVector<float>(-37, -20) : TVector<float>()); break;
    case 7: p = top ? TVector<float>(-46, 5) : (fresh ? TVector<float>(-42.8f, -30.5f) : TVector<float>()); break;
    case 8: p = top ? TVector<float>(-42.5f, 30.5f) : (fresh ? TVector<float>(-46, -5) : TVector<float>()); break;
    case 9: p = top ? TVector<float>(0, 16) : TVector<float>(0, -16); break;
    case 10: p = top ? TVector<float>(0, 0) : TVector<float>(-16, -20); break;
    case 11: p = top ? TVector<float>(-18, 20) : TVector<float>(0, 0); break;
    default: break;
  }
  speed = top ? 1.0f : 0.5f;
  return true;
}

bool Positioning::CornerKickPoint() {
  if (wm::situation.PlayMode != PM_Their_Corner_Kick) return false;
  TVector<float> p;
  float speed = 0.0f;
  if (!CornerKickPointOf(wm::Self.role, wm::ball.pos.y, wm::Self.stamina > 3500.0f, p, speed)) return false;
  Agent::motion.go_to(p, speed);
  return true;
}

// Roles 2 to 5 line up just in front of the goal line at y of 3 and 6 either side; 6 to 8 fill the
// centre only when fresh. Role 1 stands 2 m further out.
TVector<float> Positioning::WallPointOf(int role, bool fresh) {
  switch (role) {
    case 1: return TVector<float>(-50, 0);
    case 2: return TVector<float>(-52, -6);
    case 3: return TVector<float>(-52, -3);
    case 4: return TVector<float>(-52, 6);
    case 5: return TVector<float>(-52, 3);
    case 6: return fresh ? TVector<float>(-52, 0) : TVector<float>();
    case 7: return fresh ? TVector<float>(-52, -1) : TVector<float>();
    case 8: return fresh ? TVector<float>(-52, 1) : TVector<float>();
    default: return TVector<float>();
  }
}

bool Positioning::FreeKickWall() {
  const int mode = wm::situation.PlayMode;
  if (mode != PM_Their_Free_Kick && mode != PM_Their_Back_Pass && mode != PM_My_Back_Pass &&
      mode != PM_Their_Indirect_Free_Kick)
    return false;
  const TVector<float> ball = wm::ball.pos;
  // Only for a ball within 17.5 m of the own goal line and 20 m of the middle; forwards never
  // join.
  if (!(ball.x < -35.0f && ball.y > -20.0f && ball.y < 20.0f) || Forward(wm::Self)) return false;
  const TVector<float> p = WallPointOf(wm::Self.role, wm::Self.stamina > 3500.0f);
  Agent::motion.go_to(p, 0.7f);
  Agent::motion.go_to(p, 1.0f);
  return true;
}

void Positioning::Defense() {
  const MySelf& me = wm::Self;
  Field& f = wm::FieldInfo;
  if (!Back(me) && !wm::ball.pos_valid()) return;
  // Only backs get this far without a valid ball. They too give up when the opponent listed first
  // by InBehind is more than 7 m ahead of them in x.
  if (!wm::ball.pos_valid() && f.num_opponents > 0 && f.TheirPlayer_InBehind(0).pos.x > me.pos.x + 7.0f) {
    Log::rec.LogAction(5, "Ball Invalid");
    return;
  }
  const float offside = f.GetOffsideLine();
  const float line = Forward(me) ? offside - 10.0f : offside - 1.0f;

  bool searched = false;
  DF_Arrangement& task = CurrentArrangement;
  auto formation_task = [&](const TVector<float>& point) {
    task = DF_Arrangement();
    task.defender = Agent::MyNumber;
    task.defendee = DF_Arrangement::kFormationTask;
    task.dftype = DF_Formation;
    task.valid = true;
    task.dfpoint = point;
  };
  // Players with defendness of 0.6 or more skip both offside branches and go straight to the
  // defensive search.
  if (me.defendness() < 0.6f && f.IsOffside()) {
    formation_task(TVector<float>(line, me.pos.y));
    Log::rec.LogAction(30, "offside! Selppos.x%.1f OffsidelLine%.2f", me.pos.x, offside);
    Log::rec.LogAction(30, "I'll run back to:%.2f", task.dfpoint.x);
  } else if (me.defendness() < 0.6f && f.Maybeoffside()) {
    formation_task(me.pos);
    Log::rec.LogAction(30, "suspicous offside %d", f.GuessOffside());
  } else if (MakeDefenseDecision()) {
    // Read only after MakeDefenseDecision has succeeded. An invalid assignment ends the cycle
    // before anything is proposed or stored in the history.
    task = GetAssignment();
    searched = true;
    if (!task.valid) return;
  } else {
    if (Skill::tackle.TackableForward()) Skill::tackle.DoTackle(100.0f, 1.001f);
    if (me.stamina < 3500.0f) return;
    TVector<float> p = MyDefensivePoint();
    // A player ahead of his point holds his x and shifts only in y; one behind it advances no
    // further than the line. From x = -30 with the point at -5 and the line at -8, he goes to -8.
    p.x = me.pos.x > p.x ? me.pos.x : std::min(p.x, line);
    formation_task(p);
  }

  // The fixed points of their set plays outrank the run below.
  CornerKickPoint();
  FreeKickWall();

  ActionType type = Action_none;
  switch (task.dftype) {
    case DF_Mark:
      Log::rec.LogAction(5, "[Defence]I am doing Mark");
      type = Action_positioning_mark;
      break;
    case DF_Block:
      // CloseBlock and Protect change the task before it is copied below, so the history holds the
      // point actually used.
      CloseBlock(task);
      Log::rec.LogAction(5, "[Defence]I am doing Block");
      type = Action_positioning_block;
      break;
    case DF_Formation:
      Log::rec.LogAction(5, "[Defence]I am doing Formation");
      type = Action_positioning_defense;
      Protect(task);
      break;
    case DF_Press:
      Log::rec.LogAction(5, "[Defence]I am doing Press");
      type = Action_press;
      break;
    default: break;
  }
  const int now = wm::situation.CurrentTime;
  HistorySlot& slot = DefenseHistory[((now % 3) + 3) % 3];
  *slot.task = task;
  // The cycle stamp is what HistoryTask checks. The slot is filled before the tackle branch, so a
  // cycle that ends in a tackle is recorded too.
  slot.cycle = now;
  Log::rec.LogAction(5, "DF point(%.2f %.2f)", task.dfpoint.x, task.dfpoint.y);
  if (task.dftype == DF_Block && Skill::tackle.Tackable()) {
    Skill::tackle.DoTackle(100.0f, 1.0f);
    return;
  }

  const float ball_x = wm::ball.pos.x;
  float buffer;
  // With the ball beyond x = 30 a looser 2 m buffer spares small corrections. In play on this
  // applies only to formation tasks from the search, in other modes only to backs.
  if (searched && task.dftype == DF_Formation && ball_x > 30.0f) buffer = 2.0f;
  else if (wm::situation.PlayMode == PM_Play_On) buffer = 0.5f;
  else buffer = ball_x > 30.0f && Back(me) ? 2.0f : 0.5f;
  Action.SetPositioningInfo(task.dfpoint, GetDefenseSpeed(task), buffer, 1.0f, type, 0);
  Action.position();
}

float Positioning::GetDefenseSpeed(const DF_Arrangement& task) {
  const MySelf& me = wm::Self;
  const float s = me.player_speed_max;
  switch (task.dftype) {
    case DF_Mark:
      if (task.threat >= 0.85f) return s;
      return Dist(wm::GetPlayer(task.defendee).pos, wm::ball.pos) < 25.0f ? 1.0f : 0.7f;
    case DF_Block:
      // The square root raises a defendness below 1: 0.64 gives a speed of 0.8.
      return task.threat >= 0.7f ? s : std::sqrt(me.defendness());
    case DF_Press:
      return task.threat >= 0.7f ? 1.0f : std::sqrt(me.defendness());
    case DF_Formation: {
      if (!Back(wm::GetPlayer(task.defender))) return 1.0f;
      const TVector<float> u = Unit(task.dfpoint - me.pos);
      // Going upfield, the x part counts only 0.6, so straight forward gives 0.6 and a direction
      // of (0.6, 0.8) about 0.88. Sideways or back, the speed is the defendness itself.
      if (u.x > 0.0f) return TVector<float>(0.6f * u.x, u.y).mod();
      return me.defendness() * u.mod();
    }
    default:
      return 1.0f;
  }
}

void Positioning::CloseBlock(DF_Arrangement& task) {
  const MySelf& me = wm::Self;
  const Player& O = wm::GetPlayer(task.defendee);
  if (Dist(O.pos, me.pos) > ClientParam::block_dist) return;
  // The opponent must be nearly on the ball's spot of control and the agent at least 0.1 m nearer
  // the own goal line, or stepping up would not put him in the way.
  if (O.ActiveRadius(wm::situation.CurrentTime) > 0.6f || me.pos.x > O.pos.x - 0.1f) return;
  const Line L = Line::FromTwoPoints(me.pos, O.pos);
  if (L.dist(wm::ball.pos) > 0.6f) return;
  if (L.IsVertical()) return;  // parallel to the goal line: it never reaches the goal
  // With the agent at (-40, 4) and the opponent at (-35, 8), the line meets x = -52.5 at y = -6,
  // inside the 14.02 m goal, so he closes in. From (-40, 5) and (-35, 10) it gives -7.5 and the
  // task stays unchanged.
  const float y = L.get_y(-hl);
  // The line must reach the own goal line inside the goal.
  if (std::fabs(y) > ServerParam::goal_width / 2.0f) return;
  Log::rec.LogAction(5, "Close Block");
  task.dfpoint = me.pos + Unit(O.pos - me.pos) * 0.7f;
}

// Moves a central back's formation point to cover an unattended opponent in our penalty area while
// the ball is out wide. Any failed condition leaves the task as it was.
void Positioning::Protect(DF_Arrangement& task) {
  const MySelf& me = wm::Self;
  if (!(Central(me) && Back(me))) return;
  const TVector<float> b = NextBall();
  const Situation& s = wm::situation;
  Field& f = wm::FieldInfo;
  if (std::fabs(b.y) < ServerParam::goal_area_width / 2.0f) return;
  if (b.x > ServerParam::penalty_area_length - hl && std::fabs(b.y) < ServerParam::penalty_area_width / 2.0f) return;
  // Only the central back on the ball's side reacts; a leftness of exactly 0.5 serves both sides.
  if ((b.y > 0.0f && me.leftness_ < 0.5f) || (b.y < 0.0f && me.leftness_ > 0.5f)) return;
  if (f.num_opponents == 0) return;
  // Together with the empty-list check above, this makes sure a second entry exists when the
  // ball's controller heads the threat list and is passed over.
  if (f.num_opponents == 1 && s.IsControllerOrFutureController(f.threat_list[0])) return;
  int o = f.threat_list[0];
  if (s.IsControllerOrFutureController(o)) o = f.threat_list[1];
  const TVector<float> O = wm::GetPlayer(o).pos;
  if (Dist(O, task.dfpoint) > 6.0f || !wm::PitchInfo.our_penalty_area.IsWithin(O)) return;
  if (!Line::FromTwoPoints(me.pos, b).InBetween(O, me.pos, b)) return;
  if (f.NumTeammatesInCone(O, 0, 3, 360) > 0) return;
  // Takes the opponent's y but the x nearer the own goal: with him at (-42, 3) and the point at
  // (-45, 0), the new point is (-45, 3).
  task.dfpoint = TVector<float>(std::min(O.x, task.dfpoint.x), O.y);
  Log::rec.LogAction(5, "Positioning Protect ");
}
