/*
 * Turns a wanted ball speed and direction into the kick command for the present cycle. The
 * simplest way is one kick, corrected for the ball's own motion; when that is too weak, the ball
 * is first moved round the body to a place from which the next kick gains more. The
 * obstacle-avoiding plan searches a ring-and-sector grid of ball places around the player for a
 * chain of kicks, and falls back on the rule-based kick when it finds none. Its search runs in a
 * frame centred on the player with the wanted direction as x axis, so results are rotated back
 * before use. Only the first kick of a plan is commanded.
 */
#include "skills/kick.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

TVector<float> BallRel() { return wm::ball.pos - wm::Self.pos; }
// A ball speed that is not valid counts as zero, so callers can add it without a test of their
// own.
TVector<float> BallVel() { return wm::ball.speed_valid() ? wm::ball.vel : TVector<float>(); }

float ClipPower(float power) {
  return std::min(std::max(power, ServerParam::min_power), ServerParam::max_power);
}

// A player still held by his own tackle.
bool FrozenByTackle(const Player& p) {
  // The tackle is read at the cycle the player was last seen, and holds only while that sighting
  // is younger than TACKLE_CYCLES.
  const int now = wm::CurrentCycle();
  bool tackling = false;
  return p.last_seen_time >= 0 && now - p.last_seen_time < ServerParam::TACKLE_CYCLES &&
         p.tackling_ring.Read(p.last_seen_time, tackling) && tackling;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// MyOA: virtual positions, tables and the search
// ---------------------------------------------------------------------------------------

MyOA::MyOA() {
  max_rounds = 10;
  BuildPositions();
  for (int i = 0; i < VirtualPos::kCount; ++i) {
    for (int k = 0; k < VirtualPos::kCount; ++k) vpos[i].succ[k] = k;
    // The list of successors ends with -1, which stops the loop in Extend().
    vpos[i].succ[VirtualPos::kCount] = -1;
  }
}

void MyOA::BuildPositions() {
  ring_step = ServerParam::kickable_margin / kRings;
  ring_base = ServerParam::ball_size + ServerParam::player_size;
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSectors; ++j) {
      VirtualPos& v = vpos[i * kSectors + j];
      v.ring = i;
      v.sector = j;
      v.enabled = true;
      // A place lies in the middle of its ring, so ring 0 begins half a ring step beyond the
      // distance at which ball and body touch. Sector 6 is at 90 degrees.
      v.pos = Polar2Vector(ring_base + (i + 0.5f) * ring_step, j * 15.0f);
    }
  }
}

bool MyOA::ReadTable(const char* path) {
  std::ifstream in(path);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  static const int kNumbers = 2 + VirtualPos::kCount * VirtualPos::kCount;
  std::vector<float> numbers;
  numbers.reserve(kNumbers);
  const char* p = s.c_str();
  // The numbers are gathered first and stored only when all are there, so a bad file leaves the
  // table as it was. Anything after the last needed number is ignored.
  while (static_cast<int>(numbers.size()) < kNumbers) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    // A number must end at white space or at the end of the text: "1.5x" is refused, and so are
    // infinity and nan.
    if (end == p || (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end))) ||
        !std::isfinite(v)) {
      my_error("kick table %s: not a number at offset %d", path, static_cast<int>(p - s.c_str()));
      return false;
    }
    numbers.push_back(v);
    p = end;
  }
  if (static_cast<int>(numbers.size()) < kNumbers) {
    my_error("kick table %s: %d numbers, %d needed", path, static_cast<int>(numbers.size()), kNumbers);
    return false;
  }
  leading[0] = numbers[0];
  leading[1] = numbers[1];
  for (int r = 0; r < VirtualPos::kCount; ++r)
    for (int c = 0; c < VirtualPos::kCount; ++c) table[r][c] = numbers[2 + r * VirtualPos::kCount + c];
  return true;
}

// Orders each place's successors by falling table value; equal values keep their index order
// because the sort is stable. value[k] belongs to succ[k], not to place k.
void MyOA::SortSuccessors() {
  for (int r = 0; r < VirtualPos::kCount; ++r) {
    VirtualPos& v = vpos[r];
    for (int k = 0; k < VirtualPos::kCount; ++k) v.succ[k] = k;
    std::stable_sort(v.succ, v.succ + VirtualPos::kCount,
                     [&](int a, int b) { return table[r][a] > table[r][b]; });
    for (int k = 0; k < VirtualPos::kCount; ++k) v.value[k] = table[r][v.succ[k]];
    v.succ[VirtualPos::kCount] = -1;
  }
}

void MyOA::Initvpos(const char* path) {
  BuildPositions();
  for (auto& row : table)
    for (float& x : row) x = 0.0f;
  leading[0] = leading[1] = 0.0f;
  // Without a usable file the table stays zero: all successors tie, stay in index order, and a
  // node's score depends on its number of kicks alone.
  if (FileNamed(path) && !ReadTable(path)) {
    for (auto& row : table)
      for (float& x : row) x = 0.0f;
    leading[0] = leading[1] = 0.0f;
  }
  SortSuccessors();
}

void MyOA::Enableall() {
  for (VirtualPos& v : vpos) v.enabled = true;
}

int MyOA::NearestVpos(const TVector<float>& rel) const {
  // A ball closer than touching distance or beyond the margin is put in the innermost or outermost
  // ring.
  const int ring = std::min(
      std::max(static_cast<int>((rel.mod() - ServerParam::ball_size - wm::Self.player_size) /
                                wm::Self.kickable_margin * kRings),
               0),
      kRings - 1);
  // Rounding can carry a bearing just below 360 degrees up to a full circle; the modulo brings it
  // back to sector 0.
  const int sector =
      static_cast<int>(std::lround(NormalizeAngle(rel.Angle(), 0.0f) / 15.0f)) % kSectors;
  return ring * kSectors + sector;
}

// Must run before the target tests and the search, which read the state set here. Everything is
// rotated by -direction, so the wanted ball velocity is simply (speed, 0) and body_dir is the
// body's angle from the wanted direction.
void MyOA::SetInitState(const TVector<float>& ball_rel, const TVector<float>& ball_vel,
                        const TVector<float>& my_vel, float body, float speed, float direction) {
  start_ball = ball_rel.Rotate(-direction);
  start_vel = ball_vel.Rotate(-direction);
  agent_vel[0] = my_vel.Rotate(-direction);
  // The player is taken to coast through the kicks: his speed only decays from cycle to cycle.
  for (int k = 1; k < kMaxKicks; ++k) agent_vel[k] = agent_vel[k - 1] * wm::Self.player_decay;
  body_dir = NormalizeAngle(body - direction);
  target_vel = TVector<float>(speed, 0.0f);
  kstate start;
  // No place comes before the start, and Score() gives it no table value.
  start.from = -1;
  start.to = NearestVpos(start_ball);
  start.kicks = 0;
  start.next = 0;
  SetInitial(start);
}

void MyOA::GetNode_PosVel(const Node& n, TVector<float>& pos, TVector<float>& vel) const {
  // The start node keeps the ball's exact state; its grid place serves only to look up successors.
  if (n.parent < 0) {
    pos = start_ball;
    vel = start_vel;
    return;
  }
  pos = vpos[n.state.to].pos;
  const TVector<float> q = n.parent == 0 ? start_ball : vpos[n.state.from].pos;
  // Places are relative to the moving player, so the ball's real step is the change of place plus
  // the player's own step, and decay then slows it. From (0.5, 0) to (0, 0.5) with the player
  // still and a decay of 0.94, the ball arrives with velocity (-0.47, 0.47).
  vel = (pos + agent_vel[n.state.kicks - 1] - q) * ServerParam::ball_decay;
}

bool MyOA::Canreachvel(const TVector<float>& pos, const TVector<float>& vel,
                       const TVector<float>& wanted) const {
  const MySelf& me = wm::Self;
  const float d = pos.mod() - me.player_size - ServerParam::ball_size;
  if (d > me.kickable_margin) return false;
  // The kick rate of the ball's place in the kick frame, without effort as the server
  // kicks (see Actions::CalcKickRate).
  const float reach = Skill::action.CalcKickRate(pos.Angle() - body_dir, pos.mod()) * ServerParam::max_power;
  return (wanted - vel).mod() <= reach;
}

bool MyOA::Canreachpos(const TVector<float>& pos, const TVector<float>& vel,
                       const TVector<float>& q) const {
  // For a move of one cycle the displacement is also the speed the ball must leave with, hence the
  // test against the top ball speed.
  if ((q - pos).mod() > ServerParam::ball_speed_max) return false;
  return Canreachvel(pos, vel, q - pos);
}

float MyOA::Score(const kstate& s) const {
  const float value = s.from < 0 ? 0.0f : table[s.from][s.to];
  return value + kick_cost * s.kicks;
}

bool MyOA::StartIsTarget() {
  return Canreachvel(start_ball, start_vel, target_vel);
}

bool MyOA::IsTarget() {
  TVector<float> pos, vel;
  GetNode_PosVel(expanded[current], pos, vel);
  return Canreachvel(pos, vel, target_vel);
}

// Adds at most one successor of node i to the open list. state.next remembers where the look
// through the successors stopped, so a later call on the same node goes on with the next one
// instead of repeating.
void MyOA::Extend(int i) {
  if (expanded[i].state.kicks >= max_kicks) return;
  TVector<float> pos, vel;
  GetNode_PosVel(expanded[i], pos, vel);
  const kstate s = expanded[i].state;
  const VirtualPos& from = vpos[s.to];
  int next = s.next;
  int looked = 0;
  while (from.succ[next] >= 0) {
    const int c = from.succ[next];
    ++next;
    ++looked;
    if (!vpos[c].enabled) continue;
    // The wanted place moves along with the player, so his step of that cycle is added to it.
    if (!Canreachpos(pos, vel, vpos[c].pos + agent_vel[s.kicks])) continue;
    Node cand;
    cand.state.from = s.to;
    cand.state.to = c;
    cand.state.kicks = s.kicks + 1;
    cand.state.next = 0;
    cand.parent = i;
    cand.score = Score(cand.state);
    // A transition, meaning a pair of places, is expanded once: a second way to the same pair is
    // dropped and the next successor tried.
    bool seen = false;
    for (const Node& e : expanded)
      if (e.state.from == cand.state.from && e.state.to == c) seen = true;
    if (seen) continue;
    auto dup = std::find_if(open.begin(), open.end(), [&](const Node& e) {
      return e.state.from == cand.state.from && e.state.to == c;
    });
    if (dup != open.end()) {
      // Of two waiting nodes for the same pair the one with the lower score stays; on a tie it is
      // the older one.
      if (dup->score <= cand.score) continue;
      open.erase(dup);
    }
    InsertOpen(cand);
    break;
  }
  // Stored even when nothing was added, so an exhausted node stops at the -1 at once.
  expanded[i].state.next = next;
  Log::rec.LogAction(22, "extend counts %d", looked);
}

void MyOA::ExtendSel() {
  Log::rec.LogAction(22, "oa extend 1");
  // Extend() gives one successor per call, so the parent gets another turn here; this lets
  // siblings of the current node enter the open list as alternatives to going deeper.
  const int parent = expanded[current].parent;
  if (parent >= 0) Extend(parent);
  Log::rec.LogAction(22, "oa extend 2");
  Extend(current);
}

// Each round extends, takes the next open node as the current one and tests whether the wanted
// velocity can be kicked from there. The start itself is not tested here; oakick() does that first
// with StartIsTarget(). It fails when the open list runs dry or the rounds are used up.
bool MyOA::Search() {
  for (rounds = 1; rounds <= max_rounds; ++rounds) {
    ExtendSel();
    if (!PopOpen()) return false;
    if (IsTarget()) return true;
  }
  // The loop leaves the counter one too high.
  rounds = max_rounds;
  return false;
}

// Climbs from the found node to the one whose parent is the start, node 0: the place the ball must
// be kicked to now.
int MyOA::FirstPos() const {
  int i = current;
  while (expanded[i].parent > 0) i = expanded[i].parent;
  return expanded[i].state.to;
}

// ---------------------------------------------------------------------------------------
// Kick
// ---------------------------------------------------------------------------------------

const float Kick::kMaxTurnAngle[19] = {0.0f,     5.7296f,  11.4592f, 17.7617f, 24.0642f,
                                       30.9397f, 38.3882f, 46.4096f, 55.0039f, 64.7442f,
                                       75.0575f, 83.0789f, 83.0789f, 83.0789f, 83.0789f,
                                       83.0789f, 83.0789f, 83.0789f, 83.0789f};

Kick::Kick() = default;

float Kick::OneKickReach(float direction) const {
  const Ball& ball = wm::ball;
  // With the ball out of reach the answer is a general bound that does not depend on the ball's
  // motion.
  if (!ball.kickable) return ServerParam::OneKickSpeedMax();
  const float push = std::min(Skill::action.Kickrate() * ServerParam::max_power, ServerParam::baccel_max);
  const TVector<float> u = ball.speed_valid() ? ball.vel : TVector<float>();
  const TVector<float> e = Polar2Vector(1.0f, direction);
  // The ball leaves at u + k with |k| <= push: along e at most a + sqrt(push² - c²), with a
  // and c the parts of u along and across e.
  const float a = u.x * e.x + u.y * e.y;
  // Example: ball velocity (0.6, 0.8), direction 0 and a push of 1. The part across, 0.8, must be
  // cancelled, which leaves 0.6 of the push along the direction; with the ball's own 0.6 that
  // makes 1.2. If the push is smaller than the part across, the ball cannot be sent that way and
  // the reach is 0.
  const float c = u.x * e.y - u.y * e.x;
  if (push * push < c * c) return 0.0f;
  const float reach = a + std::sqrt(push * push - c * c);
  return std::min(std::max(reach, 0.0f), ServerParam::ball_speed_max);
}

// Builds one kick and returns the speed the ball will really have, which callers compare with the
// speed they asked for. The direction can be missed as well, and the return value does not tell.
// With the ball out of reach the command stays empty and the result is 0.
float Kick::smartkick(float speed, float direction, Command& command, KK_Mode mode) {
  command = Command();
  const Ball& ball = wm::ball;
  if (!ball.kickable) return 0.0f;
  const float body = wm::Self.bodyfacing;
  const bool vel_valid = ball.speed_valid();
  const TVector<float> wanted = Polar2Vector(speed, direction);
  TVector<float> k = vel_valid ? wanted - ball.vel : wanted;
  const float rate = Skill::action.Kickrate();
  float power = rate > 0.0f ? k.mod() / rate : ServerParam::max_power;
  float kick_dir = NormalizeAngle(k.Angle() - body);
  if ((power > ServerParam::max_power || power < ServerParam::min_power) && vel_valid &&
      ball.vel.mod() >= 0.001f) {
    // The points one kick can send the ball to lie on a circle around its next position.
    const TVector<float> centre = ball.pos + ball.vel;
    // The ray's crossing with the circle gives the ball's next position, and crossing minus centre
    // is the kick. With ball velocity (0, 1), direction 0 and a strongest kick of 1.25, the ray
    // from the ball leaves the circle at (0.75, 0); the kick is (0.75, -1) and the ball goes on at
    // 0.75.
    TVector<float> near_pt, far_pt;
    const int n = Ray(ball.pos, direction).CircleIntersect(rate * ServerParam::max_power, centre,
                                                           near_pt, far_pt);
    if (n == 0) {
      // The direction cannot be had with one kick, so the kick goes against the ball's motion to
      // stop it, or to slow it as far as the power allows.
      power = ball.vel.mod() / rate;
      kick_dir = NormalizeAngle(ball.vel.Angle() - body + 180.0f);
    } else {
      // KK_Exact takes the near crossing, the other modes the far one.
      k = (mode == KK_Exact ? near_pt : far_pt) - centre;
      power = k.mod() / rate;
      kick_dir = NormalizeAngle(k.Angle() - body);
    }
  }
  power = ClipPower(power);
  command.kick(power, kick_dir);
  // Computed from the clipped power, so the result shows what the kick achieves and not what was
  // asked.
  const TVector<float> after =
      (vel_valid ? ball.vel : TVector<float>()) + Polar2Vector(power * rate, kick_dir + body);
  return after.mod();
}

float Kick::smartkick(float speed, float direction, KK_Mode mode) {
  Command command;
  const float result = smartkick(speed, direction, command, mode);
  Agent::mediator.enroll(command, Action_other, 1.0f);
  return result;
}

bool Kick::stopball(Command& command) {
  command = Command();
  if (!wm::ball.kickable) return false;
  const TVector<float> me_next = wm::Self.PredictPos(1);
  // The spot is measured from where the player will be, on the side where the ball is now, so the
  // ball keeps its place beside a moving player.
  const TVector<float> spot =
      me_next + Polar2Vector(ClientParam::desired_kickarea, (wm::ball.pos - me_next).Angle());
  const TVector<float> d = spot - wm::ball.pos;
  smartkick(d.mod(), d.Angle(), command, KK_Exact);
  // A kick of at most a tenth of full power is not worth making while the ball is well within
  // reach; the player then stays instead.
  if (command.param1 <= 0.1f * ServerParam::max_power &&
      BallRel().mod() < 0.9f * ClientParam::reliable_kickarea)
    command.stay(0.0f);
  return true;
}

bool Kick::stopball() {
  Command command;
  const bool built = stopball(command);
  if (built) Agent::mediator.enroll(command, Action_other, 1.0f);
  return built;
}

// Turns a velocity relative to the player into a global one, in place. turn_ball() does this last,
// because CanKickOut() works in the player's frame.
void Kick::CorrectForMyVel(float& speed, float& direction) const {
  const TVector<float> v = Polar2Vector(speed, direction) + wm::Self.vel;
  speed = v.mod();
  direction = v.Angle();
}

bool Kick::CanKickOut(const TVector<float>& rel, float speed, float direction) const {
  return (rel + Polar2Vector(speed, direction)).mod() >= ClientParam::turnball_radius_threshold;
}

// Moves the ball round the body by `angle` on the side of `dir`, ending nearer to `radius`. The
// return value tells whether the ball was out of reach, had to be pushed away from the body first,
// or was given its turning kick.
int Kick::turn_ball(TurnDir dir, float angle, Command& command, float radius, KK_Mode mode) {
  command = Command();
  if (!wm::ball.kickable) return KR_NotKickable;
  const TVector<float> rel = BallRel();
  const float d = rel.mod();
  const float bearing = rel.Angle();
  const float threshold = ClientParam::turnball_radius_threshold;
  float speed, direction;
  if (d < threshold) {
    speed = ClientParam::kickballaway_speed;
    direction = bearing;
    CorrectForMyVel(speed, direction);
    smartkick(speed, direction, command, mode);
    return KR_KickAway;
  }
  const float a = static_cast<float>(dir) * angle;
  // The kick covers half of the difference between the present distance and the wanted radius. In
  // a frame whose x axis points at the ball, with d 0.6, radius 0.8 and a turn of 90 degrees, r is
  // 0.7, the move is (-0.6, 0.7) and the speed about 0.92.
  const float r = (d + radius) / 2.0f;
  const TVector<float> move(r * CosDeg(a) - d, r * SinDeg(a));
  speed = move.mod();
  direction = move.Angle() + bearing;
  if (!CanKickOut(rel, speed, direction)) {
    // The end point would be too close to the body, so the ball goes along the tangent to the
    // threshold circle instead. With d 0.5 and threshold 0.3 the path leaves the line to the
    // centre by about 36.9 degrees, and the leg to the touching point is 0.4. The second root adds
    // the leg from there out to the radius, zero when the radius is within the threshold.
    direction = NormalizeAngle(bearing + 180.0f -
                               static_cast<float>(dir) * std::asin(threshold / d) * kRad2Deg);
    speed = std::sqrt(d * d - threshold * threshold) +
            std::sqrt(std::max(0.0f, radius * radius - threshold * threshold));
  }
  CorrectForMyVel(speed, direction);
  smartkick(speed, direction, command, mode);
  return KR_Final;
}

// The sign of `angle` chooses the side. The mode has no effect here: the kick is always exact.
int Kick::turn_ball(float angle, Command& command, float radius, KK_Mode) {
  return turn_ball(TD_CounterClockwise, angle, command, radius, KK_Exact);
}

int Kick::turn_ball(float angle, float radius, KK_Mode mode) {
  Command command;
  const int result = turn_ball(angle, command, radius, mode);
  Agent::mediator.enroll(command, Action_turn_ball, 1.0f);
  return result;
}

int Kick::turn_ball(TurnDir dir, float angle, float radius, KK_Mode mode) {
  Command command;
  const int result = turn_ball(dir, angle, command, radius, mode);
  Agent::mediator.enroll(command, Action_turn_ball, 1.0f);
  return result;
}

float Kick::getmaxincangle(float angle) const {
  const float x = std::fabs(NormalizeAngle(angle)) / 10.0f;
  const int i = static_cast<int>(x);
  // Past the last step there is no next entry to interpolate with. Below it, 25 degrees lies
  // midway between 11.4592 and 17.7617 and gives about 14.61.
  if (i >= 18) return kMaxTurnAngle[18];
  const float f = x - i;
  return kMaxTurnAngle[i] * (1.0f - f) + kMaxTurnAngle[i + 1] * f;
}

// The speed gained over a plain strongest kick by first turning the ball. c is the chord the ball
// travels in the turn, which is also its speed; its part along the wanted direction helps, while
// its part across uses up some of the next kick. No turn gives 0, and so does a part across that
// the kick cannot cancel.
float Kick::getspeedinc(float angle, float turn) const {
  const float c = 2.0f * ClientParam::turnball_radius * SinDeg(turn / 2.0f);
  const float h = angle - turn / 2.0f;
  const float m = ClientParam::mnmx_kickeffect;
  const float q = m * m - (c * CosDeg(h)) * (c * CosDeg(h));
  if (q < 0.0f) return 0.0f;
  return c * std::fabs(SinDeg(h)) + std::sqrt(q) - m;
}

// Tries one kick, then a turn that leaves one strong kick for the next cycle, then a run-up for a
// turn after that, and as a last resort kicks with what one kick can give. The result code tells
// the caller which stage was commanded.
int Kick::wisekick(float speed, float direction, Command& command, KK_Mode mode) {
  command = Command();
  if (!wm::ball.kickable) return KR_NotKickable;
  const MySelf& me = wm::Self;
  const TVector<float> rel = BallRel();
  const float bearing = rel.Angle();

  // One kick, when it gets near enough.
  const float trial = mode == KK_Fast ? ServerParam::ball_speed_max : speed;
  const float got = smartkick(trial, direction, command, KK_Exact);
  if (got > ClientParam::kick_threshold_factor * speed || got >= kOneKickStands) {
    const TVector<float> ball_next = wm::ball.pos + Polar2Vector(speed, direction);
    // The ball would end up inside the player's body, so it is first turned 30 degrees round him
    // towards the wanted direction.
    if ((ball_next - me.PredictPos(1)).mod() < me.player_size + ServerParam::ball_size) {
      Log::rec.LogAction(11, "Adjust 30");
      turn_ball(NormalizeAngle(bearing - direction) < 0.0f ? 30.0f : -30.0f, command,
                ClientParam::turnball_radius, mode);
      return KR_Prepare;
    }
    return KR_Final;
  }

  // A turn of the ball first, in the frame of the wanted direction.
  const TVector<float> rel_k = rel.Rotate(-direction);
  const float alpha = rel_k.Angle();
  const float abs_alpha = std::fabs(alpha);
  // The side that brings the ball round towards the wanted direction. beta is mirrored in the same
  // way below, so the rest can treat the ball as lying at a positive angle.
  const float s = alpha > 0.0f ? -1.0f : 1.0f;
  const TVector<float> next = rel_k + BallVel().Rotate(-direction);
  const float beta = alpha > 0.0f ? next.Angle() : -next.Angle();
  const float rho = next.mod();
  const float M = Skill::action.Max_KickEffect();
  const float R = ClientParam::turnball_radius;
  float lo = 0.0f, hi = 0.0f;
  bool whole_circle = false;
  // One kick can put the ball anywhere within M of its next place. Here that disc does not meet
  // the circle of radius R round the player, so no turn is left to choose.
  if (rho > M + R || rho <= R - M) {
    lo = hi = 0.0f;
  } else if (rho > M - R) {
    // Law of cosines in the triangle of player, next ball place and crossing; the clamp keeps
    // rounding errors out of acos.
    const float cg = std::min(1.0f, std::max(-1.0f, (rho * rho + R * R - M * M) / (2.0f * R * rho)));
    const float gamma = std::acos(cg) * kRad2Deg;
    // The turns that end on the reachable arc run from lo up to hi, possibly through 360: with
    // abs_alpha 120, beta 100 and gamma 30 they run from 350 to 50.
    lo = NormalizeAngle(abs_alpha - beta - gamma, 0.0f);
    hi = NormalizeAngle(abs_alpha - beta + gamma, 0.0f);
  } else {
    lo = 0.0f;
    hi = 360.0f;
    whole_circle = true;
  }
  float t = getmaxincangle(abs_alpha);
  // The whole circle reachable holds every turn; NormalizeAngle would fold its span to 0.
  if (!whole_circle && !(NormalizeAngle(hi - lo, 0.0f) > NormalizeAngle(t - lo, 0.0f))) {
    // The turn from the table lies outside the arc, so the end of the arc with the greater gain is
    // taken. Back in the signed range, 350 becomes -10, a small turn away from the wanted
    // direction.
    t = getspeedinc(abs_alpha, hi) > getspeedinc(abs_alpha, lo) ? hi : lo;
    t = NormalizeAngle(t);
  }
  const float reach =
      Skill::action.CalcKickRate(bearing + s * t - me.bodyfacing, R) * ServerParam::max_power;
  const float total = getspeedinc(abs_alpha, t) + reach;
  // A total above 1.95 is taken even when it falls short of the wanted speed.
  if (total >= speed || total > 1.95f) {
    turn_ball(s * t, command, ClientParam::powerkick_radius, mode);
    // A turning kick weaker than 5 would hardly move the ball, so the code falls through to the
    // last choice.
    if (command.type == CMD_kick && command.param1 >= 5.0f) return KR_OneKickLeft;
  } else {
    // A run-up: the ball further round, by the shortfall of one kick.
    const float delta = speed - M;
    // The minus sign turns the ball away from the wanted direction, so that the following turn has
    // a longer way to gain speed on. With a shortfall of 0.2 and the ball at 30 degrees the turn
    // is 35, which brings it to 65.
    float turn = 0.0f;
    float radius = ClientParam::powerkick_radius;
    if (delta < 0.05f) {
      turn = 0.0f;
    } else if (delta <= 0.1f) {
      if (abs_alpha < 40.0f) {
        turn = -s * (40.0f - abs_alpha);
      } else {
        radius = ClientParam::turnball_radius;
      }
    } else if (delta <= 0.3f) {
      if (abs_alpha < 65.0f) turn = -s * (65.0f - abs_alpha);
    } else if (delta <= 0.6f) {
      if (abs_alpha < 90.0f) turn = -s * (90.0f - abs_alpha);
      else if (abs_alpha > 170.0f) turn = -s * (170.0f - abs_alpha);
    } else {
      // Aims at 135 degrees in steps of at most 80: from 20 the ball goes to 100, from 100 to 135,
      // and from beyond 135 it comes back.
      turn = -s * std::min(80.0f, 135.0f - abs_alpha);
    }
    turn_ball(turn, command, radius, mode);
    if (command.type == CMD_kick && command.param1 >= 5.0f) return KR_Prepare;
  }
  Log::rec.LogAction(0, "last choice on kick");
  smartkick(speed, direction, command, KK_Exact);
  return KR_Final;
}

int Kick::wisekick(float speed, float direction, KK_Mode mode) {
  Command command;
  const int result = wisekick(speed, direction, command, mode);
  Agent::mediator.enroll(command, Action_dribble, 1.0f);
  return result;
}

// ---------------------------------------------------------------------------------------
// The obstacle-avoiding plan
// ---------------------------------------------------------------------------------------

int Kick::ChoosePlanner(float speed, float direction) const {
  // Adds up to 0.675 to the speed for a body turned away from the kick. Speed 1.9 gives planner 3
  // with the back to the direction (2.575) but planner 1 when facing it.
  const float a =
      std::fabs(NormalizeAngle(wm::Self.bodyfacing - direction)) / 180.0f * 0.25f * 2.7f + speed;
  if (a > 2.5f) return 3;
  if (speed > 2.0f) return 2;
  if (speed > 1.5f) return 1;
  return 0;
}

void Kick::Enableall() {
  for (MyOA& p : planners) p.Enableall();
}

// Collects the lines and opponents that limit the ball's places, as offsets from the player in
// global axes. None of it depends on the kick's direction, so oakick() calls it once per cycle and
// leaves the direction to Oa_limitpos().
void Kick::SetOainf() {
  const MySelf& me = wm::Self;
  const int now = wm::CurrentCycle();
  oa_cycle = now;
  top = wm::PitchInfo.W2 - me.pos.y;
  bottom = -wm::PitchInfo.W2 - me.pos.y;
  right = wm::PitchInfo.L2 - me.pos.x;
  left = -wm::PitchInfo.L2 - me.pos.x;
  const float area = ServerParam::kickable_area;
  boundary_limited = bottom > -area || top < area || left > -area || right < area;
  if (boundary_limited)
    Log::rec.LogAction(22, "oa limited line(%.1f, %.1f, %.1f, %.1f)", bottom, top, left, right);

  // The opponents nearest first, from the field's list, which also holds those seen
  // without their number (and the goalkeeper while he is merely known).
  const Field& field = wm::FieldInfo;
  obstacle_count = 0;
  for (int i = 0; i < field.num_opponents && obstacle_count < kMaxObstacles; ++i) {
    const Player& p = field.TheirPlayer_Close2Me(i);
    const TVector<float> rel = p.pos - me.pos;
    const float dist = rel.mod();
    if (FrozenByTackle(p)) {
      obstacle_pos[obstacle_count] = rel;
      // No distance is at most -1, so a frozen opponent blocks nothing although he takes up an
      // entry.
      obstacle_radius[obstacle_count++] = -1.0f;
      continue;
    }
    if (dist > ServerParam::feel_distance || !p.pos_valid()) break;
    // The opponent's reach grows by 0.6 for each cycle since his position was last known.
    const float reach = p.kickable_area + p.player_speed_max + 0.6f * std::max(0, now - p.pos_time);
    const float gap = dist - reach;
    if (gap > p.kickable_area) break;
    obstacle_pos[obstacle_count] = rel;
    // An opponent whose reach covers the player gets a circle that ends at the player's centre,
    // provided he is farther off than his own kickable area: at distance 2 with reach 2.5 the
    // radius is 2. The places on the player's far side can then stay open for shielding the ball.
    obstacle_radius[obstacle_count] = gap > 0.0f ? reach : std::max(p.kickable_area, dist);
    Log::rec.LogAction(22, "oa limited pos(%.1f, %.1f), radius %.1f", rel.x, rel.y,
                       obstacle_radius[obstacle_count]);
    ++obstacle_count;
  }
  if (boundary_limited || obstacle_count > 0) {
    all_enabled = false;
  } else {
    Log::rec.LogAction(22, "kick no limited");
    // Places switched off under earlier limits are switched on again once; while the flag stays
    // set, oakick() skips Oa_limitpos().
    if (!all_enabled) {
      Enableall();
      all_enabled = true;
    }
  }
}

void Kick::Oa_limitpos(float direction) {
  const TVector<float> my_vel = wm::Self.vel;
  for (int i = 0; i < VirtualPos::kCount; ++i) {
    // All planners share the same grid, so the first one's places stand for all. A place is turned
    // back to global axes and moved by the player's next step, to be compared with lines and
    // opponents measured from his present position. Since this depends on the direction, it is
    // redone for each limited search.
    const TVector<float> p = planners[0].Vpos(i).pos.Rotate(direction) + my_vel;
    bool off = boundary_limited && (p.x > right || p.x < left || p.y > top || p.y < bottom);
    for (int o = 0; o < obstacle_count && !off; ++o)
      off = (p - obstacle_pos[o]).mod() <= obstacle_radius[o];
    for (MyOA& planner : planners) planner.Vpos(i).enabled = !off;
  }
}

int Kick::oakick(float speed, float direction, Command& command, KK_Mode mode) {
  command = Command();
  if (!wm::ball.kickable) return KR_NotKickable;
  const MySelf& me = wm::Self;
  MyOA& oa = planners[ChoosePlanner(speed, direction)];
  oa.SetInitState(BallRel(), BallVel(), me.vel, me.bodyfacing, speed, direction);
  // When one kick is enough, the limits and the search are skipped.
  if (oa.StartIsTarget()) {
    smartkick(speed, direction, command, mode);
    return KR_Final;
  }
  if (oa_cycle < wm::CurrentCycle()) SetOainf();
  if (!all_enabled) Oa_limitpos(direction);
  Log::rec.LogAction(22, "start oa find");
  if (!oa.Search()) {
    Log::rec.LogAction(22, "oa find fail");
    // The fallback takes no account of lines or opponents.
    return wisekick(speed, direction, command, mode);
  }
  Log::rec.LogAction(22, "find success");
  const TVector<float> first = oa.Vpos(oa.FirstPos()).pos;
  // The kick is the step to the first place, including the player's own step, less the velocity
  // the ball already has. It is still in the rotated frame, hence the direction added to its angle
  // below.
  const TVector<float> k = first + oa.AgentVel(0) - oa.StartBallPos() - oa.StartBallVel();
  const float rate = Skill::action.Kickrate();
  const float power = ClipPower(rate > 0.0f ? k.mod() / rate : ServerParam::max_power);
  command.kick(power, NormalizeAngle(k.Angle() + direction - me.bodyfacing));
  const TVector<float> after = (oa.StartBallPos() + oa.StartBallVel() + k).Rotate(direction);
  const TVector<float> first_global = first.Rotate(direction);
  Log::rec.LogAction(22, "oa find after %d, oapos(%.2f, %.2f), kick to(%.2f %.2f)", oa.Rounds(),
                     first_global.x, first_global.y, after.x, after.y);
  // One kick in the found chain brings the ball to a place from which the next can be the final
  // one.
  return oa.FoundKicks() == 1 ? KR_OneKickLeft : KR_Prepare;
}

int Kick::oakick(float speed, float direction, KK_Mode mode) {
  Command command;
  const int result = oakick(speed, direction, command, mode);
  Agent::mediator.enroll(command, Action_dribble, 1.0f);
  return result;
}
