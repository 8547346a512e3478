/*
 * Keeps the estimate of each player, the agent included, in records stamped by cycle, and derives
 * facing, tackling, ball control and short predictions from them. Another player's whereabouts are
 * held as a domain around the agent: a sighting replaces it, a heard position narrows it, passing
 * cycles widen it, and update_end takes from it whether the player is known. The agent instead
 * runs its own chain from body sense or its own commands to facing, velocity and position, where
 * later steps read what earlier ones stored. The other players' calculations use the agent's
 * facing, position and position corrections, so the agent has to be brought to a cycle before
 * them.
 */
#include "worldmodel/player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decision/agent.h"

#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

PlayerType::PlayerType() { SetDefaultType(); }

void PlayerType::SetDefaultType() {
  type_id = 0.0f;
  stamina_inc_max = ServerParam::stamina_inc;
  player_decay = ServerParam::player_decay;
  inertia_moment = ServerParam::inertia_moment;
  dash_power_rate = ServerParam::dash_power_rate;
  player_size = ServerParam::player_size;
  kickable_margin = ServerParam::kickable_margin;
  kick_rand = ServerParam::kick_rand;
  extra_stamina = 50.0f;
  effort_max = 1.0f;
  effort_min = ServerParam::effort_min;
  player_speed_max = ServerParam::player_speed_max;
  // Has to come last, because it reads the margin, size, speed, dash rate, effort and decay
  // assigned above.
  SetDerivedValues();
}

void PlayerType::SetDerivedValues() {
  kickable_area = kickable_margin + player_size + ServerParam::ball_size;
  // The limit is cut in place. Calling this again with the same fields changes nothing, since an
  // already cut value is not above the same reachable speed.
  player_speed_max = EffectiveSpeedMax(player_speed_max, dash_power_rate, effort_max, player_decay);
}

// Each cycle adds the dash gain and then keeps the share decay of the speed, so the speed tends to
// gain / (1 - decay). With a rate of 0.006, power 100, effort 1 and decay 0.4 that is 0.6 / 0.6 =
// 1.0, which replaces a speed_max of 1.05 but leaves one of 0.9 alone.
float PlayerType::EffectiveSpeedMax(float speed_max, float dash_power_rate, float effort,
                                    float decay) {
  // Written as a negated comparison so that a NaN decay also leaves here, along with a decay of 1
  // or more, for which the division would give no usable limit.
  if (!(decay < 1.0f)) return speed_max;
  float reachable = dash_power_rate * ServerParam::max_power * effort / (1.0f - decay);
  return reachable < speed_max ? reachable : speed_max;
}

// Assigns the PlayerType part alone, so a Player calling this keeps its position, side, number and
// role.
void PlayerType::CopyType(int n) {
  if (n < 0 || n >= static_cast<int>(wm::playertypes.size())) return;
  *this = wm::playertypes[static_cast<std::size_t>(n)];
}

// ---------------------------------------------------------------------------------------
// Role, Player, MySelf
// ---------------------------------------------------------------------------------------


void Role::SetRole(int r, const char* name) {
  role = r;
  // A null or empty name becomes a single space, the same text as the member's initial value, so
  // rolename is not left empty.
  const char* n = (name && *name) ? name : " ";
  std::size_t len = std::strlen(n);
  // Keeps one byte for the terminator, which memcpy does not add: a name of 300 bytes is cut to
  // its first 255.
  if (len > sizeof rolename - 1) len = sizeof rolename - 1;
  std::memcpy(rolename, n, len);
  rolename[len] = '\0';
  rolenamelen = static_cast<int>(len);
}

// The role number is not compared, so two players that both still have the initial name of one
// space match.
bool Role::IsRoleMatched(const Role& other) const { return std::strcmp(rolename, other.rolename) == 0; }

void Role::SetOldRole(float a, float l, float ag, float c) {
  attackness_ = a;
  leftness_ = l;
  aggressiveness_ = ag;
  creativeness_ = c;
}

namespace {

const float RAD2DEG = 57.2958f;

float AsinDeg(float v) {
  // A ratio above 1 (a player nearer than its own kickable area) means every direction.
  if (v > 1.0f) v = 1.0f;
  // Rounding or a large ratio must not leave the range -1 to 1, where asin would return NaN.
  if (v < -1.0f) v = -1.0f;
  return std::asin(v) * RAD2DEG;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Player
// ---------------------------------------------------------------------------------------

bool Player::IsMyPlayer(int n) {
  if (n >= 1 && n <= 11) return true;
  // Two blocks of eleven numbers share the same eleven slots: 23 and 34 both ask slot 0, 33 and 44
  // both ask slot 10. Unlike a uniform number, such a number counts only while its slot is
  // occupied.
  if (n >= 23 && n <= 44) return wm::UnknownMyPlayerList.Occupied((n - 1) % 11);
  return false;
}

bool Player::IsTheirPlayer(int n) {
  if (n >= 12 && n <= 22) return true;
  if (n >= 45 && n <= 66) return wm::UnknownTheirPlayerList.Occupied((n - 1) % 11);
  // Numbers of the teamless list are answered here as well, so an occupied one counts as an
  // opponent: 67 asks slot 0 and 77 asks slot 10.
  if (n >= 67 && n <= 77) return wm::TeamlessPlayerList.Occupied(n - 67);
  return false;
}

void Player::update(int t) {
  // The agent's own record is advanced by MySelf::update, and this protocol must not run over it.
  if (side == PS_Mine && unum == Agent::MyNumber) return;
  MobileObject::update(t);
  // With a heard ball accepted, the control flag stays as it is and is not judged from sightings.
  if (wm::ball.heard_taken) return;
  const Ball& ball = wm::ball;
  if (!ball.seen_this_cycle) {
    bool keep = false;
    // Without a ball sighting the flag can only be kept, not gained. It survives when the player
    // stands so close to the edge of the view that the ball at its feet could lie just outside.
    if (seen_this_cycle && is_control_ball) {
      const int s = last_seen_time;
      PolarSighting sg;
      if (GetSighting(s, sg)) {
        // The angle left between the player and the edge of the view, negative when the player is
        // beyond it. With a half view of 45 degrees and a player at 43 degrees, m is 2.
        const float m = MySelf::MyViewAngle(wm::Self.ViewWidthAt(s)) - std::fabs(sg.dir);
        // The half angle that the kickable area covers as seen by the agent. For an area of 1.085
        // at distance 5 it is asin(1.085 / 5.5), about 11.4 degrees; with m = 2 the area reaches
        // 9.4 degrees past the edge and passes the test below.
        const float w = AsinDeg(kickable_area / (sg.dist + 0.5f));
        if (m <= 2.9f && w - m >= 0.5f)
          keep = sg.dist > ServerParam::feel_distance || vel_seen;
      }
    }
    if (!keep) is_control_ball = false;
  } else if (known) {
    // Both positions are taken at the cycle of the ball's last sighting, so that movement since
    // then does not distort the distance.
    const int L = ball.last_seen_time;
    is_control_ball = (Pos(L) - ball.Pos(L)).mod() < kickable_area;
  }
}

// Without a sighting stamped L both the domain and domain_time stay as they were. Otherwise the
// old domain of that cycle is replaced, not intersected.
void Player::DomainFromSighting(int L) {
  PolarSighting sg;
  if (!GetSighting(L, sg)) return;
  const float head = wm::Self.Headfacing(L);
  // The noise is half a quantisation step and grows with distance: with a step of 0.1, a player
  // seen at 20 gets 1.0 either way.
  const NoiseData dist(sg.dist, 0.5f * sg.dist * ServerParam::dist_qstep);
  const NoiseData dir(NormalizeAngle(head + sg.dir, -180.0f), ServerParam::dir_qstep * 0.5f * RAD2DEG);
  domain.StoreRef(L).Set(dist, dir);
  domain_time = L;
}

void Player::CutDomainByView(int c) {
  if (!domain.IsKnown(c)) return;
  RingSector& d = domain.At(c);
  if (!d.valid) return;
  // Uses the width recorded for c, since the view may have been changed after it. A width of 90
  // degrees covers 45 on each side of the head's direction.
  const float half = MySelf::MyViewAngle(wm::Self.ViewWidthAt(c));
  d.MinusAngle(NoiseData(wm::Self.Headfacing(c), half));
  d.MinusRadius(ServerParam::feel_distance, 100.0f);
}

void Player::update_seen(int t) {
  // Read before the base update so that it describes the state before this call, whatever the base
  // update does to these fields.
  const bool had = seen && num_seen_times > 0;
  MobileObject::update_seen(t);
  if (had && seen_this_cycle) DomainFromSighting(last_seen_time);
}

void Player::estimate_domain(int t) {
  const int c = domain_time;
  if (c >= t || !domain.IsKnown(c) || !domain.At(c).valid) return;
  const Sensory& s = Perceptron::sensory;
  // Handles a domain already standing at the cycle of the newest sight, when that sight did not
  // show the player. The loop below starts at c + 1 and would pass over that cycle.
  if (s.NewSight && last_seen_time != s.LastSightTime && c == s.LastSightTime &&
      (c != last_seen_time || wm::situation.ClockStopped))
    CutDomainByView(c);
  // Only the last 4 cycles have a slot: a longer gap starts from the oldest of them.
  int from = c + 1;
  if (from < t - 3) from = t - 3;
  // Once dr reaches this bound the domain stops growing, though it is still shifted and cut.
  const float limit = is_goalie ? 8.0f : 20.0f;
  for (int i = from; i <= t; ++i) {
    RingSector d = domain.At(domain_time);
    if (d.valid && d.dr < limit) d.Diffuse(1.0f, max_speed);
    // The domain is stored relative to the agent, so the agent's own step has to be worked in for
    // every cycle or the domain would travel along with the agent.
    if (d.valid) d.ShiftCenter(wm::Self.Pos(i) - wm::Self.Pos(i - 1));
    // Stored before the sight is looked at, because the cut below works on the record of cycle i
    // itself.
    domain.Store(i, d);
    domain_time = i;
    // Not seeing the player says something only in a cycle that delivered a sight; in others the
    // widened domain stands.
    if (s.SightFlags.IsKnown(i) && s.SightFlags.At(i)) {
      PolarSighting sg;
      if (GetSighting(i, sg)) DomainFromSighting(i);
      else CutDomainByView(i);
    }
  }
}

bool Player::Isupdate_heard() {
  if (!heard_pos_pending) return false;
  const int now = wm::situation.CurrentTime;
  const TVector<float> hp(heard_pos.data.x, heard_pos.data.y);
  const float delta = (hp - pos).mod();
  if (known && delta > heard_pos.data.noise + active_radius + 1.0f)
    Log::rec.LogAction(15, "Hearbug %d known pos(%.1f, %.1f), delta%.1f while hearing pos(%.1f, %.1f), delta%.1f",
                       unum, pos.x, pos.y, active_radius, hp.x, hp.y, heard_pos.data.noise);
  Log::rec.LogAction(15, "player_pos No:%d (%.1f, %.1f, delta%.1f), delay%d, old_delta%.1f", unum, hp.x, hp.y,
                     heard_pos.data.noise, now - heard_pos.time, active_radius);
  // With no usable position of its own, the player takes whatever was heard, however old or vague.
  if (!pos_valid() || !known || lost) return true;
  const float r = estimate_pos_delta(now);
  // The heard position must be the sharper one even after ageing. Heard 2 cycles ago with noise
  // 0.5 and a top speed of 1.0, it counts as 2 + 0.5 + 0.2 = 2.7, so it is taken against an own
  // uncertainty of 3.0 and refused against 2.5.
  return (now - heard_pos.time) * max_speed + heard_pos.data.noise + 0.2f < r;
}

void Player::update_heard(int t) {
  MobileObject::update_heard(t);
  if (!heard_pos_taken) return;
  const int h = heard_pos.time;
  // Brings the domain up to the cycle of the heard position first, so that the intersection below
  // compares two areas of the same moment.
  estimate_domain(h);
  const TVector<float> rel = TVector<float>(heard_pos.data.x, heard_pos.data.y) - wm::Self.Pos(h);
  const float d = rel.mod();
  const float noise = heard_pos.data.noise;
  // The heard position is a circle of radius noise, and this is the half angle it covers from the
  // agent: noise 1 at distance 2 gives 30 degrees. If the agent stands inside the circle, or the
  // distance is almost zero, every direction is possible.
  const float half = (noise < d && d >= 0.001f) ? AsinDeg(noise / d) : 180.0f;
  const NoiseData dist(d, noise);
  const NoiseData dir(rel.Angle(), half);
  if (domain.IsKnown(h) && domain.At(h).valid) domain.At(h).Intersect(dist, dir);
  else domain.StoreRef(h).Set(dist, dir);
  // The estimate continues from this record, even when a later cycle had been reached before; the
  // next estimate_domain overwrites the cycles after h.
  domain_time = h;
  Log::rec.LogAction(15, "RealUpdate player%d at %d(%.1f,%.1f) delta %.1f", unum, h, heard_pos.data.x,
                     heard_pos.data.y, noise);
}

// Compares the gap between the two positions with the largest gap that errors and movement could
// explain. The stored position may be older or newer than the sighting; only the number of cycles
// between them counts.
bool Player::IsSamePlayer(const VisualUnkPlayer& s) {
  const int c = pos_time;
  float d, r;
  int k;
  if (pos_ring.IsKnown(c)) {
    d = (pos_ring.At(c) - s.gpos).mod();
    r = ActiveRadius(c);
    k = std::abs(s.time - c);
  } else {
    d = (pos - s.gpos).mod();
    // With no stored position for that cycle the age is not measurable here, so eight cycles of
    // running are allowed.
    k = 8;
    r = 0.5f * d * ServerParam::dist_qstep;
  }
  if (d > ClientParam::too_different_distance) return false;
  const int a = std::min(c, s.time), b = std::max(c, s.time);
  // Adds sighting error, running, the player's own uncertainty and the corrections made to the
  // agent's position in between, as both positions rest on it. At distance 20 with a step of 0.1,
  // two cycles at speed 1.0 and r = 0.5 this is 2 + 2 + 0.5 = 4.5 plus the corrections.
  float allowed = s.dist * ServerParam::dist_qstep + k * max_speed + r + wm::Self.SummarizePosGap(a, b).mod();
  // A collision makes the agent's dead reckoning less reliable, hence one metre more.
  if (wm::Self.SelfColl(a, b)) allowed += 1.0f;
  return d < allowed;
}

void Player::Set_Iscontrolball_Fromheard(int t) {
  if (heard_control_time == t) is_control_ball = heard_control;
}

bool Player::IsStrained() const { return stamina < 0.5f * ServerParam::stamina_max; }
// Below this share of the maximum the server lowers the player's recovery, a loss that costs
// stamina in later cycles too.
bool Player::IsExtremStrained() const { return stamina < ServerParam::stamina_max * ServerParam::recover_dec_thr; }

// Leaves a record at the origin, at rest and with zero velocity confidence, stamped t - 1 so that
// an update for t has a predecessor to start from.
void Player::Reset(int t) {
  const int p = t - 1;
  pos_ring.Store(p, TVector<float>());
  vel_ring.Store(p, TVector<float>());
  vel_conf = 0.0f;
  update_time = p;
  // Kept from going below 0: a reset at cycle 0 gives 0, not -1.
  last_seen_time = std::max(p, 0);
  sightings.Forget(p);
  changes.Forget(p);
}

void Player::ForgetKnown() {
  MobileObject::ForgetKnown();
  if (domain.IsKnown(domain_time)) domain.At(domain_time).valid = false;
}

void Player::ChangeType(int type) {
  // A number outside the table leaves player_type untouched too, so it stays in step with the
  // copied values.
  if (type < 0 || type >= static_cast<int>(wm::playertypes.size())) return;
  player_type = type;
  CopyType(type);
  // Must follow CopyType, since it passes on the speed limit and decay just copied.
  set_speed_param(player_speed_max, player_decay);
}

// The angles stay relative to the agent's head here. FacingAtEnd turns them into field directions,
// and only if the stamp is the current cycle.
void Player::set_fcinfo(float body, float head, int t) {
  seen_body = body;
  seen_head = head;
  face_time = t;
}

void Player::set_arm_tackle(float pointdir, bool tackling, int t) {
  pointdir_ring.Store(t, pointdir);
  tackling_ring.Store(t, tackling);
}

void Player::SetFullState(int t, const TVector<float>& p, const TVector<float>& v, float body,
                          float neck, float v1, float v2, float v3) {
  SetFullStatePosVel(t, p, v);
  fs_bodyfacing.Store(t, body);
  fs_neckangle.Store(t, neck);
  fs_value1.Store(t, v1);
  fs_value2.Store(t, v2);
  fs_value3.Store(t, v3);
}

// Tries the sources from best to worst: a seen face, a seen velocity, then the displacement since
// the previous cycle. facing_guessed tells how far the result can be relied on.
void Player::FacingAtEnd(int now) {
  if (!updated) {
    facing_guessed = true;
    return;
  }
  if (face_time == now) {
    const float head = wm::Self.Headfacing(now);
    bodyfacing_ring.Store(now, NormalizeAngle(head + seen_body, -180.0f));
    headfacing_ring.Store(now, NormalizeAngle(head + seen_head, -180.0f));
    facing_guessed = false;
    return;
  }
  if (vel_seen) {
    const TVector<float> v = Vel(now);
    bodyfacing_ring.Store(now, v.Angle());
    // Below this speed the direction of the velocity is mostly noise, so the facing counts as a
    // guess.
    facing_guessed = v.mod() < 0.1f;
    return;
  }
  PolarSighting prev;
  const bool seen_before = GetSighting(now - 1, prev);
  const float dist_now = (Pos(now) - wm::Self.Pos(now)).mod();
  // From 5 metres on, or without a sighting in the previous cycle, the displacement is too coarse
  // for a velocity. It still gives a guessed direction if the previous position is stored.
  if (!seen_before || dist_now >= 5.0f) {
    facing_guessed = true;
    if (pos_ring.IsKnown(now - 1)) bodyfacing_ring.Store(now, (Pos(now) - pos_ring.At(now - 1)).Angle());
    return;
  }
  // The agent's own position correction moves every position computed from it, so it is taken out;
  // otherwise a player at rest would appear to have run.
  TVector<float> m = Pos(now) - Pos(now - 1) - wm::Self.SummarizePosGap(now - 1, now);
  bodyfacing_ring.Store(now, m.Angle());
  const float len = m.mod();
  if (len > max_speed && len > 0.0f) m = m * (max_speed / len);
  // Uses the length before the cut to max_speed. At distance 4 the bound is 0.05 * 4 + 0.15 =
  // 0.35, and a shorter displacement could be mere measuring error.
  facing_guessed = len < 0.05f * dist_now + 0.15f;
  // Velocities are stored as they are after decay, while the displacement is the speed before it.
  vel_ring.Store(now, m * decay);
  vel_time = vel_estimate_time = now;
  vel_conf = max_conf;
}

void Player::TacklesAtEnd(int now) {
  const int L = last_seen_time;
  const int T = ServerParam::TACKLE_CYCLES;
  bool tackling_at_L;
  // Evaluates each sighting with arm information once; last_tackle_time then marks it as done. A
  // count of -1 stands for a player seen not tackling.
  if (tackling_ring.Read(L, tackling_at_L) && L != last_tackle_time) {
    const int p = last_tackle_time;
    if (!tackling_at_L) {
      tacklecount_ring.Store(L, -1);
    } else {
      bool tackling_at_p = false;
      if (L - p < T && tackling_ring.Read(p, tackling_at_p) && tackling_at_p) {
        // The same tackle goes on, so the cycles between the sightings are added: count 1 at cycle
        // 100 becomes 4 at cycle 103, never more than T.
        tacklecount_ring.Store(L, std::min(L - p + tacklecount_ring.ValueOr(p, 1), T));
      } else {
        tacklecount_ring.Store(L, 1);
        // The tackle may have begun at any cycle after p, and this is how many cycles too late the
        // count may start: with p = 100 and L = 103 it is 2.
        tackle_deviation = std::min(L - p, T) - 1;
      }
    }
    last_tackle_time = L;
  }
  int k;
  if (tacklecount_ring.Read(last_tackle_time, k) && k >= 0) {
    // With T = 10 and a count of 4 there are 7 cycles left at the sighting and 4 left three cycles
    // later; at 0 the player counts as free again.
    tackle_remaining = T + 1 - k - (now - last_tackle_time);
    tackling_now = tackle_remaining >= 1;
    if (tackling_now)
      Log::rec.LogAction(15, "%d is tackling, cycles %d(deviation %d)", unum, tackle_remaining, tackle_deviation);
  } else {
    tackling_now = false;
    tackle_remaining = -1;
  }
}

void Player::update_end() {
  const int now = wm::situation.CurrentTime;
  if (this == &wm::Self) {
    known = true;
    radius_ring.Store(now, 0.0f);
    radius_time = now;
  } else {
    FacingAtEnd(now);
    // Has to precede the next line, which takes known from the domain of this very cycle.
    estimate_domain(now);
    known = domain.IsKnown(now) && domain.At(now).valid;
    estimate_pos_delta(now);
    TacklesAtEnd(now);
  }
  MobileObject::update_end();
  // Reads the ball's position as it stands at this moment, so the result depends on the ball
  // having been brought to this cycle already.
  ball_offset = pos - wm::ball.pos;
  balldist = ball_offset.mod();
  // The offset runs from the ball to the player and is negated to look the other way: player (10,
  // 0) and ball (13, 0) give (-3, 0), and so direction 0.
  balldir = (-ball_offset).Angle();
  if (known) {
    if (domain.IsKnown(now) && domain.At(now).valid) {
      const TVector<float> c = wm::Self.pos + domain.At(now).GetCenterPos();
      Log::rec.LogAction(16, "No%d, pos(%.1f, %.1f), domain_pos(%.1f, %.1f), delta%.1f, conf%.2f", unum, pos.x,
                         pos.y, c.x, c.y, active_radius, conf);
    }
    float b;
    if (bodyfacing_ring.Read(now, b)) {
      bodyfacing = b;
      Log::rec.LogAction(16, facing_guessed ? "NO %d, bodyfacing%.2f(guess), speed%.2f, Angle%.2f"
                                            : "NO %d, bodyfacing%.2f, speed%.2f, Angle%.2f",
                         unum, bodyfacing, speed, vel_dir);
    }
  }
}

void Player::TimeShift() {
  MobileObject::TimeShift();
  bodyfacing_ring.TimeShift();
  headfacing_ring.TimeShift();
  neckangle_ring.TimeShift();
  pointdir_ring.TimeShift();
  tackling_ring.TimeShift();
  tacklecount_ring.TimeShift();
  // The stamps go down by one with the rings they index, 120 becoming 119; moved alone, they would
  // point at another cycle's entry.
  last_tackle_time -= 1;
  heard_control_time -= 1;
  face_time -= 1;
  domain_time -= 1;
}

// ---------------------------------------------------------------------------------------
// MySelf
// ---------------------------------------------------------------------------------------

MySelf::MySelf() {
  conf = 1.0f;
  known = true;
  active_radius = 0.0f;
  facing_guessed = false;
}

float MySelf::MyViewWidth(int width) {
  switch (width) {
    case VW_Narrow: return 45.0f;
    case VW_Normal: return 90.0f;
    case VW_Wide: return 180.0f;
    default: return 0.0f;
  }
}

float MySelf::MyViewAngle(int width) { return MyViewWidth(width) / 2.0f; }

float MySelf::MyViewWidth(VWTime which) {
  const Sensory& s = Perceptron::sensory;
  return MyViewWidth(which == VWT_Current ? s.ViewWidth : s.RequestedWidth);
}

float MySelf::MyViewAngle(VWTime which) { return MyViewWidth(which) / 2.0f; }

int MySelf::ViewWidthAt(int t) const { return viewwidth_ring.ValueOr(t, Perceptron::sensory.ViewWidth); }

bool MySelf::Is_Rec_Sight_Info(int t) const {
  const Sensory& s = Perceptron::sensory;
  return s.SightFlags.IsKnown(t) && s.SightFlags.At(t);
}

void MySelf::ChangeType(int type) {
  Player::ChangeType(type);
  // The distance at which player and ball touch; the radii below add a share of the margin to it.
  // With size 0.3, ball 0.085 and margin 0.7 the body is 0.385, the desired area 0.7, the turning
  // radius 0.805, its threshold 0.4 and the reliable area 1.0.
  const float body = player_size + ServerParam::ball_size;
  ClientParam::desired_kickarea = kickable_margin * 0.45f + body;
  ClientParam::turnball_radius = kickable_margin * 0.6f + body;
  ClientParam::turnball_radius_threshold = body + 0.015f;
  ClientParam::reliable_kickarea = kickable_area - 0.085f;
}

float MySelf::attackness() const {
  // Held between 0.05 and 1, so an activity of 0 still gives 0.05.
  return std::min(std::max(wm::formationset.GetActivity(unum).attackness, 0.05f), 1.0f);
}

float MySelf::defendness() const {
  return std::min(std::max(wm::formationset.GetActivity(unum).defendness, 0.05f), 1.0f);
}

float MySelf::Geteffort() const {
  if (stamina < ServerParam::effort_dec_thr * ServerParam::stamina_max) return effort - ServerParam::effort_dec;
  return effort;
}

TVector<float> MySelf::SummarizeVelPos(int a, int b) const {
  TVector<float> sum;
  const float d = player_decay > 0.0f ? player_decay : 1.0f;
  for (int i = a + 1; i <= b; ++i) sum += Vel(i) / d;
  return sum;
}

TVector<float> MySelf::SummarizePosGap(int a, int b) const {
  TVector<float> sum;
  // The ring holds 12 cycles; older corrections are gone.
  if (a < b - 12) a = b - 12;
  // A cycle without a stored correction adds nothing. For a = 5 and b = 30 the sum runs over 19 to
  // 30.
  for (int i = a + 1; i <= b; ++i) sum += poscorrection.ValueOr(i, TVector<float>());
  return sum;
}

bool MySelf::SelfColl(int a, int b) const {
  if (a < b - 12) a = b - 12;
  // Unlike the sums above, the range includes a itself.
  for (int i = a; i <= b; ++i)
    if (collision.ValueOr(i, false)) return true;
  return false;
}

void MySelf::update(int t) {
  const Sensory& s = Perceptron::sensory;
  // With a body sense for t the measured values are stored; without one they are carried on from
  // the agent's own commands.
  if (t == s.SenseRecordTime || t == s.PrevSenseRecordTime) {
    update_from_senseinfo(t);
  } else {
    estimate_headangle(t);
    estimate_stamina(t);
    estimate_effort(t);
  }
  // Must run before update_seen_pos, which advances last_seen_time: in the other order the loop
  // over new sights would find none left. The velocity step in turn needs the head direction of t.
  update_seen_facing(t);
  estimate_facing(t);
  update_vel(t);
  update_seen_pos(t);
  estimate_pos(t);
  pos = Pos(t);
  vel = Vel(t);
  speed = vel.mod();
  vel_dir = vel.Angle();
  bodyfacing = Bodyfacing(t);
  headfacing = Headfacing(t);
  neckangle = Headangle(t);
  // Read leaves the member unchanged when the cycle has no entry.
  stamina_ring.Read(t, stamina);
  effort_ring.Read(t, effort);
  update_time = t;
  vel_estimate_time = t;
  attention = attention_ring.ValueOr(t, 0);
}

void MySelf::update_from_senseinfo(int t) {
  const SenseBodyInfo& r = Perceptron::sensory.GetSenseBodyInfo(t);
  // Stores under the record's own cycle, not under t, so that a value is not filed under a cycle
  // it was not measured in.
  const int c = r.time;
  viewwidth_ring.Store(c, r.viewwidth);
  viewquality_ring.Store(c, r.viewquality);
  stamina_ring.Store(c, r.stamina);
  // The sensed speed is one after decay, so it cannot exceed the top speed times decay; the cut
  // removes the excess due to rounding.
  sensespeed.Store(c, std::min(r.speed, max_speed * decay));
  sensespeeddir.Store(c, r.speeddir);
  neckangle_ring.Store(c, r.headangle);
  effort_ring.Store(c, r.effort);
  attention_ring.Store(c, r.focustarget);
  // For the agent this ring holds the cycles still to go, whereas for other players it holds the
  // cycles already spent.
  tacklecount_ring.Store(c, r.tackleexpires);
}

void MySelf::estimate_headangle(int t) {
  if (!Skill::action.Valid(CMD_turn_neck)) return;
  const int now = wm::situation.CurrentTime;
  neckangle_ring.Store(t, Headangle(now - 1) + Skill::action.TurnNeckEffect(now - 1));
}

void MySelf::estimate_stamina(int t) {
  const int now = wm::situation.CurrentTime;
  stamina_ring.Store(t, stamina_ring.ValueOr(now - 1, stamina) - Skill::action.UsedPower(now - 1));
}

void MySelf::estimate_effort(int t) {
  const int now = wm::situation.CurrentTime;
  float e = effort_ring.ValueOr(now - 1, effort);
  // Needs estimate_stamina to have run for t; otherwise the last known stamina is used.
  const float st = stamina_ring.ValueOr(t, stamina);
  if (st < ServerParam::effort_dec_thr * ServerParam::stamina_max) e -= ServerParam::effort_dec;
  if (st > ServerParam::effort_inc_thr * ServerParam::stamina_max) e += ServerParam::effort_inc;
  effort_ring.Store(t, std::min(std::max(e, effort_min), effort_max));
}

void MySelf::update_seen_facing(int t) {
  const Sensory& sens = Perceptron::sensory;
  if (!sens.NewSight) return;
  const int last = sens.LastSightTime;
  // Goes back one cycle before t at most: for t = 50 and a last sight at 47 it starts at 49.
  for (int s = std::max(t - 2, last_seen_time) + 1; s <= last; ++s) {
    if (sens.MarkerCountOf(s) >= 2) {
      const MarkerType m1 = sens.MarkerOf(s, 0), m2 = sens.MarkerOf(s, 1);
      Object& o1 = wm::PitchInfo.Markers[m1];
      Object& o2 = wm::PitchInfo.Markers[m2];
      PolarSighting a, b;
      if (m1 != No_Marker && m2 != No_Marker && o1.GetSighting(s, a) && o2.GetSighting(s, b)) {
        const TVector<float> r1 = Polar2Vector(a.dist, a.dir), r2 = Polar2Vector(b.dist, b.dir);
        o1.rel_pos = r1;
        o2.rel_pos = r2;
        // The line between two landmarks has a known field direction and a seen direction relative
        // to the head, and their difference is the head's direction: 90 on the field and 60 as
        // seen give 30.
        const float head = NormalizeAngle((o1.pos - o2.pos).Angle() - (r1 - r2).Angle(), -180.0f);
        headfacing_ring.Store(s, head);
        bodyfacing_ring.Store(s, NormalizeAngle(head - Headangle(s), -180.0f));
        facing_bound.Store(s, 2.0f);
        facing_error.Store(s, 3.0f);
        facing_error_time = s;
      } else {
        estimate_facing(s);
      }
    } else {
      // Gives s a facing even without two landmarks, which the line check below compares against.
      estimate_facing(s);
    }
    // Runs after the landmarks and overwrites their result, as a line carries the smaller error:
    // 1.5 against 3.0.
    if (sens.LineCountOf(s) >= 1) {
      const SideLine l = sens.LineOf(s, 0);
      PolarSighting sg;
      if (l != SL_None && wm::PitchInfo.Lines[l].GetSighting(s, sg)) {
        float delta = sg.dir;
        if (delta < 0.0f) delta += 180.0f;
        const float alpha = wm::PitchInfo.Lines[l].global_angle();
        float h;
        // A line alone fits two opposite facings. If the result is over 60 degrees off the facing
        // at hand and the agent is not well inside the field, the other one is taken: h = 170,
        // alpha = 90 and delta = 100 give a difference of 180, delta becomes 280 and the head 170.
        if (headfacing_ring.Read(s, h) && std::fabs(NormalizeAngle(h - alpha + delta, -180.0f)) > 60.0f &&
            !wm::PitchInfo.pitch_shrunk.IsWithin(Pos(s))) {
          Log::rec.LogAction(14, "Inverse Line %d %f", static_cast<int>(l), delta);
          delta += 180.0f;
        }
        const float head = NormalizeAngle(alpha - delta, -180.0f);
        headfacing_ring.Store(s, head);
        bodyfacing_ring.Store(s, NormalizeAngle(head - Headangle(s), -180.0f));
        facing_bound.Store(s, 0.5f);
        facing_error.Store(s, 1.5f);
        facing_error_time = s;
      }
    }
  }
}

void MySelf::estimate_facing(int t) {
  // A facing already stored for t, for instance from a sight, is kept, so repeated calls do no
  // harm.
  if (bodyfacing_ring.IsKnown(t)) return;
  const Actions& act = Skill::action;
  // The cycle before t ("now - 1" for the usual t = now): a catch-up for an
  // earlier sight must not apply the turn of the current cycle twice.
  const int p = t - 1;
  // Fills a gap before t by adding up the turns since the last update, as the step to t needs a
  // predecessor.
  if (!bodyfacing_ring.IsKnown(p)) {
    bodyfacing_ring.Store(p, NormalizeAngle(Bodyfacing(update_time) + act.SummarizeTurneffect(update_time, p), -180.0f));
    if (!neckangle_ring.IsKnown(p))
      neckangle_ring.Store(p, Headangle(update_time) + act.SummarizeTurnneckeffect(update_time, p));
    headfacing_ring.Store(p, NormalizeAngle(bodyfacing_ring.At(p) + Headangle(p), -180.0f));
  }
  const float body = NormalizeAngle(bodyfacing_ring.At(p) + act.TurnEffect(p), -180.0f);
  bodyfacing_ring.Store(t, body);
  headfacing_ring.Store(t, NormalizeAngle(body + Headangle(t), -180.0f));
  // The stamp starts at -1000, so no error is carried on before a facing has been measured.
  if (facing_error_time > -11) {
    float e = facing_error.ValueOr(facing_error_time, 0.0f);
    // The error grows with the size of every turn, left or right alike.
    for (int i = facing_error_time + 1; i <= t; ++i) {
      // A turn of 30 degrees adds 3: an error of 3 becomes 6, with a bound of 7.
      e += 0.1f * std::fabs(act.TurnEffect(i - 1));
      facing_error.Store(i, e);
      facing_bound.Store(i, e + 1.0f);
      facing_error_time = i;
    }
  }
}

void MySelf::update_vel(int t) {
  const Actions& act = Skill::action;
  const int from = vel_estimate_time;
  const TVector<float> c = act.SummarizeDasheffectVel(Vel(from), from, t, decay, max_speed);
  float sp;
  if (!sensespeed.Read(t, sp)) {
    vel_ring.Store(t, c);
  } else {
    // The fallback when no direction was sensed for t: the last known direction of movement
    // relative to the head. Read overwrites it if there is an entry.
    float dir = NormalizeAngle(vel_dir - headfacing, -180.0f);
    sensespeeddir.Read(t, dir);
    const TVector<float> v = Polar2Vector(sp, Headfacing(t) + dir);
    vel_ring.Store(t, v);
    // The server reverses a colliding player's velocity and leaves a tenth of it. So a collision
    // needs both a clear gap to the predicted speed and a very low sensed one: with top speed 1.0
    // and decay 0.4, at most 0.044.
    collision.Store(t, std::fabs(v.mod() - c.mod()) > ClientParam::selfvel_mingap &&
                           sp <= max_speed * 0.11f * decay);
  }
  vel_estimate_time = t;
}

void MySelf::update_seen_pos(int t) {
  const Sensory& sens = Perceptron::sensory;
  if (!sens.NewSight) return;
  int s0 = std::max(t - 2, last_seen_time);
  const int last = sens.LastSightTime;
  for (int s = s0 + 1; s <= last; ++s) {
    if (sens.MarkerCountOf(s) < 1 || sens.ClosestMarkerOf(s) == No_Marker) continue;
    const bool collided = SelfColl(s0 + 1, s);
    // A collision breaks the motion that links the particles to the previous sight, so the filter
    // starts again.
    if (collided) posfilter.Reset();
    posfilter.Update(s);
    // Makes sure that s - 1 has a position, from which the expected one is reckoned.
    if (update_time < s - 1) estimate_pos(s - 1);
    const TVector<float> expected = Pos(s - 1) + Vel(s) / decay;
    TVector<float> correction;
    if (posfilter.Empty()) {
      // No candidate position survived: the agent stays where dead reckoning puts it,
      // rather than on the centre spot, and nothing is passed on as a correction.
      pos_ring.Store(s, expected);
    } else {
      const TVector<float> p = posfilter.GetMeanPoint();
      pos_ring.Store(s, p);
      correction = p - expected;
      Log::rec.LogAction(14, "Self Pos Updated (%.2f %.2f) at %d", p.x, p.y, s);
      // So large a difference is treated as a jump of the estimate. It is flagged, but passed on
      // as zero so that the comparisons of other players' positions are not shifted by it.
      if (correction.mod() > 4.0f) {
        self_jump = true;
        jump_time = s;
        correction = TVector<float>();
      }
      if (collided) correction = TVector<float>();
    }
    poscorrection.Store(s, correction);
    Log::rec.LogAction(14, "Cordinate Move (%.2f %.2f)", correction.x, correction.y);
    // Lets estimate_pos go on from this sight, and not from an older cycle.
    update_time = s;
    last_seen_time = s;
    updated = true;
    s0 = s;
  }
}

void MySelf::estimate_pos(int t) {
  if (update_time >= t) return;
  const float d = decay > 0.0f ? decay : 1.0f;
  int from = update_time;
  if (from < t - 12) from = t - 12;
  TVector<float> p = Pos(update_time);
  for (int i = from + 1; i <= t; ++i) {
    // Division by decay turns the stored velocity back into the step made in that cycle.
    p += Vel(i) / d;
    pos_ring.Store(i, p);
  }
  update_time = t;
}

void MySelf::TakeMove(const TVector<float>& point) {
  const int now = wm::situation.CurrentTime;
  pos_ring.Store(now, point);
  poscorrection.Store(now, TVector<float>());
  pos = point;
  conf = 1.0f;
  active_radius = 0.0f;
  radius_ring.Store(now, 0.0f);
  // Keeps estimate_pos from adding this cycle's velocity to the new point.
  update_time = std::max(update_time, now);
  // The particles still stand where the agent was; and a sight of this cycle may have
  // been taken before the move.
  posfilter.Reset();
  last_seen_time = std::max(last_seen_time, now);
}

void MySelf::update_end() {
  Player::update_end();
  const int now = wm::situation.CurrentTime;
  // Replaces the base class's tackle fields with the sensed count, which needs no deviation
  // because it is not inferred from sightings.
  tackle_remaining = tacklecount_ring.ValueOr(now, 0);
  tackling_now = tackle_remaining > 0;
  tackle_deviation = 0;
}

// Follows the server's order: accelerate, cap the speed, move, then decay. From rest with a gain
// of 0.6 and decay 0.4, two cycles give 0.6 and then 0.84, so 1.44 in all. The dash rate is held
// constant, and n of 0 or less returns p.
TVector<float> MySelf::DashSteps(TVector<float> p, TVector<float> v, float dir, float power, int n) const {
  const float rate = Skill::action.Dashrate();
  for (int i = 0; i < n; ++i) {
    v += Polar2Vector(rate * Actions::DashGain(power), dir);
    const float m = v.mod();
    if (m > max_speed && m > 0.0f) v *= max_speed / m;
    p += v;
    v *= decay;
  }
  return p;
}

TVector<float> MySelf::PredictPos(float power, int n) const { return DashSteps(pos, vel, bodyfacing, power, n); }

TVector<float> MySelf::PredictPos(float dir, float power, int n) const { return DashSteps(pos, vel, dir, power, n); }

// The first of the n cycles passes without a dash: the agent drifts by vel, which then decays, and
// n - 1 dashes follow.
TVector<float> MySelf::PredictPosWithWait(float power, int n) const {
  return DashSteps(pos + vel, vel * decay, bodyfacing, power, n - 1);
}

TVector<float> MySelf::PredictPosWithWait(float dir, float power, int n, int w) const {
  return DashSteps(PredictPos(w), vel * decay, dir, power, n - 1);
}

// Covers two cycles, a turn and then one dash. The drift of the present velocity and the dash's
// own step are simply added, without the speed cap of DashSteps.
TVector<float> MySelf::PredictPosWithTurnDash(float dir, float power) const {
  return PredictPos(2) + Polar2Vector(Skill::action.Dashrate() * Actions::DashGain(power), dir);
}

void MySelf::TimeShift() {
  Player::TimeShift();
  stamina_ring.TimeShift();
  effort_ring.TimeShift();
  sensespeed.TimeShift();
  sensespeeddir.TimeShift();
  collision.TimeShift();
  attention_ring.TimeShift();
  facing_bound.TimeShift();
  facing_error.TimeShift();
  poscorrection.TimeShift();
  viewwidth_ring.TimeShift();
  viewquality_ring.TimeShift();
  posfilter.TimeShift();
  jump_time -= 1;
  // Moves together with facing_error, which estimate_facing reads at this stamp.
  facing_error_time -= 1;
  LastUnkSightTime -= 1;
  ViewChangeTime -= 1;
}
