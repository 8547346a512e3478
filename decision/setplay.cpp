/*
 * Runs the agent through its set plays, keeping progress between calls in move_count and the
 * situation's setplayphase. Before a kick-off, set_roles fills the position table from which
 * BeforeKickOff::going takes its target. The goalkeeper's restart steps through two moves and a
 * kick by the cycles since the mode began, and RestartIsDue cuts the script short. The goal-kick
 * pressure and the penalty code keep no step counter: they choose again on each call from the
 * world model and the play mode.
 */
#include "decision/setplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

int Elapsed() { return wm::situation.CurrentTime - wm::situation.ModeChangeTime; }

// The agent's body points toward `p`.
bool Facing(const TVector<float>& p) { return Ray(wm::Self.pos, wm::Self.bodyfacing).InRightDir(p); }

float DirectionFromTo(const TVector<float>& from, const TVector<float>& to) { return (to - from).Angle(); }

bool Has(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

// The role-type name of a role ("" when it has none).
const char* RoleTypeName(int role) {
  // Unknown roles give an empty string and not null, because Has hands the name straight to
  // strstr.
  if (role < 1 || role >= tFormation::ROLES) return "";
  const tPlayerType* type = wm::formationset.RoleType[role];
  return type != nullptr ? type->name : "";
}

// Gives a player its role by the role map, with that role's tendencies.
void AssignRole(Player& p, int number) {
  const int role = wm::rolemap.RoleOfNumber(number);
  p.SetRole(role, RoleTypeName(role));
  if (role >= 1 && role <= 11) {
    // The tendency arrays are zero-based, so role 1 reads element 0; a role outside 1 to 11 must
    // not reach them.
    p.SetOldRole(FieldParam::FP_attackness[role - 1], FieldParam::FP_leftness[role - 1],
                 FieldParam::FP_aggressiveness[role - 1], FieldParam::FP_creativeness[role - 1]);
  }
}

}  // namespace

// The nearer of two deadlines counts. With a drop time of 100, a half of 3000, 60 cycles elapsed
// and the clock at 2985, the drop leaves 100 - 30 - 60 = 10 and the half 3000 - 2985 - 10 = 5, so
// the result is 5. A limit that is not positive is ignored; with neither in force the result stays
// at the largest int and no restart falls due.
int CyclesUntilRestartDue(int elapsed) {
  int left = std::numeric_limits<int>::max();
  const int drop = ServerParam::drop_ball_time;
  if (drop > 0) left = drop - 30 - elapsed;
  const int half = ServerParam::half_time;  // in cycles
  const int now = wm::situation.CurrentTime;
  if (half > 0 && now > 0) left = std::min(left, half - now % half - 10);
  return left;
}

bool RestartIsDue(int elapsed) { return CyclesUntilRestartDue(elapsed) <= 0; }

int Set_Play::IndexOf(int number) const {
  for (int k = 0; k < count; ++k)
    if (entries[k].number == number) return k;
  return -1;
}

bool Set_Play::AddRole(int number, const TVector<float>& pos) {
  if (number < 1 || number > 11) return false;
  const int k = IndexOf(number);
  if (k >= 0) {
    entries[k].pos = pos;
    return true;
  }
  if (count >= 11) return false;
  entries[count].number = number;
  entries[count].pos = pos;
  ++count;
  return true;
}

bool Set_Play::IsRole(int number) const { return IndexOf(number) >= 0; }

TVector<float> Set_Play::GetSetPlayPos(int number) const {
  const int k = IndexOf(number);
  return k >= 0 ? entries[k].pos : TVector<float>(-1.0f, -1.0f);
}

TVector<float> Set_Play::GetMySetPlayPos() const { return GetSetPlayPos(Agent::MyNumber); }

bool Set_Play::RecentSeen(int number, int cycles) const {
  if (!IsRole(number)) return false;
  const Player& p = wm::GetPlayer(number);
  // The lookup's "no player" result is one shared object, recognised by its address; its
  // last_seen_time must not be taken for a sighting.
  if (&p == &wm::NULLPLAYER) return false;
  return wm::situation.CurrentTime - p.last_seen_time <= cycles;
}

bool BeforeKickOff::within_range(const TVector<float>& point) { return (wm::Self.pos - point).mod2() < 3.0f; }

void BeforeKickOff::going() {
  // set_roles leaves the phase at SPP_Prepare, so the table is built once per phase and later
  // calls only read it.
  if (wm::situation.setplayphase == SPP_Begin) set_roles();
  const TVector<float> target = GetMySetPlayPos();
  if (!wm::PitchInfo.pitch_area.IsWithin(target)) return;
  if (within_range(target)) return;
  if (move_count > 7) {
    Skill::action.move(target);
    // The server moves players before a kick-off (and after a goal, which the
    // situation takes as before kick-off too).
    if (wm::situation.PlayMode == PM_Before_Kick_Off) wm::Self.TakeMove(target);
    // Restarting at 1 gives the period of eight: seven calls away from the target raise the
    // counter to 8, and the eighth moves. Calls that return early above do not count.
    move_count = 1;
  } else {
    ++move_count;
  }
}

void BeforeKickOff::set_roles() {
  // Drops the previous kick-off's entries, so that the loop below fills the table anew.
  count = 0;
  if (ClientParam::IsExchange_Formation) {
    // The flag flips on every call, so successive kick-offs alternate between the exchanged and
    // the plain role map. This has to precede AssignRole, which reads that map.
    ToBeWhoIAmReally(FieldParam::ToBeTrickedFormationNow);
    FieldParam::ToBeTrickedFormationNow = !FieldParam::ToBeTrickedFormationNow;
  }
  for (int n = 1; n <= 11; ++n) AssignRole(wm::MyTeam[n - 1], n);
  AssignRole(wm::Self, Agent::MyNumber);
  ClientParam::Number = wm::rolemap.RoleOfNumber(Agent::MyNumber);

  const bool ours = wm::situation.KickOffMode == KO_Mine;
  const float margin = ServerParam::offside_kick_margin;
  for (int n = 1; n <= 11; ++n) {
    TVector<float> p = wm::formationset.GetStrategicPosition(SBP_DEFENSIVE, TVector<float>(), n);
    const char* name = RoleTypeName(wm::rolemap.RoleOfNumber(n));
    const bool back = IsBackRole(name), mid = IsMidfielderRole(name), fwd = IsForwardRole(name);
    // Tested as a capital C anywhere in the role-type name, just as L and R are for the forwards
    // below.
    const bool central = Has(name, "C");
    if (ours) {
      // Clamped before the backs are shifted, so a back planned at x = 2 becomes -1.5 and then, if
      // central, -8.5. In the other branch the shift comes first and the clamps work on its
      // result.
      if (p.x > 0.0f) p.x = -1.5f;
      if (back) p = central ? TVector<float>(p.x - 7.0f, p.y * 0.65f) : TVector<float>(p.x - 11.0f, p.y * 0.8f);
    } else {
      if (back) p = central ? TVector<float>(p.x - 8.0f, p.y * 0.5f) : TVector<float>(p.x - 9.3f, p.y * 0.8f);
      if (p.x > 0.0f) p.x = -1.0f;
      // Keeps clear of the centre spot by a square test, not a circle. With a margin of 9, a point
      // at (-1, 4) goes to x = -9.5 and keeps its y.
      if (p.x > -margin && std::fabs(p.y) < margin) p.x = -margin - 0.5f;
    }
    // Replaces whatever x the branches above gave, so all midfielders line up at the same depth
    // and only their y differs.
    if (mid) p = TVector<float>(-14.0f, p.y * 0.85f);
    if (fwd) {
      // At an own kick-off, a forward clamped to -1.5 ends at -2.0 when its name has an L or R,
      // and at -0.7 otherwise.
      if (ours) p.x += (Has(name, "L") || Has(name, "R")) ? -0.5f : 0.8f;
      else p.y *= 0.75f;
    }
    AddRole(n, p);
  }
  wm::situation.setplayphase = SPP_Prepare;
}

void BeforeKickOff::ToBeWhoIAmReally(bool flag) {
  const char* cursor = ClientParam::Exchange_Map;
  while (*cursor != '\0') {
    const int a = get_int(cursor);
    const int b = get_int(cursor);
    advance_to('[', cursor);
    // Steps over the separator so that the next pass starts at a number. For "2 3[3 2", a true
    // flag gives 2 the role 3 and 3 the role 2; a false one fixes 2 to 2 and 3 to 3.
    if (*cursor == '[') ++cursor;
    wm::rolemap.Forcefix(a, flag ? b : a);
  }
}

// ---------------------------------------------------------------------------------------
// The restart points.

int SetplaySolutions::Variant(int mode_start) { return mode_start / 100 - 3 * (mode_start / 300); }

void SetplaySolutions::setpoints() {
  // Depends only on when the mode began, so the points stay the same for the whole restart even
  // though the goalkeeper calls this each time.
  switch (Variant(wm::situation.ModeChangeTime)) {
    case 1:
      leftmove = ClientParam::LeftMovepoint2, rightmove = ClientParam::RightMovepoint2;
      rightposition = ClientParam::RightPositionpoint2, leftposition = ClientParam::LeftPositionpoint2;
      rightreceive = ClientParam::RightReceivepoint2, leftreceive = ClientParam::LeftReceivepoint2;
      break;
    case 2:
      leftmove = ClientParam::LeftMovepoint3, rightmove = ClientParam::RightMovepoint3;
      rightposition = ClientParam::RightPositionpoint3, leftposition = ClientParam::LeftPositionpoint3;
      rightreceive = ClientParam::RightReceivepoint3, leftreceive = ClientParam::LeftReceivepoint3;
      break;
    default:  // 0; also a mode start before the first cycle
      leftmove = ClientParam::LeftMovepoint1, rightmove = ClientParam::RightMovepoint1;
      rightposition = ClientParam::RightPositionpoint1, leftposition = ClientParam::LeftPositionpoint1;
      rightreceive = ClientParam::RightReceivepoint1, leftreceive = ClientParam::LeftReceivepoint1;
      break;
  }
}

void PlaceForSetPlay(MobileObject& object, const TVector<float>& point) {
  object.pos = point;
  object.conf = 1.0f;
  object.active_radius = 0.0f;
}

// ---------------------------------------------------------------------------------------
// The goalkeeper's restart.

GoalieSetPlay::GoalieSetPlay() {
  const float points[6][2] = {{-47, -15}, {-47, 15}, {-40, -10}, {-40, 10}, {-43.5f, -15}, {-43.5f, 15}};
  for (int k = 0; k < 6; ++k) alternatives[k] = TVector<float>(points[k][0], points[k][1]);
}

// The world model is updated along with the command, for the keeper and the ball together, so code
// that follows already works from the new place. The decrement advances the switch in going, so
// each scripted move is made once.
void GoalieSetPlay::MoveTo(const TVector<float>& point) {
  Skill::action.move(point);
  wm::Self.TakeMove(point);
  PlaceForSetPlay(wm::ball, point);
  --move_count;
  Log::rec.LogAction(13, "$$$$$$$$$JUMP SET POS");
}

void GoalieSetPlay::going() {
  Situation& sit = wm::situation;
  if (!wm::ball.pos_valid()) return;
  setpoints();
  if (!sit.GoalieKickMode) {
    sit.setplayphase = SPP_GoalieNoRestart;
    Agent::positioning.Defense();
    return;
  }
  if (wm::ball.kickable) {
    // Decides which side comes first, by the thousand in which the mode began: 1500 is odd and
    // starts on the right, 2300 is even and starts on the left.
    const bool odd = (sit.ModeChangeTime / 1000) % 2 == 1;
    const int elapsed = Elapsed();
    // Out of time for the moves: the remaining moves are given up and the kick is made
    // from where the goalkeeper stands, without waiting for cycle 51, because the
    // referee drops the ball drop_ball_time (100) cycles into the mode and a restart the
    // half ends on is lost too. The usual timeline (25, 50, 51) is far inside that.
    const bool due = RestartIsDue(elapsed);
    if (due && move_count >= 0) move_count = -1;
    // Each step waits for its own cycle and for the step before it. A keeper that first has the
    // ball at cycle 60 with two moves left moves at 60 and 61 and kicks at 62, if called every
    // cycle.
    switch (move_count) {
      case 2:
        if (elapsed >= 25) MoveTo(odd ? rightmove : leftmove);
        break;
      case 1:
        if (elapsed >= 50) MoveTo(odd ? leftmove : rightmove);
        break;
      case 0:
        if (elapsed >= 51) {
          // Aims from the point of the second move, where MoveTo has just placed the ball: left
          // when odd, right otherwise.
          const float dir = odd ? DirectionFromTo(leftmove, leftreceive) : DirectionFromTo(rightmove, rightreceive);
          Skill::kick.oakick(1.7f, dir, KK_Exact);
          move_count = -1;
        }
        break;
      case -1: {
        // The unscripted kick goes wide on the keeper's own side: from (-47, -15) the target is
        // (-44, -24), from (-40, 10) it is (-34, 18.5). A y of exactly 0 counts as the negative
        // side.
        const bool deep = wm::Self.pos.x <= -45.0f;
        const float x = deep ? -44.0f : -34.0f, y = deep ? 24.0f : 18.5f;
        const TVector<float> target(x, wm::Self.pos.y > 0.0f ? y : -y);
        // Turning and kicking exclude each other within a call, so the kick waits until the body
        // points at the target, even when the restart is due.
        if (!Facing(target)) Agent::motion.turn_to(target);
        else if (elapsed >= 51 || due) Skill::kick.oakick(2.4f, DirectionFromTo(wm::ball.pos, target), KK_Fast);
        break;
      }
      default:  // more moves than the restart uses
        break;
    }
  } else if (sit.setplayphase == SPP_Kicked) {
    Skill::interception.SmartInterception();
  } else {
    sit.setplayphase = SPP_Prepare;
    // Goes to a spot 0.7 m beyond the ball in x, away from the own goal, until the ball is
    // kickable.
    Agent::motion.smartgoto(TVector<float>(wm::ball.pos.x + 0.7f, wm::ball.pos.y), ClientParam::setplay_speed);
  }
}

// ---------------------------------------------------------------------------------------
// Pressure on the opponents' goal kick.

bool Newsetplay::SmartKillGoalieKick() {
  const Ball& ball = wm::ball;
  const std::vector<ClientParam::RecommendedPoint>& points = ClientParam::AG_RecommendedPoint;
  if (!ClientParam::AG_IKnowTheirGoalieKick || !ClientParam::KillTheirGoalieKick ||
      std::fabs(ball.pos.y) > 23.0f || ball.pos.x < 34.0f || points.empty())
    return false;
  bool has_centre = false, has_side = false;
  TVector<float> centre, side;  // side: (x, |y|)
  // The first usable point of each kind wins, so the order of the list matters. Points beyond x =
  // 49 are skipped, and those with |y| from 2.2 to 3.5 serve neither kind.
  for (const ClientParam::RecommendedPoint& r : points) {
    if (r.pos.x > 49.0f) continue;
    const float ay = std::fabs(r.pos.y);
    if (!has_centre && ay < 2.2f) {
      centre = TVector<float>(r.pos.x, 0.0f);
      has_centre = true;
    }
    if (!has_side && ay > 3.5f) {
      // Stored without its sign so that one recommendation serves both wings: (40, -12) sends role
      // 10 to (40, -12) and role 11 to (40, 12).
      side = TVector<float>(r.pos.x, ay);
      has_side = true;
    }
  }
  const int role = wm::Self.role;
  TVector<float> target, watched;
  if (role == 9 && has_centre) {
    target = centre;
    watched = ball.pos;
  } else if ((role == 10 || role == 11) && has_side) {
    const float sign = role == 10 ? -1.0f : 1.0f;
    target = TVector<float>(side.x, sign * side.y);
    // Each wing watches its own half: with the ball at (47, 8), role 11 faces it while role 10
    // faces the mirrored point (47, -8).
    watched = TVector<float>(ball.pos.x, sign * std::fabs(ball.pos.y));
  } else {
    return false;
  }
  if ((ball.pos - target).mod() < 9.3f) return false;
  if (Agent::motion.go_to(target, 0.8f, 0.35f)) return false;
  bool looked = false;
  if (ball.conf > 0.89f) {
    Agent::motion.turn_to(watched);
    looked = Agent::mediator.enroll(2.0f, DirectionFromTo(wm::Self.pos, watched));
  }
  // Role 9 counts as busy only if its look was enrolled; the wings count as busy once in place,
  // even when the ball was too uncertain to turn to.
  return role == 9 ? looked : true;
}

// ---------------------------------------------------------------------------------------
// The penalty shoot-out.

Penalty::Penalty() {
  const float points[7][2] = {{55, 25}, {10, 0}, {-42, 0}, {52.5f, 0}, {0, 0}, {52.5f, -6}, {52.5f, 6}};
  for (int k = 0; k < 7; ++k) p[k] = TVector<float>(points[k][0], points[k][1]);
}

bool Penalty::IAmShooter() const {
  const TeamPlayMode m = wm::situation.PlayMode;
  return wm::Self.role == shooter &&
         (m == PM_My_Penalty_Setup || m == PM_My_Penalty_Ready || m == PM_My_Penalty_Taken);
}

bool Penalty::UsualPenalty() {
  if (IAmShooter()) return ShooterPenalty();
  Agent::motion.go_to(TVector<float>(0.0f, 0.0f), 1.0f, 5.0f);
  return false;
}

bool Penalty::GoaliePenalty() {
  // Tested first because the goalkeeper can hold the shooter's role as well; the cases below then
  // cover only a keeper who is not shooting.
  if (IAmShooter()) return ShooterPenalty();
  switch (wm::situation.PlayMode) {
    case PM_Their_Penalty_Setup: Agent::motion.go_to(p[2], 1.0f, 2.0f); break;
    case PM_Their_Penalty_Taken: PenaltyDefense(); break;
    case PM_My_Penalty_Setup: Agent::motion.go_to(p[0], 1.0f, 2.0f); break;
    default: break;
  }
  return false;
}

bool Penalty::ShooterPenalty() {
  const Ball& ball = wm::ball;
  switch (wm::situation.PlayMode) {
    case PM_My_Penalty_Setup:
      // With the ball already kickable, nothing is ordered during setup; the first touch belongs
      // to the ready mode.
      if (!ball.kickable) Agent::motion.go_to(ball.pos, 1.0f, 0.2f);
      break;
    case PM_My_Penalty_Ready:
      if (ball.kickable) Skill::kick.oakick(1.0f, DirectionFromTo(ball.pos, p[3]), KK_Exact);
      else Agent::motion.go_to(ball.pos, 1.0f, 0.2f);
      break;
    case PM_My_Penalty_Taken:
      if (!ball.kickable) {
        if (!Skill::interception.SmartInterception()) Agent::motion.go_to(ball.pos, 0.5f, 0.4f);
      } else if ((ball.pos - p[3]).mod() < 16.0f) {
        Skill::kick.oakick(2.7f, DirectionFromTo(ball.pos, p[5]), KK_Exact);
      } else {
        Skill::kick.smartkick(0.7f, DirectionFromTo(ball.pos, p[3]), KK_Exact);
      }
      break;
    default:
      break;
  }
  return true;
}

bool Penalty::PenaltyDefense() {
  const Ball& ball = wm::ball;
  const Pitch& pitch = wm::PitchInfo;
  // Both areas are accepted because the shoot-out can use either goal.
  const bool in_area = pitch.our_penalty_area.IsWithin(ball.pos) || pitch.their_penalty_area.IsWithin(ball.pos);
  if (ball.conf > 0.8f && ball.distance < ServerParam::catch_area_l && in_area &&
      Skill::action.cancatch(wm::CurrentCycle())) {
    Goalie& keeper = Agent::goalie;
    if (keeper.kicked_out) return false;
    // While CatchWait holds, the keeper plays OneCycleIT in place of the catch; the narrow view is
    // requested only with the catch itself.
    if (keeper.CatchWait()) return keeper.OneCycleIT();
    keeper.Catchball();
    Agent::mediator.SetViewWidth(VW_Narrow);
    return true;
  }
  Skill::interception.SmartInterception();
  return false;
}

// Negates both coordinates, so p[5] goes from (52.5, -6) to (-52.5, 6) and distances between the
// points are kept. A second call restores the first layout, so it must run once per change of
// goals; side is not touched here.
void Penalty::reverse() {
  for (int k = 0; k < 7; ++k)
    if (k != 4) p[k] = TVector<float>(-p[k].x, -p[k].y);
}
