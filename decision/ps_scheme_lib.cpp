/*
 * Builds the special off-ball runs: forwards supporting or closing in on an attack, backs covering
 * the goal, and support at the own side's set plays. Each Generate joins three callbacks into one
 * scheme: the active test decides whether the run applies, the ponder step writes Target, and the
 * executor turns Target into a command with its own proposal priority. The order matters, because
 * the executor uses the Target that the ponder step left. Three of the schemes also keep a stage
 * timer in their data. The active test advances it by one step per call, so a second call in the
 * same cycle would shorten the stages.
 */
#include "decision/ps_scheme_lib.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr int kLog = 36;  // "POS SCHEME"
constexpr float hl = ServerParam::semi_pitch_length;

bool Back(const Player& p) { return IsBackRole(p.rolename); }
bool Mid(const Player& p) { return IsMidfielderRole(p.rolename); }
bool Forward(const Player& p) { return IsForwardRole(p.rolename); }
bool Central(const Player& p) { return IsCentralRole(p.rolename); }
bool Left(const Player& p) { return IsLeftRole(p.rolename); }
bool Right(const Player& p) { return IsRightRole(p.rolename); }

TVector<float> NextBall() { return wm::situation.NextControlBallPos(); }
float Dist(const TVector<float>& a, const TVector<float>& b) { return (a - b).mod(); }
// A vector of length zero gives back a default vector instead of a division by zero, so callers
// need no test of their own when the two points coincide.
TVector<float> Unit(const TVector<float>& v) {
  const float m = v.mod();
  return m > 0.0f ? v / m : TVector<float>();
}
// The range test comes first, so a controller number that names no player is turned down before
// the team test sees it. The active tests rely on this before they look the player up.
bool OurUniform(int n) { return Player::IsUniformNo(n) && Player::IsMyPlayer(n); }
float Stamina() { return wm::Self.stamina; }
int Now() { return wm::situation.CurrentTime; }

// Every kind: priority 0.1, always started, never over, active by its own test.
PositionScheme* NewScheme(SchemePredicate active, PonderFunc ponder, ExecutorFunc executor, ActionType type,
                          void* data) {
  // The caller takes over the new object. The 0.1 set here is just the starting value: an executor
  // that builds a command writes its own ProposalPriority, between 0.7 and 0.85.
  PositionScheme* s = new PositionScheme();
  s->SetEternal(0.1f);
  s->data = data;
  s->CanStart = Scheme::Eternal_True;
  s->IsOver = Scheme::Eternal_False;
  s->IsActive = active;
  s->Ponder = ponder;
  s->Executor = executor;
  s->ProposalType = type;
  return s;
}

// The timer is constructed in place in memory from Scheme::AllocData, because the scheme keeps its
// data as an untyped pointer. Timer() casts that pointer back, so it may be used only on schemes
// whose Generate called NewTimer.
void* NewTimer(int count, int last, int l1, int l2, int l3) {
  Tactic_Struct* t = new (Scheme::AllocData(sizeof(Tactic_Struct))) Tactic_Struct();
  t->Init(count, last, "", l1, l2, l3);
  return t;
}

Tactic_Struct& Timer(Scheme* s) { return *static_cast<Tactic_Struct*>(s->data); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The stage timer

bool Tactic_Struct::DoTiming() {
  // One step of the stage machine. Any end flag stops it; otherwise stage 0 needs the flag of
  // stage 1 to begin, and a later stage lasts while Counter is within its limit. A stage's flag is
  // tested on entry and not again while the stage runs. With a limit of 20, the entering call sets
  // Counter to 1, the next 20 calls pass with Counter 1 to 20, and the one after that finds 21 and
  // clears everything.
  if (Succ || Fail || Else) Active = false;
  const int k = StageNow;
  const bool go_on = Active && ((k == 0 && StageFlags[1]) || (k > 0 && k < 5 && Counter <= Limits[k]));
  if (go_on) {
    // The next stage is tried before the counter is raised, so a set flag moves the run on at
    // once, without waiting for the current limit. Stages cannot be skipped, and none past
    // LastStage is entered.
    if (k < LastStage && k + 1 < 5 && StageFlags[k + 1]) {
      StageNow = k + 1;
      Counter = 1;
    } else {
      ++Counter;
    }
    return true;
  }
  clear();
  return false;
}

// Limits, StageCount and LastStage are kept, so the same timer can start again on a later call.
// The stage flags are lost, which is why the active tests write them anew before each running
// step.
void Tactic_Struct::clear() {
  for (bool& f : StageFlags) f = false;
  Active = Succ = Fail = Else = false;
  Counter = 0;
  StageNow = 0;
}

// While the ball is free, the player expected to reach it counts as its owner. The result may be
// no uniform number at all, so the two team tests below check the range first.
int Tactic_Struct::Owner() {
  return wm::situation.BallFree ? wm::situation.FutureController : wm::situation.BallController;
}
bool Tactic_Struct::Bowner_Our() { return OurUniform(Owner()); }
bool Tactic_Struct::Bowner_Opp() { return Player::IsUniformNo(Owner()) && Player::IsTheirPlayer(Owner()); }
bool Tactic_Struct::Bowner(int n) { return Owner() == n; }

void Tactic_Struct::Init(int count, int last, const char* name, int l1) { Init(count, last, name, l1, 0, 0, 0); }
void Tactic_Struct::Init(int count, int last, const char* name, int l1, int l2) {
  Init(count, last, name, l1, l2, 0, 0);
}
void Tactic_Struct::Init(int count, int last, const char* name, int l1, int l2, int l3) {
  Init(count, last, name, l1, l2, l3, 0);
}
// The name is not stored. Limits[0] has no effect on the timing, since stage 0 waits for a flag
// and not for the counter. A limit left at 0 ends its stage on the call after the entering one,
// because Counter is then already 1.
void Tactic_Struct::Init(int count, int last, const char*, int l1, int l2, int l3, int l4) {
  clear();
  StageCount = count;
  LastStage = last;
  Limits[0] = 0;
  Limits[1] = l1;
  Limits[2] = l2;
  Limits[3] = l3;
  Limits[4] = l4;
}

// ---------------------------------------------------------------------------------------
// A wide forward supports the ball carrier from the flank.

PositionScheme* PS_Flank_Assist::Generate() {
  return NewScheme(PS_Flank_Assist_Active, PS_Flank_Assist_Ponder, PS_Flank_Assist_Executor,
                   Action_positioning_offense, nullptr);
}

// Applies to a wide forward while a teammate who is neither a back nor on the opposite wing is
// about to have the ball. The number is checked before the lookup, and low stamina or a possible
// offside position rules the run out.
bool PS_Flank_Assist::PS_Flank_Assist_Active(Scheme*) {
  const MySelf& me = wm::Self;
  const Situation& s = wm::situation;
  if (!Forward(me) || Central(me) || s.current.attack <= 0.1f || !wm::ball.pos_valid()) return false;
  const int fc = s.FutureController;
  if (!OurUniform(fc)) return false;
  const Player& mate = wm::GetPlayer(fc);
  if (Back(mate) || (Right(mate) && Left(me)) || (Left(mate) && Right(me))) return false;
  if (me.stamina < 3000.0f || wm::FieldInfo.Maybeoffside()) return false;
  const float line = wm::FieldInfo.GetOffsideLine();
  // The line must leave room behind it and be within reach of the ball. With the line at 28, a
  // ball at x 10 passes (18 m), while one at x 5 does not (23 m).
  return line <= 30.0f && line - NextBall().x <= 20.0f;
}

void PS_Flank_Assist::PS_Flank_Assist_Ponder(PositionScheme* s) {
  const MySelf& me = wm::Self;
  const TVector<float> B = NextBall();
  s->Target.x = wm::FieldInfo.GetOffsideLine() - 1.0f;
  // More than 10 m to the side of the ball, the player keeps his own lane. Closer than that he
  // opens a gap of 15 m, held between 5 and 30 m out on his own wing: on the left, a ball at y -20
  // gives -30 instead of -35, and a ball at y 12 gives -5 instead of -3.
  if (std::fabs(me.pos.y - B.y) > 10.0f)
    s->Target.y = me.PredictPos(1).y;
  else if (Left(me))
    s->Target.y = std::min(std::max(B.y - 15.0f, -30.0f), -5.0f);
  else
    s->Target.y = std::min(std::max(B.y + 15.0f, 5.0f), 30.0f);
  // Turns the body from the direction of the ball by 115 degrees towards straight ahead, but not
  // past it, so the player can run forward and still have the ball at his side. A ball at 150
  // gives 35, one at -150 gives -35, and one at 100 gives 0.
  const float a = (B - s->Target).Angle();
  s->FaceDirection = NormalizeAngle(a < 0.0f ? std::min(a + 115.0f, 0.0f) : std::max(a - 115.0f, 0.0f), -180.0f);
}

bool PS_Flank_Assist::PS_Flank_Assist_Executor(PositionScheme* s) {
  const MySelf& me = wm::Self;
  s->command = Command();
  // Near the point the body direction is put right first, and then he moves up if the point is
  // still ahead. When neither is needed, the freshly reset command is proposed as it is, so the
  // scheme still holds the player here.
  if (Dist(me.pos, s->Target) < 2.0f) {
    if (std::fabs(NormalizeAngle(me.bodyfacing - s->FaceDirection, -180.0f)) > 30.0f)
      Agent::motion.turn_to(s->FaceDirection, s->command);
    else if (s->Target.x > me.pos.x)
      Agent::motion.run(0.8f, s->command);
  } else {
    Agent::motion.go_to(s->Target, 1.0f, s->command);
  }
  s->ProposalPriority = 0.8f;
  return true;
}

// ---------------------------------------------------------------------------------------
// The central forward follows under the ball.

PositionScheme* PS_Forward_List::Generate() {
  return NewScheme(PS_Forward_List_Active, PS_Forward_List_Ponder, PS_Forward_List_Executor,
                   Action_positioning_offense, nullptr);
}

bool PS_Forward_List::PS_Forward_List_Active(Scheme*) {
  const MySelf& me = wm::Self;
  const Situation& s = wm::situation;
  const TVector<float> B = NextBall();
  if (!Forward(me) || !Central(me) || !s.AttackMode || !wm::ball.pos_valid()) return false;
  // The next control point must be at least 1 m ahead of the player and 40 m or more up the pitch.
  if (B.x < me.pos.x + 1.0f || B.x < 40.0f) return false;
  // A wide next control point only while the ball is about to be controlled and its y
  // is at most 17 (the ball's own y, signed: on the left wing a wide ball still counts).
  if (std::fabs(B.y) > 17.0f && !(s.current.hold >= 0.1f && wm::ball.pos.y <= 17.0f)) return false;
  // A ball that needs more than 3 cycles to be controlled counts only if the hold value is at
  // least 0.1.
  if (s.ControlCycles > 3.0f && s.current.hold < 0.1f) return false;
  return OurUniform(s.FutureController);
}

void PS_Forward_List::PS_Forward_List_Ponder(PositionScheme* s) {
  const TVector<float> B = NextBall();
  // One metre behind the ball and 10 m from it towards the other side, which offers a pass back
  // across the middle. A ball at (45, 12) gives (44, 2) and one at (45, -4) gives (44, 6); y 0
  // takes the second form.
  s->Target = B.y > 0.0f ? TVector<float>(B.x - 1.0f, B.y - 10.0f) : TVector<float>(B.x - 1.0f, B.y + 10.0f);
}

bool PS_Forward_List::PS_Forward_List_Executor(PositionScheme* s) {
  Agent::motion.go_to(s->Target, Stamina() < 1500.0f ? 0.5f : 1.0f, s->command);
  s->ProposalPriority = 0.8f;
  return true;
}

// ---------------------------------------------------------------------------------------
// The forward on the far side from the ball moves in.

PositionScheme* PS_Flank_Shrink::Generate() {
  // The scheme remembers the cycle in which it was last active, so that the active test can ask
  // less of a run already under way than of a new one.
  Data* d = static_cast<Data*>(Scheme::AllocData(sizeof(Data)));
  d->LastActiveCycle = -1;
  return NewScheme(PS_Flank_Shrink_Active, PS_Flank_Shrink_Ponder, PS_Flank_Shrink_Executor,
                   Action_positioning_offense, d);
}

bool PS_Flank_Shrink::PS_Flank_Shrink_Active(Scheme* scheme) {
  Data& d = *static_cast<Data*>(scheme->data);
  const MySelf& me = wm::Self;
  const Situation& s = wm::situation;
  Field& f = wm::FieldInfo;
  const TVector<float> B = NextBall();
  if (!Forward(me) || Central(me) || !wm::ball.pos_valid()) return false;
  if ((B.y > 0.0f && Right(me)) || (B.y < 0.0f && Left(me))) return false;
  if (f.Maybeoffside()) return false;
  // Outside the penalty area the ball must be past x 30 and no more than 1 m short of the first
  // opponent in their_front, with the goalkeeper passed over. When no such opponent is left, fx
  // falls back to the own goal line, so that just the limit of 30 counts.
  if (!wm::PitchInfo.their_penalty_area.IsWithin(B)) {
    int front = f.num_opponents > 0 ? f.their_front[0] : -1;
    if (front > 0 && wm::GetPlayer(front).is_goalie) front = f.num_opponents > 1 ? f.their_front[1] : -1;
    const float fx = front > 0 ? wm::GetPlayer(front).pos.x : -hl;
    if (!(B.x > fx - 1.0f && B.x > 30.0f)) return false;
  }
  // A run active in the previous cycle goes on under looser terms: AttackMode is not asked for,
  // and our central forward may be up to 3 m worse placed than their best man. If he is 6 m from
  // the ball point, an opponent at 4 m lets the run go on, while one at 2 m ends it.
  if (d.LastActiveCycle == Now() - 1) {
    const Player& P = wm::FieldInfo.MyPlayer_CtrlOfBall(0);
    if (!Forward(P) || !Central(P)) return false;
    const bool controller = OurUniform(s.FutureController) && &P == &wm::GetPlayer(s.FutureController);
    if (!controller && !(Dist(wm::FieldInfo.TheirPlayer_CtrlOfBall(0).pos, B) > Dist(P.pos, B) - 3.0f))
      return false;
  } else {
    if (!s.AttackMode || !OurUniform(s.FutureController)) return false;
    const Player& c = wm::GetPlayer(s.FutureController);
    if (!Forward(c) || !Central(c)) return false;
  }
  // Written on success only, so a single failed cycle sends the next call back to the stricter
  // starting test.
  d.LastActiveCycle = Now();
  return true;
}

void PS_Flank_Shrink::PS_Flank_Shrink_Ponder(PositionScheme* s) {
  const MySelf& me = wm::Self;
  const TVector<float> B = NextBall();
  const float line = wm::FieldInfo.GetOffsideLine();
  TVector<float> T = wm::formation.GetOffensivePoint(B);
  // The formation point may lie offside. From (30, 20) to a point at (50, 10) with the line at
  // 40.5, x becomes 40, half of the way, and the target is (40, 15).
  if (T.x > line) {
    // Slide back along the way from me to the point; straight back when I stand level
    // with it, where that way has no slope.
    const float x = line - 0.5f;
    if (std::fabs(T.x - me.pos.x) < 0.001f) T.x = x;
    else T = me.pos + (T - me.pos) * ((x - me.pos.x) / (T.x - me.pos.x));
  }
  // The allowed sideways gap to the ball shrinks as the ball nears the goal line: 9 m on the line,
  // 15 m at one penalty area length from it, and 18 m from one and a half lengths on. A point
  // farther off is drawn in to that gap but not across the middle: on the left, with the ball at y
  // 10 and w 15, a point at -15 becomes -5.
  const float w = 9.0f + 6.0f * std::min((hl - B.x) / ServerParam::penalty_area_length, 1.5f);
  if (Left(me) && B.y - T.y > w) T.y = std::min(0.0f, B.y - w);
  if (!Left(me) && T.y - B.y > w) T.y = std::max(0.0f, B.y + w);
  s->Target = T;
}

bool PS_Flank_Shrink::PS_Flank_Shrink_Executor(PositionScheme* s) {
  Agent::motion.go_to(s->Target, Stamina() < 1500.0f ? 0.5f : 0.9f, s->command);
  s->ProposalPriority = 0.8f;
  return true;
}

// ---------------------------------------------------------------------------------------
// The backs fall back to cover the goal against a runner.

PositionScheme* PS_AllBackfielder_Defence::Generate() {
  return NewScheme(PS_AllBackfielder_Defence_Active, PS_AllBackfielder_Defence_Ponder,
                   PS_AllBackfielder_Defence_Executor, Action_positioning_defense, NewTimer(4, 2, 50, 100, 0));
}

bool PS_AllBackfielder_Defence::PS_AllBackfielder_Defence_Active(Scheme* scheme) {
  PositionScheme* s = static_cast<PositionScheme*>(scheme);
  Tactic_Struct& t = Timer(scheme);
  const MySelf& me = wm::Self;
  const Situation& sit = wm::situation;
  Field& f = wm::FieldInfo;
  const int owner = Tactic_Struct::Owner();
  const Player& O = wm::GetPlayer(owner);
  const float ox = O.pos.x, oy = O.pos.y;
  const float vdir = std::fabs(O.vel.Angle());
  if (!t.Active) {
    // Both post directions are taken in the range from 0, because they lie around 180 degrees,
    // where the other range changes sign and their difference would be useless. For a runner at
    // (-30, 0) they are about 197.3 and 162.7, so the cone below is centred on 180 and 34.6
    // degrees wide.
    const float a1 = NormalizeAngle((TVector<float>(-52.5f, -7.0f) - O.pos).Angle(), 0.0f);
    const float a2 = NormalizeAngle((TVector<float>(-52.5f, 7.0f) - O.pos).Angle(), 0.0f);
    // Starts for a back without a block task when the opponent on the ball is the rearmost of his
    // team, is not more than 2 m behind the back's own x, and has no field player of ours in the
    // cone to the goal. The direction of his run counts only once he has the ball, since a free
    // ball says nothing about where he will take it.
    const bool start = Tactic_Struct::Bowner_Opp() && Back(me) && s->RunType != Action_positioning_block &&
                       f.num_opponents > 0 && f.their_behind[0] == owner && me.pos.x > ox - 2.0f &&
                       !sit.AttackMode && (sit.BallFree || vdir > 135.0f) && -45.0f < ox && ox < -10.0f &&
                       std::fabs(oy) < 23.0f &&
                       f.NumNoneGoalieTeammatesInCone(O.pos, a1 - (a1 - a2) / 2.0f, 30.0f, a1 - a2) == 0;
    if (!start) {
      // With Active false, DoTiming clears the timer and returns false, so a failed start leaves
      // no stage or counter behind.
      t.Active = false;
      return t.DoTiming();
    }
    t.Active = true;
  }
  t.StageFlags[1] = true;
  // The second, longer stage is open only to a back who is still outside the own penalty area; one
  // inside it stops when the first limit runs out.
  t.StageFlags[2] = !wm::PitchInfo.our_penalty_area.IsWithin(me.pos);
  // The cover is done when the back is more than 3.5 m nearer the own goal than the runner: with
  // him at x -20, a back at -24 is finished. The start allows no more than 2 m, and the gap
  // between the two values keeps the run from switching on and off.
  t.Succ = Tactic_Struct::Bowner_Our() || ox - 3.5f > me.pos.x || sit.AttackMode;
  t.Fail = s->RunType == Action_positioning_block;
  // With the ball under control the run also ends when the opponent turns away from the goal, is
  // wide and close to the goal line, or has nearly stopped.
  t.Else = sit.BallFree ? false : (vdir < 135.0f || (std::fabs(oy) > 10.0f && ox < -44.0f) || O.speed < 0.3f);
  return t.DoTiming();
}

void PS_AllBackfielder_Defence::PS_AllBackfielder_Defence_Ponder(PositionScheme* s) {
  const MySelf& me = wm::Self;
  Field& f = wm::FieldInfo;
  // Later tests override earlier ones, so the order of these four lines decides the point of a
  // player who meets more than one of them.
  if (Left(me)) s->Target = TVector<float>(-47, -9);
  if (me.role == 3) s->Target = TVector<float>(-47, -4);
  if (me.role == 5) s->Target = TVector<float>(-47, 4);
  if (Right(me)) s->Target = TVector<float>(-47, 9);

  // The flank runners: the widest opponents up to 20 m ahead of the rearmost.
  int L = -1, R = -1;
  const int rear = f.num_opponents > 0 ? f.their_behind[0] : -1;
  if (rear > 0 && wm::GetPlayer(rear).known) {
    L = R = rear;
    const float rx = wm::GetPlayer(rear).pos.x;
    for (int i = 1; i < f.num_opponents; ++i) {
      const int m = f.their_behind[i];
      const Player& p = wm::GetPlayer(m);
      if (!p.known || p.pos.x - rx > 20.0f) continue;
      if (p.pos.y < wm::GetPlayer(L).pos.y) L = m;
      if (p.pos.y > wm::GetPlayer(R).pos.y) R = m;
    }
  }
  const int nearest = f.num_opponents > 0 ? f.their_me[0] : -1;
  const Player& N = wm::GetPlayer(nearest);
  // The fixed point gives way to the nearest opponent's path if he is close or is one of the flank
  // runners, his velocity is well enough known and he is running towards our goal.
  if (nearest > 0 && N.known && (Dist(N.pos, me.pos) < 5.5f || nearest == L || nearest == R) &&
      N.vel_conf > 0.8f && N.speed > 0.3f && std::fabs(N.vel.Angle()) > 120.0f) {
    const Line across = Line::FromTwoPoints(TVector<float>(s->Target.x, 25.0f), TVector<float>(s->Target.x, -25.0f));
    TVector<float> X;
    // The target moves along its own x to where his path crosses it. Without a crossing, the fixed
    // point set above stays.
    if (Ray(N.pos, N.vel.Angle()).intersection(across, X)) {
      s->Target = X;
      // Shifted by his kickable margin: a point above y 6.5 moves down by it, and then
      // any point below 6.5 moves up by it. So a point on the left wing and one in the
      // middle band move towards +y, one well out on the right moves towards the middle,
      // and one just above 6.5 (within a margin of it) ends back on his path.
      float y = s->Target.y;
      if (y > 6.5f) y -= N.kickable_margin;
      if (y < 6.5f) y += N.kickable_margin;
      s->Target.y = y;
    }
  }
  Log::rec.LogAction(kLog, "Left run to Vector(%.2f,-%.2f)", s->Target.x, s->Target.y);
}

bool PS_AllBackfielder_Defence::PS_AllBackfielder_Defence_Executor(PositionScheme* s) {
  Agent::motion.go_to(s->Target, Stamina() < 1500.0f ? 0.5f : wm::Self.player_speed_max, 0.5f, s->command);
  s->ProposalPriority = 0.7f;
  Log::rec.LogAction(kLog, "AllBackfielder_Defence assist ps active to (%.0f, %.0f)", s->Target.x, s->Target.y);
  return true;
}

// ---------------------------------------------------------------------------------------
// A forward follows the attack up to the offside line.

PositionScheme* PS_Forwarder_Followed::Generate() {
  Log::rec.LogAction(kLog, "PS_Forwarder_Followed::Generate() done");
  return NewScheme(PS_Forwarder_Followed_Active, PS_Forwarder_Followed_Ponder, PS_Forwarder_Followed_Executor,
                   Action_positioning_offense, NewTimer(2, 2, 20, 7, 0));
}

bool PS_Forwarder_Followed::PS_Forwarder_Followed_Active(Scheme* scheme) {
  Tactic_Struct& t = Timer(scheme);
  const MySelf& me = wm::Self;
  const Situation& sit = wm::situation;
  Field& f = wm::FieldInfo;
  const int owner = Tactic_Struct::Owner();
  const bool owner_me = owner == me.role;
  const float M = f.GetMaybeOffsideLine();
  const TVector<float> ball = wm::ball.pos;
  if (!t.Active) {
    // A new run needs more than 4 m of room to the line, a teammate on the ball beyond x 20, and
    // both player and ball short of x 45. Once the run is on, the room is not tested again, so he
    // can close up to the line.
    const bool start = Tactic_Struct::Bowner_Our() && me.pos.x < M - 4.0f && sit.AttackMode && !owner_me &&
                       me.role > 8 && wm::GetPlayer(owner).pos.x > 20.0f && me.pos.x < 45.0f && ball.x < 45.0f;
    if (!start) {
      t.Active = false;
      return t.DoTiming();
    }
    t.Active = true;
  }
  t.StageFlags[1] = Forward(me) && !owner_me;
  // The second stage opens when the ball is within 6 m of the player sideways. It ends with its
  // own limit of 7, after which a new run has to pass the starting test again.
  t.StageFlags[2] = t.StageFlags[1] && std::fabs(ball.y - me.pos.y) <= 6.0f;
  t.Succ = owner_me || (me.pos.x > 45.0f && ball.x > 45.0f);
  t.Fail = Tactic_Struct::Bowner_Opp();
  t.Else = me.pos.x >= 45.0f || ball.x >= 45.0f || f.Maybeoffside();
  Log::rec.LogAction(kLog, "IsSucc %d, Fail %d, Else %d", t.Succ, t.Fail, t.Else);
  const bool on = t.DoTiming();
  if (on) Log::rec.LogAction(kLog, "PS_Forwarder_Followed Activated!");
  return on;
}

void PS_Forwarder_Followed::PS_Forwarder_Followed_Ponder(PositionScheme* s) {
  const Tactic_Struct& t = Timer(s);
  const MySelf& me = wm::Self;
  const TVector<float> ball = wm::ball.pos;
  const float M = wm::FieldInfo.GetMaybeOffsideLine();
  // Taking the greater value means that the first stage does not send a player back who is already
  // past the point 1 m short of the line.
  const float x1 = std::max(M - 1.0f, me.pos.x);
  const int role = me.role;
  s->Target = TVector<float>();
  if (role < 9 || role > 11) return;
  if (t.StageNow == 1) {
    // The first stage keeps each forward in his lane. Role 9 stays at his y within 16 m of the
    // middle and otherwise returns to 0; role 10 is held at -16 or above, so -22 becomes -16; role
    // 11 is held at 16 or below.
    if (role == 9) s->Target = TVector<float>(x1, std::fabs(me.pos.y) <= 16.0f ? me.pos.y : 0.0f);
    else if (role == 10) s->Target = TVector<float>(x1, std::max(me.pos.y, -16.0f));
    else s->Target = TVector<float>(x1, std::min(me.pos.y, 16.0f));
  } else if (t.StageNow == 2) {
    // He stays on his own side of the ball, 7 m away: with the ball at y 3 and the player at -2,
    // the target is -4. A result at the touchline or beyond is scaled back in, so 37 becomes about
    // 26.4, or 20.6 for role 9.
    float y = ball.y - me.pos.y > 0.0f ? ball.y - 7.0f : ball.y + 7.0f;
    if (std::fabs(y) >= 34.0f) y /= role == 9 ? 1.8f : 1.4f;
    s->Target = TVector<float>(M - 1.0f, y);
  }
}

bool PS_Forwarder_Followed::PS_Forwarder_Followed_Executor(PositionScheme* s) {
  const Tactic_Struct& t = Timer(s);
  const MySelf& me = wm::Self;
  const float M = wm::FieldInfo.GetMaybeOffsideLine();
  float speed = me.player_speed_max;
  if (t.StageNow == 1 && wm::ball.pos.x - me.pos.x < -10.0f) speed *= 0.5f;
  if (t.StageNow == 2) speed *= 0.9f;
  if (me.pos.x >= M - 4.0f) speed *= 0.5f;
  if (me.pos.x >= M - 1.5f) speed *= 0.5f;
  Agent::motion.go_to(s->Target, speed, 0.5f, s->command);
  s->ProposalPriority = 0.85f;
  Log::rec.LogAction(kLog,
                     t.StageNow == 2
                         ? "stage 2:run_to(%.1f, %.1f),speed=%.1f,OffsideLine=%.1f,MaybeOffsideLine=%.1f"
                         : "stage 1:run_to(%.1f, %.1f),speed=%.1f,OffsideLine=%.1f,MaybeOffsideLine=%.1f",
                     s->Target.x, s->Target.y, speed, wm::FieldInfo.GetOffsideLine(), M);
  return true;
}

// ---------------------------------------------------------------------------------------
// A support player next to the ball at the own side's set plays.

namespace {

TVector<float> SupportSpot() {
  const TVector<float> ball = wm::ball.pos;
  return ball + Unit(wm::PitchInfo.theirgoal - ball) * (ServerParam::offside_kick_margin - 1.0f);
}

// Being ahead of the spot costs extra, because the player would have to come back to it. From 5 m
// straight ahead the cost is 5 + 2 = 7, from 5 m behind it is 5.
float SupportCost(const TVector<float>& p, const TVector<float>& T) {
  return Dist(p, T) + (p.x > T.x ? (p.x - T.x) / 2.5f : 0.0f);
}

}  // namespace

PositionScheme* SF_SetPlay_Assist::Generate() {
  return NewScheme(SF_SetPlay_Assist_Active, SF_SetPlay_Assist_Ponder, SF_SetPlay_Assist_Executor,
                   Action_positioning_offense, nullptr);
}

bool SF_SetPlay_Assist::SF_SetPlay_Assist_Active(Scheme* scheme) {
  PositionScheme* s = static_cast<PositionScheme*>(scheme);
  const MySelf& me = wm::Self;
  const Situation& sit = wm::situation;
  Field& f = wm::FieldInfo;
  if (me.is_goalie || sit.gamestate != GS_Our_Set_Play) return false;
  // When the goalkeeper restarts, forwards never take part. At a goal kick the support comes from
  // the ball's side, with y 0 counted as left; in the other cases it comes from both wings but not
  // from the centre.
  if (sit.GoalieKickMode) {
    if (sit.PlayMode == PM_My_Goal_Kick) {
      if (!(wm::ball.pos.y > 0.0f ? Right(me) : Left(me))) return false;
    } else if (Central(me)) {
      return false;
    }
    return !Forward(me);
  }
  const TVector<float> ball = wm::ball.pos;
  if (f.num_teammates == 0) return false;
  // Waits until a teammate is at the ball: within 3 m, or within a quarter of the player's own
  // distance if that is more. From 20 m away, 5 m is enough.
  if (Dist(f.MyPlayer_Close2Ball(0).pos, ball) > std::max(3.0f, 0.25f * Dist(me.pos, ball))) return false;
  const TVector<float> T = SupportSpot();
  s->Target = T;
  // The best placed of the others, leaving out the goalkeepers and the set play's taker.
  float best = wm::PitchInfo.diagonal;
  for (int i = 0; i < f.num_teammates; ++i) {
    const Player& p = wm::GetPlayer(f.my_ball[i]);
    if (p.is_goalie || Agent::setplay.newsetplay.IsExecutor(f.my_ball[i])) continue;
    best = std::min(best, SupportCost(p.pos, T));
  }
  // Each player decides alone on his own view, so the margin of 10 percent lets two nearly equal
  // ones both go rather than neither. With a best cost of 10, a cost below 11 is accepted.
  return SupportCost(me.pos, T) < 1.1f * best;
}

void SF_SetPlay_Assist::SF_SetPlay_Assist_Ponder(PositionScheme* s) {
  const MySelf& me = wm::Self;
  Field& f = wm::FieldInfo;
  if (!wm::situation.GoalieKickMode) {
    s->Target = SupportSpot();
    const float line = f.GetOffsideLine();
    // The support spot lies ahead of the ball and can be past the offside line, so it is held half
    // a metre short of it.
    if (s->Target.x > line - 0.5f) s->Target.x = line - 0.5f;
    return;
  }
  const float gaw2 = ServerParam::goal_area_width / 2.0f;
  // The points tried below lie on an arc around the front corner of the own goal area on the
  // player's side. Backs use a short arc that reaches far out to the wing, the others a longer and
  // narrower one.
  const TVector<float> K(-hl + ServerParam::goal_area_length, Left(me) ? -gaw2 : gaw2);
  const float R = Back(me) ? 20.0f : 35.0f, A = Back(me) ? 80.0f : 45.0f;
  const TVector<float> F = wm::formation.GetOffensivePoint(K);
  // Starting below zero makes sure that the first point is taken even when opponents bring its
  // value down to 0, so Target is set in every case.
  float best_v = -1.0f;  // the lowest i wins ties
  for (int i = 0; i < 5; ++i) {
    // Five even steps from 5 degrees to A: 5, 15, 25, 35 and 45 for a midfielder, and 5 to 80 in
    // steps of 18.75 for a back. The left side uses the same angles mirrored.
    float theta = 5.0f + i * (A - 5.0f) / 4.0f;
    if (Left(me)) theta = -theta;
    const TVector<float> P = K + Polar2Vector(R, theta);
    // The value falls with the distance from the formation point, to about 0.37 at 20 m.
    float v = std::exp(-0.05f * Dist(P, F));
    for (int j = 0; j < f.num_opponents; ++j) {
      const TVector<float> o = wm::GetPlayer(f.their_ball[j]).pos;
      if (Dist(o, K) > R) continue;
      const float delta = std::fabs(NormalizeAngle((o - K).Angle() - theta, -180.0f));
      // An opponent no farther out than the arc spoils the directions near him: straight in the
      // way the factor is 0, at 10 degrees it is 0.5, and at 30 it reaches 1, so there is no jump
      // at the edge. Several opponents multiply their effect.
      if (delta < 30.0f) v *= SinDeg(3.0f * delta);
    }
    if (v > best_v) {
      best_v = v;
      s->Target = P;
    }
  }
}

bool SF_SetPlay_Assist::SF_SetPlay_Assist_Executor(PositionScheme* s) {
  s->command = Command();
  // Stopping within 1 m keeps him from making small corrections around the spot while the kick is
  // being prepared.
  if (Dist(wm::Self.pos, s->Target) > 1.0f) Agent::motion.go_to(s->Target, ClientParam::setplay_speed, s->command);
  else Agent::motion.stay(s->command);
  s->ProposalPriority = 0.8f;
  return true;
}

// ---------------------------------------------------------------------------------------
// A forward runs to open a channel (made, but not installed by the player).

PositionScheme* PS_Creat_Channel::Generate() {
  return NewScheme(PS_Creat_Channel_Active, PS_Creat_Channel_Ponder, PS_Creat_Channel_Executor,
                   Action_positioning_offense, NewTimer(3, 3, 5, 15, 20));
}

bool PS_Creat_Channel::PS_Creat_Channel_Active(Scheme* scheme) {
  Tactic_Struct& t = Timer(scheme);
  const MySelf& me = wm::Self;
  const Situation& sit = wm::situation;
  const int owner = Tactic_Struct::Owner();
  const Player& O = wm::GetPlayer(owner);
  if (!t.Active) {
    const bool start = Tactic_Struct::Bowner_Our() && Mid(O) && sit.AttackMode && O.pos.x > 5.0f &&
                       std::fabs(O.pos.y) < 20.0f;
    if (!start) {
      t.Active = false;
      return t.DoTiming();
    }
    t.Active = true;
  }
  t.StageFlags[1] = Forward(me);
  // Read before DoTiming raises the counter, so with a limit of 5 the flag comes up on the last
  // call the first stage still allows. A test for more than the limit would come too late, as the
  // timer would already have been cleared.
  t.StageFlags[2] = t.Counter >= t.Limits[1] && Forward(me) && me.role != 11;
  bool in_rect = false;
  const Rect ahead(O.pos.x, O.pos.x + 15.0f, O.pos.y - 5.0f, O.pos.y + 5.0f);
  for (const Player& p : wm::TheirTeam) in_rect = in_rect || (p.pos_valid() && ahead.IsWithin(p.pos));
  // An opponent in the 15 by 10 m box ahead of the ball owner opens the third stage, which can be
  // entered only from the second.
  t.StageFlags[3] = in_rect;
  t.Succ = false;
  t.Fail = Tactic_Struct::Bowner_Opp();
  t.Else = wm::FieldInfo.Maybeoffside();
  Log::rec.LogAction(kLog, "PS_Creat_Channel_Active :Succ %d, Fail %d, Else %d", t.Succ, t.Fail, t.Else);
  return t.DoTiming();
}

void PS_Creat_Channel::PS_Creat_Channel_Ponder(PositionScheme* s) {
  const Tactic_Struct& t = Timer(s);
  const MySelf& me = wm::Self;
  const float line = wm::FieldInfo.GetOffsideLine();
  // The first stage sets no target, which fits the executor, as that builds no command for it. In
  // the second the player goes 5 m forward and 5 m sideways, away from the owner's side, to draw
  // space open.
  if (t.StageNow == 2) {
    const float oy = wm::GetPlayer(Tactic_Struct::Owner()).pos.y;
    s->Target = me.pos + TVector<float>(5.0f, oy > me.pos.y ? -5.0f : 5.0f);
  } else if (t.StageNow == 3) {
    TVector<float> aim;
    if (me.role == 9) aim = TVector<float>(44, 0);
    else if (me.role == 10) aim = TVector<float>(44, -10);
    else if (me.role == 11) aim = TVector<float>(44, 10);
    const TVector<float> u = Unit(aim - me.pos);
    s->Target = me.pos + u;
    // Looks for the longest whole step up to 8 m that ends short of the offside line. Running
    // straight ahead from x 38 with the line at 42.5, the steps 8 to 5 fail and 4 is taken, at x
    // 42. If none fits, the single step set above stays and is pulled back behind the line below.
    for (int n = 8; n >= 1; --n) {
      const TVector<float> p = me.pos + u * static_cast<float>(n);
      if (p.x < line) {
        s->Target = p;
        break;
      }
    }
    if (s->Target.x > line) s->Target.x = line - 0.8f;
  }
}

bool PS_Creat_Channel::PS_Creat_Channel_Executor(PositionScheme* s) {
  const Tactic_Struct& t = Timer(s);
  const float vmax = wm::Self.player_speed_max;
  float speed;
  if (t.StageNow == 2) speed = Stamina() < 1500.0f ? 1.0f / 6.0f : vmax / 3.0f;
  else if (t.StageNow == 3) speed = Stamina() < 1500.0f ? 0.5f : vmax;
  else return false;
  Agent::motion.go_to(s->Target, speed, 0.5f, s->command);
  s->ProposalPriority = 0.75f;
  Log::rec.LogAction(kLog, "##############Creat_Channel assist ps active to (%.0f, %.0f)", s->Target.x, s->Target.y);
  return true;
}
