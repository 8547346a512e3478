#include "decision/Script.h"

#include <algorithm>
#include <cmath>

#include "decision/agent.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

int Elapsed() { return wm::situation.CurrentTime - wm::situation.ModeChangeTime; }

bool BallLost() { return wm::ball.lost || wm::ball.conf < 0.8f; }

bool FacingDir(float direction) { return Ray(wm::Self.pos, wm::Self.bodyfacing).InRightDir(direction); }

// A look round for a lost ball.
void TurnAround() { Agent::motion.turn_to(wm::Self.bodyfacing + 60.0f); }

// The speed of the kicker's run to the ball and the receiver's to the receive point:
// the walk at 0.5 m a cycle, or faster, up to 1.0, when the walk would not arrive 20
// cycles (to get up to speed, look over and kick) before the restart is due. Always
// walking would lose restarts: the referee drops the ball drop_ball_time (100) cycles
// into the mode, and a walk across half the pitch takes longer.
float RunSpeed(const TVector<float>& target) {
  const float distance = (target - wm::Self.pos).mod();
  const int cycles = std::max(1, CyclesUntilRestartDue(Elapsed()) - 20);
  return std::min(std::max(distance / static_cast<float>(cycles), 0.5f), 1.0f);
}

// The zone's kicker, receiver and waiting roles.
struct ZoneRoles {
  int kicker, receiver, waiting;
};
const ZoneRoles kZoneRoles[7] = {{6, 9, 7}, {2, 7, 3}, {4, 8, 5}, {7, 10, 6}, {8, 11, 6}, {10, 7, 9}, {11, 8, 9}};

}  // namespace

bool RunToAPoint::LetMeDoIt() { return Agent::motion.go_to(target, speed, 0.2f); }

// ---------------------------------------------------------------------------------------

int MySetPlay::Zone(const TVector<float>& b) {
  if (b.x <= -36.0f && std::fabs(b.y) < 20.0f) return 7;
  if (std::fabs(b.x) <= 12.0f && std::fabs(b.y) <= 12.0f) return 0;
  const int side = b.y < 0.0f ? 0 : 1;
  if (b.x < -15.0f) return 1 + side;
  if (b.x < 25.0f) return 3 + side;
  return 5 + side;
}

bool MySetPlay::LetMeDoIt() {
  const TeamPlayMode mode = wm::situation.PlayMode;
  if (mode == PM_Play_On || wm::situation.CurrentTime <= 0) return false;
  if (mode == PM_My_Corner_Kick) return DoMyCornerKick();
  if (mode == PM_My_Goal_Kick) return DoMyGoal_Kick();
  if (mode == PM_My_Kick_Off) {
    // Only the centre forward moves; the script ends every cycle.
    if (wm::Self.role == 9 && !Agent::motion.go_to(wm::ball.pos, 0.2f, 0.5f) && wm::ball.kickable)
      Skill::kick.smartkick(2.2f, 120.0f, KK_Fast);
    return false;
  }
  return DoMyFreeKick(Zone(wm::ball.pos));
}

bool MySetPlay::ActLikeNoScript() {
  Agent::positioning.OffensiveFormation();
  return false;
}

bool MySetPlay::StandsIn(int kicker_role) {
  if (wm::Self.role == kicker_role) return false;
  const TVector<float> b = wm::ball.pos;
  const float mine = (wm::Self.pos - b).mod();
  const int left = CyclesUntilRestartDue(Elapsed());
  if (left > 30) return false;  // the kicker still has the time to come
  const Player& k = wm::GetPlayer(wm::rolemap.NumberOfRole(kicker_role));
  // A kicker out of sight counts as out of reach.
  if (k.conf >= 0.5f && (k.pos - b).mod() <= static_cast<float>(left)) return false;
  for (int n = 1; n <= 11; ++n) {
    if (n == Agent::MyNumber || n == wm::FieldInfo.our_goalie) continue;
    const Player& p = wm::GetPlayer(n);
    if (p.conf >= 0.5f && (p.pos - b).mod() < mine) return false;
  }
  return true;
}

bool MySetPlay::ZonePlay(int zone) {
  const ZoneRoles& r = kZoneRoles[zone];
  const int role = wm::Self.role;
  // When the zone's kicker cannot reach the ball at a run before the restart is due,
  // the field player nearest to it takes the restart instead of the zone's kicker:
  // otherwise the referee drops the ball and the restart is lost.
  if (role == r.kicker || StandsIn(r.kicker)) return kicker(r.receiver);
  if (role == r.receiver) return receiver();
  if (role == r.waiting) return true;
  return ActLikeNoScript();
}

// A row of a placement table: until `until` cycles into the mode (inclusive; -1 for
// ever) the walk to `first`, afterwards the run to `when_side` when the table's side
// condition holds, else to `otherwise`, when given. With `place`, from elapsed 50 that
// run also puts the ball at `ball_at`, where the goalkeeper has just moved with it.
struct MySetPlay::Placement {
  int role;
  int until;
  TVector<float> first;
  float speed1, dist1;
  bool has_side, has_other;
  TVector<float> when_side, otherwise;
  float speed2, dist2;
  bool place;
  TVector<float> ball_at;
};

bool MySetPlay::Place(const Placement* table, int rows, bool side) {
  const int role = wm::Self.role;
  const int elapsed = Elapsed();
  for (int k = 0; k < rows; ++k) {
    const Placement& p = table[k];
    if (p.role != role) continue;
    if (p.until < 0 || elapsed <= p.until) {
      Agent::motion.go_to(p.first, p.speed1, p.dist1);
    } else if (side ? p.has_side : p.has_other) {
      Agent::motion.go_to(side ? p.when_side : p.otherwise, p.speed2, p.dist2);
      if (p.place && elapsed >= 50) PlaceForSetPlay(wm::ball, p.ball_at);
    }
    return true;
  }
  return ActLikeNoScript();
}

bool MySetPlay::DoMyFreeKick(int zone) {
  setpoints();
  const Ball& ball = wm::ball;
  if (ball.pos.x > 40.0f && std::fabs(ball.pos.y) > 31.0f) return DoMyCornerKick();
  if (zone >= 0 && zone <= 6) return ZonePlay(zone);
  if (!wm::situation.GoalieKickMode) return ZonePlay(ball.pos.y > 0.0f ? 2 : 1);
  if (Agent::setplay.goalie.move_count == -1) return DoMyGoal_Kick();
  // The goalkeeper's free kick: the placement that matches its moves (odd thousand:
  // the last move and the kick to the left).
  typedef TVector<float> V;
  const V none;
  const Placement table[] = {
      {2, 41, leftposition, 0.3f, 0.5f, true, false, leftreceive, none, 1.0f, 0.5f, true, leftmove},
      {3, 41, V(-33, -5), 0.3f, 0.5f, true, false, V(-33, -13), none, 1.0f, 0.5f, false, none},
      {4, 40, rightposition, 0.3f, 0.5f, false, true, none, rightreceive, 1.0f, 0.5f, true, rightmove},
      {5, 41, V(-33, 5), 0.3f, 0.5f, false, true, none, V(-33, 13), 1.0f, 0.5f, false, none},
      {6, 41, V(-22, 0), 0.3f, 0.5f, true, true, V(-22, -6), V(-22, 6), 1.0f, 0.2f, false, none},
      {7, 36, V(-15, -13), 0.3f, 1.0f, true, false, V(-15, -30), none, 1.0f, 1.0f, false, none},
      {8, 36, V(-15, 13), 0.3f, 1.0f, false, true, none, V(-15, 30), 1.0f, 1.0f, false, none},
      {9, -1, V(15.5f, 0), 0.3f, 1.0f, false, false, none, none, 0.0f, 0.0f, false, none},
      {10, -1, V(5.5f, -27), 0.3f, 1.0f, false, false, none, none, 0.0f, 0.0f, false, none},
      {11, -1, V(5.5f, 27), 0.3f, 1.0f, false, false, none, none, 0.0f, 0.0f, false, none},
  };
  const bool odd = (wm::situation.ModeChangeTime / 1000) % 2 == 1;
  return Place(table, 10, odd);
}

bool MySetPlay::DoMyGoal_Kick() {
  typedef TVector<float> V;
  const V none;
  const float L = wm::FieldInfo.GetMaybeOffsideLine();
  const Placement table[] = {
      {2, 39, V(-34, -18.5f), 0.3f, 0.5f, true, false, V(-44, -24), none, 1.1f, 0.5f, false, none},
      {3, 41, V(-33, -5), 0.3f, 0.5f, true, false, V(-33, -13), none, 1.1f, 0.5f, false, none},
      {4, 39, V(-34, 18.5f), 0.3f, 0.5f, false, true, none, V(-44, 24), 1.1f, 0.5f, false, none},
      {5, 41, V(-33, 5), 0.3f, 0.5f, false, true, none, V(-33, 13), 1.1f, 0.5f, false, none},
      {6, 41, V(-22, 0), 0.3f, 0.5f, true, true, V(-22, -6), V(-22, 6), 1.1f, 0.2f, false, none},
      {7, 36, V(-15, -13), 0.3f, 1.0f, true, false, V(-22, -26), none, 1.1f, 1.0f, false, none},
      {8, 36, V(-15, 13), 0.3f, 1.0f, false, true, none, V(-22, 26), 1.1f, 1.0f, false, none},
      {9, -1, V(L - 3, 0), 0.3f, 1.0f, false, false, none, none, 0.0f, 0.0f, false, none},
      {10, -1, V(L - 3, -27), 0.3f, 1.0f, false, false, none, none, 0.0f, 0.0f, false, none},
      {11, -1, V(L - 3, 27), 0.3f, 1.0f, false, false, none, none, 0.0f, 0.0f, false, none},
  };
  return Place(table, 10, wm::ball.pos.y <= 0.0f);
}

bool MySetPlay::DoMyCornerKick() {
  const int role = wm::Self.role;
  if (wm::ball.pos.y < 0.0f) {
    if (role == 10 || StandsIn(10)) return cornerkicker(7);
    if (role == 7) return cornerreceiver();
  } else {
    if (role == 11 || StandsIn(11)) return cornerkicker(8);
    if (role == 8) return cornerreceiver();
  }
  if (role == 9) return cornertempt();
  return ActLikeNoScript();
}

TVector<float> MySetPlay::getrecvec() {
  const TVector<float> b = wm::ball.pos;
  if (b.x > 40.0f && std::fabs(b.y) > 31.0f) return TVector<float>(b.x - 2.0f, b.y > 0.0f ? 27.0f : -27.0f);
  const bool deep = b.x > 30.0f;
  const float dx = deep ? -5.0f : 6.0f, ady = deep ? 5.0f : 2.0f;
  const TVector<float> r(b.x + dx, b.y + (b.y < 0.0f ? ady : -ady));
  if (wm::PitchInfo.pitch_area.IsWithin(r)) return r;
  const TVector<float> goal(ServerParam::semi_pitch_length, 0.0f);
  return b + (goal - b).Normalize() * 7.0f;
}

bool MySetPlay::kicker(int receiver_role) { return Kicker(receiver_role, 1.5f); }

bool MySetPlay::cornerkicker(int receiver_role) { return Kicker(receiver_role, 2.7f); }

bool MySetPlay::Kicker(int receiver_role, float speed) {
  const Ball& ball = wm::ball;
  R = getrecvec();
  // Out of time: the first cycle the ball is in reach is the kick, not a look-over. The
  // look-over ends when the restart is due (a margin before the referee drops the ball,
  // drop_ball_time cycles into the mode), not at a fixed 170 cycles the mode never
  // reaches on this server.
  if (step != 7 && ball.kickable && !BallLost() && RestartIsDue(Elapsed())) step = 7;
  switch (step) {
    case 1:
      if (BallLost()) {
        TurnAround();
      } else {
        run.target = ball.pos;
        step = 2;
      }
      return true;
    case 2:
      if (BallLost()) {
        step = 1;
        TurnAround();
        return true;
      }
      run.target = ball.pos;
      run.speed = RunSpeed(run.target);
      if (ball.kickable || !run.LetMeDoIt()) step = 3;
      return true;
    case 3:
    case 4:
    case 5:
    case 6: {
      if (step == 3 && RestartIsDue(Elapsed())) {
        step = 7;
        return true;
      }
      // Looks over the receive point from both sides, then faces it.
      const float dir = (R - wm::Self.pos).Angle();
      const float offsets[3] = {30.0f, -30.0f, 0.0f};
      for (; step <= 5; ++step) {
        const float want = dir + offsets[step - 3];
        if (!FacingDir(want)) {
          Agent::motion.turn_to(want);
          return true;
        }
      }
      const Player& mate = wm::GetPlayer(wm::rolemap.NumberOfRole(receiver_role));
      if (mate.conf >= 0.7f && (mate.pos - R).mod() < 2.0f) {
        step = 7;
        return true;
      }
      step = 5;
      return false;
    }
    case 7:
    default:
      if (ball.kickable) {
        // Toward the receiver's player, wherever the world model has it, in sight or not.
        // A receiver standing in as the kicker has no direction to itself and plays the
        // ball toward the receive point instead.
        const int receiver = wm::rolemap.NumberOfRole(receiver_role);
        const float dir =
            receiver == Agent::MyNumber ? (R - wm::Self.pos).Angle() : wm::GetPlayer(receiver).global_dir;
        Skill::kick.smartkick(speed, dir, KK_Exact);
      } else {
        step = 1;
      }
      return true;
  }
}

bool MySetPlay::receiver() {
  R = getrecvec();
  if (step == 1) {
    if (BallLost()) TurnAround();
    else step = 2;
    return true;
  }
  if (step == 2) {
    if (BallLost()) {
      step = 1;
      TurnAround();
      return true;
    }
    run.target = R;
    run.speed = RunSpeed(R);
    if ((wm::Self.pos - R).mod() < 1.0f || !run.LetMeDoIt()) step = 3;
  }
  return true;  // from step 3 on it waits at R
}

bool MySetPlay::cornertempt() {
  R = getrecvec();
  const TVector<float> b = wm::ball.pos;
  const float w = b.y > 0.0f ? -SinDeg(35.0f) : SinDeg(35.0f);
  const float c = CosDeg(35.0f);
  const TVector<float> B = b + TVector<float>(-7.0f * c, 7.0f * w);
  const TVector<float> E = b + TVector<float>(-13.0f * c, 13.0f * w);
  const TVector<float> me = wm::Self.pos;
  switch (step) {
    case 1:
      if ((me - R).mod() > 4.0f) Agent::motion.go_to(R, 0.6f, 2.0f);
      else step = 2;
      break;
    case 2:
      if ((me - B).mod() > 2.0f) Agent::motion.go_to(B, 0.3f, 1.0f);
      else step = 3;
      break;
    case 3:
      if ((me - E).mod() > 2.0f) Agent::motion.go_to(E, 0.3f, 1.0f);
      else step = 4;
      break;
    case 4:
    case 5:
    case 6:
      ++step;
      break;
    default:
      step = 2;
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------------------

bool Script::enroll(int k) {
  if (active) return false;
  if (k == ST_MySetPlay) mysetplay.Reset();
  kind = static_cast<ScriptType>(k);
  active = true;
  return true;
}

bool Script::enroll(int k, float x, float y) {
  if (active) return false;
  if (k == ST_RunToAPoint) runto.target = TVector<float>(x, y);
  return enroll(k);
}

bool Script::trytorun() {
  if (active && wm::situation.JudgeGameState() == GS_Our_Set_Play) {
    bool result = true;
    if (kind == ST_RunToAPoint) result = runto.LetMeDoIt();
    else if (kind == ST_MySetPlay) result = mysetplay.LetMeDoIt();
    active = result;
    return result;
  }
  active = false;
  kind = ST_None;
  return false;
}
