#include "decision/goalie.h"

#include <algorithm>
#include <cmath>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/command.h"
#include "skills/goingthroughspeed.h"
#include "skills/kick.h"
#include "skills/mediator.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr float kNever = 1000.0f;  // cycles: the ball is never there

float HalfLength() { return ServerParam::semi_pitch_length; }
int Now() { return wm::situation.CurrentTime; }

// The own goal posts: below (y < 0) and above (y > 0).
TVector<float> PostMinus() {
  const Pitch& p = wm::PitchInfo;
  return p.ourgoal_top.y < p.ourgoal_bottom.y ? p.ourgoal_top : p.ourgoal_bottom;
}
TVector<float> PostPlus() {
  const Pitch& p = wm::PitchInfo;
  return p.ourgoal_top.y < p.ourgoal_bottom.y ? p.ourgoal_bottom : p.ourgoal_top;
}

float Sensitivity(const TVector<float>& p) { return wm::FieldInfo.GetDefensiveSensitivity(p); }

// A player's defensive sensitivity of this cycle, kept in the player's record.
float PlayerSensitivity(int n) { return wm::GetPlayer(n).GetDefsensitivity(); }

bool InPenaltyArea(const TVector<float>& p) { return wm::PitchInfo.our_penalty_area.IsWithin(p); }

// The opponent nearest the ball, or null when none is listed.
const Player* OpponentNearestBall() {
  const Player& o = wm::FieldInfo.TheirPlayer_Close2Ball(0);
  return &o == &wm::NULLPLAYER ? nullptr : &o;
}

// The opponent nearest the ball is within `dist` of it (false when none is listed).
bool OpponentNearBall(float dist) {
  const Player* o = OpponentNearestBall();
  return o != nullptr && (o->pos - wm::ball.pos).mod() < dist;
}

float OwnMaxSpeed() { return wm::Self.player_speed_max; }

// A backward run's top speed: a backward dash pushes back_dash_rate as hard as a forward
// one.
float BackSpeedMax() { return ServerParam::player_speed_max * std::fabs(Actions::DashGain(-1.0f)); }

// The server turns a catch at most this far from the body either way; these limits are
// not announced to this protocol version.
constexpr float kMaxCatchAngle = 90.0f;
// Margin against the noise of the seen ball when judging the catch area's width.
constexpr float kCatchSideMargin = 0.1f;
// Margin on the tackle distance when judging whether a seen tackle reached the ball.
constexpr float kTackleReachMargin = 0.5f;
// Margin on an opponent's kickable area when judging whether he may have kicked a ball
// not seen this cycle.
constexpr float kUnseenKickMargin = 0.5f;

// The first cycle of the latest tackle a teammate other than the agent is seen making
// with the ball within his reach, or `known` when that is later. A player is seen
// tackling through his tackle's freeze, whose first cycle tells when he tackled.
int LatestTeammateTackle(int known) {
  const int now = Now();
  const float reach = static_cast<float>(ServerParam::TACKLE_DIST) + kTackleReachMargin;
  int latest = known;
  for (int n = 1; n <= 11; ++n) {
    if (n == Agent::MyNumber) continue;
    const Player& p = wm::GetPlayer(n);
    if (!p.tackling_now) continue;
    const int start = now - ServerParam::TACKLE_CYCLES + p.tackle_remaining;
    // The tackle was made in the cycle before the freeze, on the ball as it lay then.
    const int t = start - 1;
    if (start > latest && (wm::ball.Pos(t) - p.Pos(t)).mod() < reach) latest = start;
  }
  return latest;
}

}  // namespace

Goalie::Goalie() {
  defence_ray.SetValues(TVector<float>(), 0.0f);
  best_unreachable.angle = 360.0f;
}

void Goalie::RebuildSafeLine() {
  const float x = ClientParam::safecatch_width - HalfLength();
  safe_line = Line::FromTwoPoints(TVector<float>(x, 0.0f), TVector<float>(x, 1.0f));
}

// ---------------------------------------------------------------------------------------
// Top level
// ---------------------------------------------------------------------------------------

int Goalie::Smartgoalie() {
  it_count = 0;
  RebuildSafeLine();
  NoteTeammateTackles();
  const Ball& ball = wm::ball;
  if (ball.distance > ServerParam::catch_area_l) {
    kicked_out = false;
  } else if (OpponentNearBall(7.0f)) {
    kicked_out = false;
  } else if (!ball.kickable && ball.speed_valid() &&
             (ball.vel.x < 0.0f || ball.speed < 0.9f * ClientParam::goalie_kick_min_vel)) {
    kicked_out = false;
  }

  if (!Ifcare()) {
    Dawdle();
    return 1;
  }
  // Beyond the ball being catchable and not kicked out, three more conditions: a ball
  // that no allowed catch direction would take is not tried (the server refuses a catch
  // turned more than 90 degrees and it would ban the next one); a ball a teammate played
  // last is not caught (the kicked-out flag never sees a teammate's kick, and the catch
  // would give the opponents a free kick); and an unseen ball an opponent could have
  // kicked since is not caught (the catch misses and bans the next one).
  if (ball.catchable() && !kicked_out && CatchInReach() && !TeammatePlayedLast() && !BallMayHaveMovedUnseen()) {
    if (CatchWait()) return OneCycleIT() ? 1 : 0;
    Catchball();
    Agent::mediator.SetViewWidth(VW_Narrow);
    return 1;
  }
  if (ball.kickable) {
    Kickaway();
    Agent::mediator.SetViewWidth(VW_Narrow);
    return 1;
  }
  const MySelf& me = wm::Self;
  if (ball.pos_valid() && ball.speed_valid()) GetInterceptionInfo(ball.pos, ball.vel, me.pos, me.vel, me.bodyfacing);
  if (!GoalieIntercept()) DefendMove();
  return 1;
}

int Goalie::GoalieDefense() {
  kicked_out = false;
  NoteTeammateTackles();
  if (Ifcare()) {
    RebuildSafeLine();
    DefendMove();
  } else {
    Dawdle();
  }
  return 1;
}

bool Goalie::Ifcare() const {
  return wm::ball.pos.x < 40.0f - HalfLength() || wm::ball.distance < 30.0f;
}

void Goalie::Dawdle() {
  GoalieRunto(TVector<float>(10.0f - HalfLength(), 0.0f), 0, ClientParam::setplay_speed, false);
}

float Goalie::CatchDirection() {
  // Straight at the ball, clamped to the catch angles the server allows (a catch turned
  // farther is refused).
  const float relative = NormalizeAngle(wm::ball.global_dir - wm::Self.bodyfacing);
  return std::min(std::max(relative, -kMaxCatchAngle), kMaxCatchAngle);
}

bool Goalie::CatchInReach() {
  // The catch area is a rectangle catchable_area_l long and catchable_area_w wide along
  // body + catch direction. A ball farther round than the catch angles allow lies
  // beside that rectangle unless it is within half its width (less a margin) of the
  // rectangle's axis.
  const float relative = NormalizeAngle(wm::ball.global_dir - wm::Self.bodyfacing);
  const float direction = CatchDirection();
  const float beyond = std::fabs(relative - direction);
  if (beyond >= 90.0f) return false;
  const float along = wm::ball.distance * CosDeg(beyond);
  const float side = wm::ball.distance * SinDeg(beyond);
  const bool clamped = std::fabs(direction) >= kMaxCatchAngle;
  return along <= ServerParam::catch_area_l &&
         side <= 0.5f * ServerParam::catch_area_w - (clamped ? kCatchSideMargin : 0.0f);
}

bool Goalie::BallMayHaveMovedUnseen() {
  // The ball seen this cycle lies where the catch will find it: the server takes the
  // catch on the ball as it lies at the start of the cycle. An estimate carried on from
  // an earlier sight is as good only when nobody could kick the ball since. An opponent
  // dribbling beside the keeper does: his kick sent the ball on while the keeper's
  // estimate still had it rolling 1.05 m away, and the catch found it 2.1 m off, 1.9 m
  // down a catch area 1.2 m long; the miss also bans the next catch for catch_ban_cycle
  // cycles. So no catch while an opponent stands within his kickable area of an unseen
  // ball (and a margin for the noise of both estimates).
  const Ball& ball = wm::ball;
  if (ball.last_seen_time >= Now()) return false;
  const Player* o = OpponentNearestBall();
  return o != nullptr && (o->pos - ball.pos).mod() < o->kickable_area + kUnseenKickMargin;
}

void Goalie::NoteTeammateTackles() { mate_tackle_cycle = LatestTeammateTackle(mate_tackle_cycle); }

bool Goalie::TeammatePlayedLast() const {
  // The latest controller in the ball's control history other than the agent: a
  // teammate there kicked the ball last (the agent's own touches after a teammate's
  // kick do not make a catch legal either). A tackle counts as a kick, but no control
  // history records the tackler (he may stand up to tackle_dist away): a teammate's
  // tackle after that controller played the ball last.
  const ControlHistory& hist = wm::situation.CtrlHist;
  const int size = ControlHistory::SIZE;
  const int stored = std::min(hist.count, size);
  for (int k = 0; k < stored; ++k) {
    const ControlHistory::Entry& entry = hist.entries[(hist.head - k + size) % size];
    if (entry.player == Agent::MyNumber || entry.player < 0) continue;
    return Player::IsMyPlayer(entry.player) || mate_tackle_cycle > entry.time;
  }
  return mate_tackle_cycle > kNoTackle;
}

void Goalie::Catchball() { Skill::action.seize(CatchDirection()); }

void Goalie::Kickaway() {
  // The clearing kick: the server's fastest ball in the clearing direction.
  // At what one kick gives: ball_speed_max (3.0) lies above it on the current server.
  Skill::kick.smartkick(ServerParam::OneKickSpeedMax(), Skill::clearball.GetClearAngle(), KK_Fast);
}

bool Goalie::CatchWait() const {
  const Ball& ball = wm::ball;
  const MySelf& me = wm::Self;
  if (!wm::situation.BallFree || ball.distance < 0.85f * ServerParam::catch_area_l) return false;
  const TVector<float> b1 = ball.PredictPos(1);
  if (!wm::PitchInfo.pitch_area.IsWithin(b1) || b1.x < ClientParam::safecatch_width - HalfLength()) return false;
  // The segment of places one dash can take the agent to, from max_power forwards to
  // min_power backwards (at back_dash_rate). A dash at the negated min_power would be
  // one forwards, which with the server's min_power of -100 is the max_power dash itself
  // and leaves no segment at all.
  const TVector<float> f = me.PredictPos(ServerParam::max_power, 1);
  const TVector<float> k = me.PredictPos(ServerParam::min_power, 1);
  const Line fk = Line::FromTwoPoints(f, k);
  float g;
  if (fk.InBetween(b1, f, k)) {
    g = (fk.Foot(b1) - b1).mod();
  } else {
    g = std::min((ball.PredictPos(2) - k).mod(), (b1 - f).mod());
  }
  return g < 0.9f * ball.distance;
}

bool Goalie::GoalieRunto(const TVector<float>& point, int mode, bool safe) {
  return GoalieRunto(point, mode, OwnMaxSpeed(), safe);
}

bool Goalie::GoalieRunto(const TVector<float>& point, int mode, float speed, bool safe) {
  const MySelf& me = wm::Self;
  const TVector<float> d = point - me.PredictPos(1);
  const float r = (point - me.pos).mod();
  const float body = me.bodyfacing;
  // A backward run (negative speed) faces away from the point and dashes backwards: the
  // dash goes to the server as a backward dash and moves the agent at back_dash_rate of
  // a forward one, so a keeper that must step back keeps facing the play.
  Behaviors& motion = Agent::motion;
  Command command;

  if (mode == 1 || mode == 2) {
    const float w = mode == 2 ? 0.95f * ClientParam::reliable_kickarea
                              : (safe ? ClientParam::safecatch_width : ServerParam::catch_area_l);
    const float a = speed < 0.0f ? NormalizeAngle(d.Angle() + 180.0f) : d.Angle();
    const float off = NormalizeAngle(a - body);
    if (std::fabs(SinDeg(off)) * r > w || std::fabs(off) > 90.0f) {
      motion.turn_to(a, command);
    } else {
      motion.run(speed, command);
    }
    Agent::mediator.enroll(command, Action_interception, 1.0f);
    return true;
  }

  // A positioning run.
  const float dist = d.mod();
  if (dist < std::max(wm::ball.distance / 15.0f, me.kickable_margin)) return false;
  // No faster than the speed from which the agent coasts exactly to the point.
  const float coast = (1.0f - me.player_decay) * (me.vel + d).mod();
  const float s = std::fabs(speed > 0.0f ? std::min(speed, coast) : std::max(speed, -coast));
  const bool backwards = RunBackwards(d, r, s);
  const float a = backwards ? NormalizeAngle(d.Angle() + 180.0f) : d.Angle();
  const float off = NormalizeAngle(a - body);
  if ((std::fabs(SinDeg(off)) * r > me.kickable_margin && std::fabs(off) > 15.0f) || std::fabs(off) > 90.0f) {
    motion.turn_to(a, command);
  } else {
    motion.run(backwards ? -s : s, command);
  }
  Agent::mediator.enroll(command, Action_positioning_defense, 5.0f);
  return true;
}

bool Goalie::RunBackwards(const TVector<float>& d, float r, float s) const {
  const MySelf& me = wm::Self;
  const TVector<float> goal = wm::PitchInfo.ourgoal;
  const TVector<float> next_control = wm::situation.NextControlBallPos();
  const float control_cycles = wm::situation.ControlCycles;
  const float dist = d.mod();
  const float dir = d.Angle();
  // Time enough before the ball is controlled far from the goal: forwards. (With s at 0
  // the quotient is infinite and the test fails before any cycle count is formed.)
  if (dist / s + 4.0f < control_cycles) {
    const int n = static_cast<int>(std::floor(dist / s));
    if (std::min((wm::ball.PredictPos(n) - goal).mod(), (next_control - goal).mod()) > 20.0f) return false;
  }
  // Where the ball will be controlled, seen from where the run would have taken the
  // agent by then: behind the run, face it and back up; ahead of it, run forwards.
  const float sens = Sensitivity(next_control);
  if (sens < 0.95f) {
    const TVector<float> p = me.pos + Polar2Vector(s * control_cycles, dir);
    const float g = std::fabs(NormalizeAngle((next_control - p).Angle() - dir));
    if (g > 110.0f) return true;
    if (g < 70.0f) return false;
  }
  // By the body: the direction that needs the smaller turn.
  const float f = std::fabs(NormalizeAngle(dir - me.bodyfacing));
  const float b = std::fabs(NormalizeAngle(dir + 180.0f - me.bodyfacing));
  if (std::fabs(SinDeg(f)) * r < me.kickable_margin) return b <= f;
  const float max_turn = Skill::action.Max_TurnAng();
  return !(sens <= 0.85f || (b >= 15.0f && (b >= max_turn || f <= max_turn)));
}

float Goalie::ballrollingtime(float speed, float distance) {
  const float decay = ServerParam::ball_decay;
  // At exactly the full rolling distance the logarithm would be of 0: never as well.
  if (speed < 0.15f || distance >= speed / (1.0f - decay)) return kNever;
  return std::log(1.0f - distance * (1.0f - decay) / speed) / std::log(decay);
}

float Goalie::TheirFirstCycles() const { return wm::FieldInfo.TheirPlayer_CtrlOfBall(0).IT_inf.cycles; }

float Goalie::OurFirstCycles() const {
  const Field& field = wm::FieldInfo;
  const Player& first = field.MyPlayer_CtrlOfBall(0);
  if (!first.is_goalie) return first.IT_inf.cycles;
  return field.num_teammates >= 2 ? field.MyPlayer_CtrlOfBall(1).IT_inf.cycles : kNever;
}

// ---------------------------------------------------------------------------------------
// Interception
// ---------------------------------------------------------------------------------------

void Goalie::AddPITinfo(const PassiveITInfo& info) {
  if (it_count >= kMaxPlans) return;
  it_table[it_count++] = info;
}

namespace {

PassiveITInfo Plan(float speed, const TVector<float>& point, float spare, float cycles, float angle) {
  PassiveITInfo p;
  p.speed = speed;
  p.point = point;
  p.spare = spare;
  p.cycles = cycles;
  p.angle = angle;
  return p;
}

// Where the agent drifts without dashing: slot i after i cycles, up to 6.
struct Drift {
  static constexpr int kSlots = 7;
  TVector<float> pos[kSlots];
  TVector<float> vel[kSlots];
};

// Turns before the stop test holds, starting from angle t (degrees left to turn); each
// cycle removes what a full turn at the drift speed of that cycle gives. The count
// indexes the drift table and stays at 6 at most. Gives the count and leaves the angle
// still to turn in t.
template <class Stop>
int TurnCount(const Drift& drift, float& t, Stop stop) {
  int j = 0;
  while (!stop(j, t) && j < Drift::kSlots - 1) {
    t = std::max(0.0f, t - Skill::action.Turnrate(drift.vel[j].mod()) * ServerParam::max_moment);
    ++j;
  }
  return j;
}

}  // namespace

bool Goalie::GetInterceptionInfo(const TVector<float>& ball_pos, const TVector<float>& ball_vel,
                                 const TVector<float>& own_pos, const TVector<float>& own_vel, float body) {
  const float psm = ServerParam::player_speed_max;
  const float back_psm = BackSpeedMax();
  const Rect& pitch = wm::PitchInfo.pitch_area;
  const int now = Now();
  float horizon = 35.0f;
  if (Player::IsTheirPlayer(wm::situation.FutureController)) horizon = wm::situation.ControlCycles + 3.0f;
  float best = std::sqrt(ServerParam::pitch_length * ServerParam::pitch_length +
                         ServerParam::pitch_width * ServerParam::pitch_width);
  best_unreachable.angle = 360.0f;
  if (!pitch.IsWithin(ball_pos)) return false;

  Drift drift;
  drift.pos[0] = own_pos;
  drift.vel[0] = own_vel;
  for (int i = 1; i < Drift::kSlots; ++i) {
    drift.pos[i] = drift.pos[i - 1] + drift.vel[i - 1];
    drift.vel[i] = drift.vel[i - 1] * wm::Self.player_decay;
  }

  const float ball_speed = ball_vel.mod();
  if (ball_speed < 0.1f) {
    // A ball at rest.
    const float reach = InPenaltyArea(ball_pos) && Skill::action.cancatch(now) ? ServerParam::catch_area_l
                                                                                : ServerParam::kickable_area;
    const float a = (ball_pos - own_pos).Angle();
    const float dist = (ball_pos - own_pos).mod();
    auto stop = [&](int j, float t) { return SinDeg(t) * (ball_pos - drift.pos[j]).mod() <= 0.95f * reach; };
    float t = std::fabs(NormalizeAngle(a - body));
    const int j = TurnCount(drift, t, stop);
    AddPITinfo(Plan(std::min(dist, psm), ball_pos, 0.0f, dist / psm + j, a));
    if (t <= 90.0f || dist >= 5.0f * psm) return true;
    // A near ball still behind after the turns: also the run backwards to it, at the
    // backward run's lower top speed.
    float tb = 180.0f - t;
    const int jb = TurnCount(drift, tb, stop);
    AddPITinfo(Plan(-std::min(dist, back_psm), ball_pos, 0.0f, dist / back_psm + jb, a));
    return true;
  }

  // A moving ball: skip the cycles in which the agent cannot be anywhere near its path.
  const Ray path(ball_pos, ball_vel.Angle());
  TVector<float> n = path.GetClosestPoint(own_pos);
  if (!pitch.IsWithin(n)) wm::PitchInfo.our_goal_line.RayIntersection(path, n);
  float r = (own_pos - n).mod();
  float k = std::max(0.0f, (r - ServerParam::catch_area_l) / psm);
  while (k > ballrollingtime(ball_speed, (n - ball_pos).mod())) {
    r += psm;
    k += 1.0f;
    TVector<float> near, far;
    if (path.CircleIntersect(r, own_pos, near, far) == 0) return false;
    n = far;
    if (!pitch.IsWithin(n)) return false;
  }
  int i = static_cast<int>(std::floor(k));
  TVector<float> bi = ball_pos, vi = ball_vel;
  for (int c = 0; c < i; ++c) {
    bi += vi;
    vi *= ServerParam::ball_decay;
  }
  const TVector<float> foot = path.GetClosestPoint(own_pos);

  do {
    const int m = std::min(i, Drift::kSlots - 1);
    const float reach = InPenaltyArea(bi) && Skill::action.cancatch(now + i) ? ServerParam::catch_area_l
                                                                             : ServerParam::kickable_area;
    const float a = (bi - drift.pos[m]).Angle();
    const float e = (bi - drift.pos[m]).mod();
    // The ball runs into the drifting agent.
    if (e < reach) AddPITinfo(Plan(std::min(e, psm), bi, static_cast<float>(i), static_cast<float>(i), a));

    // A backward run is weighed for a ball met within 16 cycles. From the sixth on, when
    // the ball six cycles earlier lay beyond the agent's reach and its path passes
    // nearest the agent close to where it started, only when the run's direction stays
    // within 45 degrees of the ball's way in towards the point the agent backs up from.
    bool backwards = i < 16;
    if (backwards && i > 5) {
      const TVector<float> q = bi - vi * 6.0f;
      if ((q - own_pos).mod() > (i - 5) * psm + 3.0f && (foot - ball_pos).mod() < 5.0f * vi.mod()) {
        const TVector<float> x = bi - Polar2Vector(5.0f * psm + reach, a);
        backwards = std::fabs(NormalizeAngle(a - (q - x).Angle())) <= 45.0f;
      }
    }
    const float off = std::fabs(NormalizeAngle(a - body));
    if (off < 90.0f) backwards = false;

    // Dash along a from the drift slot after the turns (sign -1: facing away, dashing
    // backwards, which pushes back_dash_rate as hard and tops out at the backward run's
    // speed); the plan or the unreachable note.
    auto dash_test = [&](int j, float t, float sign) {
      const float top = sign > 0.0f ? psm : back_psm;
      const float push = Skill::action.Dashrate() * std::fabs(Actions::DashGain(sign * ServerParam::max_power));
      TVector<float> q = drift.pos[j], u = drift.vel[j];
      int last = -1;
      for (int c = j + 1; c <= m; ++c) {
        u += Polar2Vector(push, a);
        if (u.mod() > top) u = u.Normalize() * top;
        q += u;
        if ((q - bi).mod() < reach) last = c;
      }
      const float dd = (q - bi).mod();
      if (static_cast<float>(i - m) < (dd - reach) / top) {
        if (i != 0 && dd / i < best) {
          best = dd / i;
          best_unreachable.speed = psm;
          best_unreachable.point = bi;
          best_unreachable.angle = a;
        }
        return;
      }
      TVector<float> point = bi;
      if (t < 5.0f && vi.mod() > 1.4f) point += vi.Normalize() * (0.5f * ServerParam::kickable_area);
      const TVector<float> y = wm::Self.PredictPos(j);
      const float speed = sign * std::min(std::fabs(CosDeg(t) * (ball_pos - y).mod()), top);
      const float spare = last != -1 ? static_cast<float>(i - last)
                                     : static_cast<float>(i - m) - std::max(0.0f, (dd - reach) / top);
      AddPITinfo(Plan(speed, point, spare, static_cast<float>(i), a));
    };
    auto stop = [&](int j, float t) { return SinDeg(t) * (bi - drift.pos[j]).mod() <= reach && t <= 90.0f; };

    float t = off;
    const int j = TurnCount(drift, t, stop);
    if (j <= i) dash_test(j, t, 1.0f);
    if (backwards) {
      float tb = 180.0f - off;
      const int jb = TurnCount(drift, tb, stop);
      if (jb <= i) dash_test(jb, tb, -1.0f);
    }

    ++i;
    bi += vi;
    vi *= ServerParam::ball_decay;
  } while (pitch.IsWithin(bi) && i < horizon);

  // Nothing found: the agent's general interception estimate, when it lies beyond the
  // cycles looked at and on the pitch.
  const InterceptionInfo& general = wm::Self.IT_inf;
  if (it_count == 0 && i < general.cycles && general.cycles < kNever && pitch.IsWithin(general.point))
    AddPITinfo(Plan(general.power, general.point, -1.0f, general.cycles, general.angle));
  return it_count > 0;
}

bool Goalie::IsShoot() const {
  const Ball& ball = wm::ball;
  if (!(ball.vel.x < 0.0f) || !wm::situation.BallFree) return false;
  const Ray path(ball.pos, ball.vel.Angle());
  TVector<float> x;
  if (!wm::PitchInfo.our_goal_line.RayIntersection(path, x)) return false;
  if (std::fabs(x.x) < 0.001f && std::fabs(x.y) < 0.001f) return false;
  if (std::fabs(x.y) > ServerParam::goal_area_width / 2.0f) return false;
  const TVector<float> y = Line::FromRay(path).intersection(safe_line);
  return (y - ball.pos).mod() < ball.speed / (1.0f - ServerParam::ball_decay);
}

bool Goalie::IfOppkickmore() const {
  const Ball& ball = wm::ball;
  const Ray path(ball.pos, ball.vel.Angle());
  TVector<float> x;
  if (!wm::PitchInfo.our_goal_line.RayIntersection(path, x)) return true;
  return ballrollingtime(ball.speed, (x - ball.pos).mod()) > TheirFirstCycles();
}

bool Goalie::GoalieIntercept() {
  OneCycleIT();  // stands beside whatever follows
  const Ball& ball = wm::ball;
  const Situation& sit = wm::situation;
  if (!ball.pos_valid()) return false;
  const float hl = HalfLength();
  const float safe_x = ClientParam::safecatch_width - hl;

  if (it_count == 0) {
    if (!IsShoot() || IfOppkickmore()) return false;
    if (best_unreachable.angle == 360.0f) {
      TVector<float> x;
      if (safe_line.RayIntersection(Ray(ball.pos, ball.vel.Angle()), x)) {
        GoalieRunto(x, 1, false);
        return true;
      }
      return GoalieRunto(ball.PredictPos(1), 1, false);
    }
    const float s = std::fabs(NormalizeAngle(best_unreachable.angle - wm::Self.bodyfacing)) > 90.0f
                        ? -OwnMaxSpeed() : OwnMaxSpeed();
    GoalieRunto(best_unreachable.point, 1, s, false);
    return true;
  }

  // Cycles the opponents need: none listed, one holds it, or the quickest.
  float their = kNever;
  if (wm::FieldInfo.num_opponents > 0) {
    if (!sit.BallFree && Player::IsTheirPlayer(sit.BallController)) {
      their = 3.0f;
    } else {
      their = TheirFirstCycles();
    }
  }
  auto last = [&]() -> PassiveITInfo& { return it_table[it_count - 1]; };
  while (it_count > 0 && last().cycles > 2.0f &&
         (last().cycles > their || (last().cycles > 0.9f * their && !InPenaltyArea(last().point))))
    --it_count;

  float ours;
  if (!sit.BallFree) {
    ours = Player::IsMyPlayer(sit.BallController) ? 0.0f : 3.0f;
  } else {
    ours = OurFirstCycles();
  }
  while (it_count > 0 && (last().cycles > ours + 2.0f || (last().cycles > 0.9f * ours && !InPenaltyArea(last().point))))
    --it_count;
  // Our side will most likely win the ball anyway: keep to our penalty area.
  if (Skill::interception.calculatecontrol(ours, their) > 0.6f) {
    while (it_count > 0 && !InPenaltyArea(last().point)) --it_count;
  }
  if (it_count == 0) return false;

  const float h = their - 2.0f;
  const PassiveITInfo& first = it_table[0];
  if (first.cycles > h) {
    GoalieRunto(first.point, InPenaltyArea(first.point) ? 1 : 2, first.speed, first.spare > 0.0f);
    return true;
  }
  while (it_count > 0 && last().cycles > h) --it_count;
  int s = 0;
  if (InPenaltyArea(last().point)) {
    while (s < it_count && !InPenaltyArea(it_table[s].point)) ++s;
  }
  int chosen = -1;
  for (int k = s; k < it_count && chosen < 0; ++k)
    if (it_table[k].spare >= 1.0f && it_table[k].point.x > safe_x && it_table[k].speed > 0.0f) chosen = k;
  for (int k = s; k < it_count && chosen < 0; ++k)
    if (it_table[k].spare >= 1.0f && it_table[k].point.x > safe_x) chosen = k;
  if (chosen < 0) chosen = s;
  PassiveITInfo& plan = it_table[chosen];
  const int mode =
      InPenaltyArea(plan.point) && Skill::action.cancatch(Now() + static_cast<int>(std::floor(plan.cycles))) ? 1 : 2;
  if (plan.cycles > sit.ControlCycles && ball.speed < 1.5f && sit.FutureController != Agent::MyNumber)
    plan.point = sit.NextControlBallPos();
  GoalieRunto(plan.point, mode, plan.speed, plan.spare > 0.0f);
  return true;
}

bool Goalie::OneCycleIT() {
  const Ball& ball = wm::ball;
  const MySelf& me = wm::Self;
  const TVector<float> b1 = ball.PredictPos(1);
  if (!InPenaltyArea(b1)) {
    const Player* o = OpponentNearestBall();
    if (o == nullptr || (o->pos - ball.pos).mod() > 5.0f) return false;
  }
  const float body = me.bodyfacing;
  const TVector<float> rel = b1 - me.PredictPos(1);
  const float along = rel.x * CosDeg(body) + rel.y * SinDeg(body);
  const float side = -rel.x * SinDeg(body) + rel.y * CosDeg(body);
  if (std::fabs(side) > 0.95f * ServerParam::catch_area_l) return false;

  const Actions& act = Skill::action;
  // Moves are measured along the way to the ball (|along|): towards a ball behind the
  // agent is a backward dash, which goes back_dash_rate as far as a forward one, and
  // away from a ball ahead is one too.
  const bool behind = along < 0.0f;
  const float forward = act.Max_DashEffect();
  const float backward = forward * std::fabs(Actions::DashGain(-1.0f));
  const float a = behind ? backward : forward;  // the farthest move towards the ball
  const float away = behind ? forward : backward;
  // The dash power of a move x towards the ball (a step of -x along the body when the
  // ball is behind), as a power along the way to the ball.
  const float rate = act.Dashrate();
  auto power_of = [&](float x) {
    return behind ? -Actions::DashPower(-x / rate) : Actions::DashPower(x / rate);
  };
  const float desired = ClientParam::desired_kickarea;
  const float no_move = 2.0f * ServerParam::max_power;
  const float dist = std::fabs(along);
  float power = no_move;
  if (dist >= a) {
    const float g = std::sqrt((dist - a) * (dist - a) + side * side);
    const float reach = InPenaltyArea(me.PredictPos(ServerParam::max_power, 1)) && act.cancatch(Now() + 1)
                            ? ServerParam::catch_area_l
                            : ServerParam::kickable_area;
    if (g < reach) {
      power = ServerParam::max_power;
      if (g < desired)
        power = std::max(-ServerParam::max_power, power_of(dist - std::sqrt(desired * desired - side * side)));
    }
  } else {
    float x;
    if (std::fabs(side) >= desired) {
      x = dist;
    } else {
      const float h = std::sqrt(desired * desired - side * side);
      const float x1 = std::min(std::max(dist - h, -away), a);
      const float x2 = std::min(dist + h, a);
      const float g1 = std::sqrt((x1 - dist) * (x1 - dist) + side * side);
      const float g2 = std::sqrt((x2 - dist) * (x2 - dist) + side * side);
      const float collision = me.player_size + ServerParam::ball_size + 0.07f;
      if (g1 < collision || g2 < collision) {
        x = g1 <= g2 ? x2 : x1;
      } else {
        const float w = ball.vel.x * CosDeg(body) + ball.vel.y * SinDeg(body);
        x = std::fabs(x2 - (along + w)) < std::fabs(x1 - (along + w)) ? x2 : x1;
      }
    }
    power = power_of(x);
  }
  if (std::fabs(power - no_move) < 0.001f) return false;
  // A negative dash goes to the server as a backward dash.
  Command command;
  command.dash(behind ? -power : power);
  Agent::mediator.enroll(command, Action_interception, 2.0f);
  return true;
}

// ---------------------------------------------------------------------------------------
// Positioning
// ---------------------------------------------------------------------------------------

float Goalie::GoalBisector(const TVector<float>& from) {
  const float ap = (PostPlus() - from).Angle();
  const float am = (PostMinus() - from).Angle();
  const float m = (ap + am) / 2.0f;
  if (std::fabs(NormalizeAngle(m - am)) < std::fabs(NormalizeAngle(m + 180.0f - am))) return NormalizeAngle(m);
  return NormalizeAngle(m + 180.0f);
}

void Goalie::DefendMove() {
  const Ball& ball = wm::ball;
  TVector<float> d = wm::situation.BallFree && ball.speed_valid() ? wm::situation.NextControlBallPos() : ball.pos;
  if (d.x < -HalfLength()) d.x = -HalfLength();
  defend_point = d;
  near_post = d.y < 0.0f ? PostMinus() : PostPlus();
  defend_infos[0] = DefendInfo();
  defend_infos[0].point = d;
  CalcToleranceTime(defend_infos[0]);
  defend_count = 1;
  defence_ray.SetValues(d, GoalBisector(d));

  if (OutDash()) return;
  const bool ran = DefendShootOK() ? DefendPass() : DefendShoot();
  if (!ran) AdjustFacings();
}

void Goalie::CalcToleranceTime(DefendInfo& info) {
  info.tolerance = wm::situation.BallFree ? wm::situation.ControlCycles : 0.0f;
  const float gap = (defend_point - info.point).mod();
  if (gap > ClientParam::different_distance)
    info.tolerance += ballrollingtime(ServerParam::ball_speed_max + ServerParam::player_speed_max, gap);
}

float Goalie::ballspeedrequired(float distance, int cycles) {
  const float decay = ServerParam::ball_decay;
  return (1.0f - decay) * distance / (1.0f - std::pow(decay, static_cast<float>(cycles)));
}

float Goalie::GetGothroughSpeed(Ray ray, const TVector<float>& keeper, const Line& goal) {
  const float bsm = ServerParam::ball_speed_max;
  const float psm = ServerParam::player_speed_max;
  const float w = InPenaltyArea(keeper) ? ClientParam::safecatch_width : 0.5f * ServerParam::kickable_area;
  const TVector<float> origin = ray.Origin();
  if ((keeper - origin).mod() > 8.0f * bsm) return GT_speed_utils::calc_goingthroughspeed(ray, keeper, goal);

  TVector<float> x;
  // A ray that never reaches the line lets no shot past the keeper before it.
  if (!ray.intersection(goal, x)) return bsm + 0.3f;
  const TVector<float> xs = x - ray.DirVector() * (0.5f * bsm);
  TVector<float> n = ray.GetClosestPoint(keeper);
  if ((xs - origin).mod() < (n - origin).mod()) n = xs;
  if ((n - keeper).mod() <= w) return bsm + 0.3f;

  const TVector<float> edge = keeper + (n - keeper).Normalize() * w;
  const float e = (edge - n).mod();
  const int whole = static_cast<int>(std::floor(e / psm));
  int cycles = whole + 1;
  float radius = std::max(0.0f, (whole - 2) * psm);
  float v = ballspeedrequired((n - origin).mod(), cycles);
  const float limit = (edge - xs).mod();
  do {
    TVector<float> near, far;
    if (ray.CircleIntersect(radius, edge, near, far) > 0) v = std::max(v, ballspeedrequired((far - origin).mod(), cycles));
    ++cycles;
    radius += psm;
  } while (radius < limit);
  return v;
}

bool Goalie::CheckShootSpeed(const TVector<float>& shooter, const TVector<float>& keeper) {
  const float need = ServerParam::ball_speed_max + 0.15f;
  for (const TVector<float>& post : {PostMinus(), PostPlus()}) {
    const TVector<float> to = post - shooter;
    const Ray shot(shooter + to.Normalize() * 1.5f, to.Angle());
    if (!(GetGothroughSpeed(shot, keeper, wm::PitchInfo.our_goal_line) > need)) return false;
  }
  return true;
}

bool Goalie::DefendShootOK() { return CheckShootSpeed(defend_point, wm::Self.pos); }

bool Goalie::OutDash() {
  const Situation& sit = wm::situation;
  const Field& field = wm::FieldInfo;
  const MySelf& me = wm::Self;
  const TVector<float> d = defend_point;
  const TVector<float> goal = wm::PitchInfo.ourgoal;
  const TVector<float> next_control = sit.NextControlBallPos();
  const int controller = sit.FutureController;
  const float psm = ServerParam::player_speed_max;
  const float scw = ClientParam::safecatch_width;

  if (Player::IsMyPlayer(controller) || field.IsBlocked(controller)) return false;
  const TVector<float> q = d + (goal - d).Normalize() * ClientParam::block_dist;
  const float s = Sensitivity(q);
  if (s < 0.92f) return false;
  const TVector<float> foot = defence_ray.GetClosestPoint(me.pos);
  if ((foot - me.pos).mod() > 0.5f * me.kickable_area) return false;
  const TVector<float> pp = PostPlus(), pm = PostMinus();
  const float dmin = std::min((pp - next_control).mod(), (pm - next_control).mod());
  const float alpha = std::fabs(NormalizeAngle((pm - next_control).Angle() - (pp - next_control).Angle()));
  if (SinDeg(alpha) * dmin < 2.0f * scw) return false;
  if (!InPenaltyArea(d)) {
    TVector<float> z;
    wm::PitchInfo.our_penalty_area.RayIntersection(defence_ray, z);
    if (!CheckShootSpeed(next_control, z)) return false;
  }
  const Player& o = wm::TheirPlayer(controller);
  const float challenge = (sit.ControlCycles * psm + 2.0f) / 0.8f + 1.0f;
  if (field.NumTeammatesWithin(challenge, next_control + (next_control - o.pos).Normalize() * 2.0f) > 0) return false;
  float m = 0.0f;
  for (int i = 0; i < field.num_opponents; ++i) {
    const int num = field.their_me[i];
    if (num == controller) continue;
    const Player& p = wm::GetPlayer(num);
    const float reach = ClientParam::block_dist + p.ActiveRadius(Now());
    m = std::max(m, Sensitivity(p.pos + (goal - p.pos).Normalize() * reach));
  }
  if (m > s) return false;

  float along_to_safe = defence_ray.intersection(safe_line);
  const float dd = std::max(std::min((foot - d).mod(), along_to_safe), scw);
  TVector<float> target = d + defence_ray.DirVector() * (2.0f * dd / 3.0f);
  TVector<float> x;
  const Ray body(me.pos, me.bodyfacing);
  if (body.intersection(defence_ray, x) && ((x - target).mod() < dd / 6.0f || body.StrechAngle(target) < 25.0f))
    target = x;
  if (!InPenaltyArea(target) && !wm::PitchInfo.our_penalty_area.RayIntersection(defence_ray, target)) return false;
  GoalieRunto(target, 0, OwnMaxSpeed(), false);
  return true;
}

bool Goalie::DefendShoot() {
  const MySelf& me = wm::Self;
  const Field& field = wm::FieldInfo;
  const float bsm = ServerParam::ball_speed_max;
  const float vmax = OwnMaxSpeed();
  const TVector<float> d = defend_point;

  TVector<float> x0;
  const bool crosses = safe_line.RayIntersection(defence_ray, x0);
  if (!crosses) x0 = TVector<float>();
  // The target stays a placeholder until a crossing or a scanned point gives one.
  bool have_target = crosses;
  const float step = std::max((x0 - d).mod() / 8.0f, ClientParam::safecatch_width);

  TVector<float> y;
  const bool y_ok = Line::FromRay(Ray(me.PredictPos(1), me.bodyfacing)).RayIntersection(defence_ray, y);
  // Cycles the agent reaches p later than a full-speed shot from d.
  auto later_than_shot = [&](const TVector<float>& p) {
    return std::floor((p - me.pos).mod() / vmax - ballrollingtime(bsm, (d - p).mod()));
  };

  float best = 1000.0f;
  bool scan = true;
  if (y_ok && y.x > ClientParam::safecatch_width - HalfLength() && InPenaltyArea(y)) {
    x0 = y;
    have_target = true;
    if (CheckShootSpeed(d, y)) {
      if (wm::PitchInfo.our_goal_area.IsWithin(y)) {
        best = later_than_shot(y);
        scan = false;
      } else {
        float m = 0.0f;
        for (int i = 0; i < field.num_opponents; ++i) {
          const int num = field.their_me[i];
          if (!wm::situation.IsControllerOrFutureController(num)) m = std::max(m, PlayerSensitivity(num));
        }
        if (Sensitivity(wm::situation.NextControlBallPos()) > m) {
          best = later_than_shot(y);
          scan = false;
        }
      }
    }
  }
  if (scan) {
    const float body = me.bodyfacing;
    for (int k = 1; k <= 8; ++k) {
      const TVector<float> p = d + defence_ray.DirVector() * (k * step);
      if (!InPenaltyArea(p) || !CheckShootSpeed(d, p) || (p - me.pos).mod() < wm::ball.distance / 20.0f) continue;
      const float delta = (p - me.pos).mod();
      float a = std::fabs(NormalizeAngle((p - me.pos).Angle() - body));
      if (a > 90.0f) a = 180.0f - a;
      // The lateral test multiplies the distance by the angle in degrees, not its sine.
      int turns = 0;
      if (!(delta * a < me.kickable_margin && a < 15.0f)) turns = a >= Skill::action.Max_TurnAng() ? 2 : 1;
      const float c = turns + later_than_shot(p);
      if (c < best) {
        best = c;
        x0 = p;
        have_target = true;
      }
    }
  }
  if (defend_infos[0].tolerance <= best && y_ok && InPenaltyArea(y)) {
    x0 = y;
    have_target = true;
  }
  // Without any target the placeholder would send the keeper to the centre spot.
  if (!have_target) return false;
  return GoalieRunto(x0, 0, false);
}

bool Goalie::BallInNarrowAngle() const {
  const float gw = ServerParam::goal_width;
  const TVector<float> d = defend_point;
  if (std::fabs(d.y) < gw) return false;
  const TVector<float> far = d.y > 0.0f ? PostMinus() : PostPlus();
  return std::fabs(CosDeg((d - far).Angle())) * gw <= 2.5f * ServerParam::catch_area_l;
}

bool Goalie::DefendPass() {
  const MySelf& me = wm::Self;
  const Field& field = wm::FieldInfo;
  const Situation& sit = wm::situation;
  const float bsm = ServerParam::ball_speed_max;
  const float psm = ServerParam::player_speed_max;
  const TVector<float> d = defend_point;
  const TVector<float> pm = PostMinus(), pp = PostPlus();
  const float tm = ballrollingtime(bsm, (d - pm).mod());
  const float tp = ballrollingtime(bsm, (d - pp).mod());
  const float y_limit = (ServerParam::goal_width + bsm) / 2.0f;
  auto clamp_y = [&](TVector<float>& p) { p.y = std::min(std::max(p.y, -y_limit), y_limit); };
  DefendInfo& e0 = defend_infos[0];

  if (BallInNarrowAngle()) {
    const float t = std::min(tm, tp);
    float a = (d - near_post).Angle() + 90.0f;
    if (std::fabs(a) > 90.0f) a = NormalizeAngle(a + 180.0f);
    // A shot that arrives within 4 cycles leaves the keeper at the post itself, never
    // behind the goal line.
    const float r = std::max(0.0f, std::min((t - 4.0f) * OwnMaxSpeed(), ServerParam::goal_area_length + 1.0f));
    e0.cover = near_post + Polar2Vector(r, a);
    e0.tolerance += std::max(0.0f, std::trunc(t / 2.0f - 1.0f));
  } else {
    const float up = tp - (me.pos - pp).mod() / psm;
    const float um = tm - (me.pos - pm).mod() / psm;
    e0.tolerance += std::max(0.0f, std::trunc(std::min(up, um) / 2.0f - 1.0f));
    if (e0.tolerance <= 0.0f) return false;
    if (!wm::PitchInfo.our_catch_area.RayIntersection(defence_ray, e0.cover)) e0.cover = me.pos;
  }
  clamp_y(e0.cover);

  // Other dangerous opponents, by falling sensitivity.
  const Player& first_to_ball = wm::FieldInfo.TheirPlayer_CtrlOfBall(0);
  for (int i = 0; defend_count < kMaxThreats && i < field.num_opponents; ++i) {
    const int num = field.threat_list[i];
    const Player& opponent = wm::GetPlayer(num);
    if ((&opponent == &first_to_ball && &opponent != &wm::NULLPLAYER) || sit.IsControllerOrFutureController(num))
      continue;
    if (PlayerSensitivity(num) < 0.89f) break;
    const TVector<float> p = opponent.pos;
    // The perpendicular bisector of the segment from the agent to p.
    const TVector<float> normal = p - me.pos;
    const TVector<float> mid = (p + me.pos) / 2.0f;
    const Line bisector(normal.x, normal.y, -(normal.x * mid.x + normal.y * mid.y));
    const Ray pass(d, (p - d).Angle());
    DefendInfo threat;
    threat.point = p;
    if (bisector.HalfPlaneTest(d) == bisector.HalfPlaneTest(me.pos) && GetGothroughSpeed(pass, me.pos, bisector) > bsm &&
        InPenaltyArea(p)) {
      const TVector<float> n = pass.GetClosestPoint(me.pos);
      threat.tolerance = std::max(0.0f, ballrollingtime(bsm, (n - d).mod()) - (n - me.pos).mod() / psm);
      threat.cover = e0.cover + (n - me.pos).Normalize() * (std::min(e0.tolerance / 3.0f, 3.5f) * psm);
    } else {
      const Ray guard(p, GoalBisector(p));
      if (!wm::PitchInfo.our_catch_area.RayIntersection(guard, threat.cover)) continue;
      CalcToleranceTime(threat);
    }
    defend_infos[defend_count++] = threat;
  }

  const TVector<float> c0 = e0.cover;
  if (defend_count == 1) return GoalieRunto(c0, 0, false);
  const float s0 = Sensitivity(d);
  float weights[kMaxThreats] = {};
  float total = 0.0f;
  for (int j = 1; j < defend_count; ++j) {
    DefendInfo& e = defend_infos[j];
    if ((e.cover - c0).mod() < (e.tolerance + e0.tolerance) * psm) {
      weights[j] = Sensitivity(e.point);
      e.cover = (e.cover * s0 + c0 * weights[j]) / (s0 + weights[j]);
    }
    total += weights[j];
  }
  if (std::fabs(total) < 0.001f) return GoalieRunto(c0, 0, false);
  TVector<float> target;
  for (int j = 1; j < defend_count; ++j) target += defend_infos[j].cover * (weights[j] / total);
  clamp_y(target);
  return GoalieRunto(target, 0, false);
}

void Goalie::AdjustFacings() {
  const MySelf& me = wm::Self;
  const TVector<float> goal = wm::PitchInfo.ourgoal;
  TVector<float> e = defend_point;
  if (defend_count >= 2 && !(Sensitivity(defend_point) > Sensitivity(defend_infos[1].point))) e = defend_infos[1].point;
  const Line threat_line = Line::FromTwoPoints(e, goal);
  float f;
  if (BallInNarrowAngle()) {
    f = wm::ball.pos.y > 0.0f ? 90.0f : -90.0f;
  } else {
    const TVector<float> foot = threat_line.Foot(me.pos);
    if (wm::PitchInfo.pitch_area.IsWithin(foot)) {
      // Across the threat line. The way from the agent to the foot is square to the line
      // and so to the way from the goal to the foot: which of the line's two normals it
      // gives does not tell the agent anything (and on the line it is no direction at
      // all). The normal nearer the body is taken, so that the keeper does not turn
      // about from one cycle to the next.
      f = NormalizeAngle((e - goal).Angle() + 90.0f);
      if (std::fabs(NormalizeAngle(f - me.bodyfacing)) > 90.0f) f = NormalizeAngle(f + 180.0f);
    } else {
      const TVector<float> x = threat_line.intersection(safe_line);
      f = (x - me.pos).Angle();
      if (std::fabs(NormalizeAngle(f - (x - goal).Angle())) > 90.0f) f = NormalizeAngle(f + 180.0f);
    }
  }
  Command probe;
  float body = me.bodyfacing + Agent::motion.turn_to(f, probe);
  // Keep the ball within the neck's range.
  const float ball_dir = wm::ball.global_dir;
  const float neck = ServerParam::max_neck_angle;
  if (std::fabs(NormalizeAngle(body - ball_dir)) > neck) {
    const float c1 = ball_dir - neck, c2 = ball_dir + neck;
    body = std::fabs(NormalizeAngle(c1 - body)) <= std::fabs(NormalizeAngle(c2 - body)) ? c1 : c2;
  }
  Agent::motion.turn_to(NormalizeAngle(body));
}
