/*
 * Keeps the agent's estimate of the ball and other moving objects from sightings and heard
 * reports. Sightings wait in a list ordered by cycle; an update turns them into fixes in the
 * position and velocity rings, adds an accepted report, then steps the motion model forward from
 * the latest fix. Prior_update comes first, update next and update_end last, since update_end
 * publishes the current position, speed and flags and then empties the pending inputs. Ball adds
 * error bounds per axis and uses them to detect kicks, derive velocities from positions and judge
 * reports. The rings and their time stamps have to shift together.
 */
#include "worldmodel/objects.h"

#include <algorithm>
#include <cmath>

#include "perception/bitaudio.h"
#include "perception/perceptron.h"
#include "runtime/serverparam.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {
const float DEG2RAD = 0.0174532f;
const float RAD2DEG = 57.2958f;

TVector<float> polar(float length, float angle_deg) { return Polar2Vector(length, angle_deg); }
}  // namespace

// ---------------------------------------------------------------------------------------
// ObjectUpdate
// ---------------------------------------------------------------------------------------

void ObjectUpdate::set_conf_param(float max, float decay, float min_valid) {
  max_conf = max;
  conf_decay = decay;
  min_valid_conf = min_valid;
}

void ObjectUpdate::set_polar(float dir, float dist, int t) {
  sightings.Store(t, PolarSighting{dist, dir});
  seen = true;
  enroll(t);
}

// A sighting without distance borrows the distance of the latest sighting, or 0 if there is none.
// It is not enrolled, so update_seen makes no position fix from it, and latest_dist_time stays
// where it was.
void ObjectUpdate::set_polar(float dir, int t) {
  PolarSighting latest;
  const float dist = sightings.Read(latest_seen_time, latest) ? latest.dist : 0.0f;
  sightings.Store(t, PolarSighting{dist, dir});
  seen = true;
  if (t > latest_seen_time) latest_seen_time = t;
}

// Keeps seen_times in increasing order and free of duplicates, because update_seen works through
// it from oldest to newest. A late arrival is put in its place by moving later entries up: 7
// arriving after 5 and 8 gives 5, 7, 8. When the list is full, a newer cycle advances the stamps
// but gets no entry.
void ObjectUpdate::enroll(int t) {
  if (t > latest_seen_time) {
    latest_seen_time = t;
    latest_dist_time = t;
    if (num_seen_times < MAX_PENDING) seen_times[num_seen_times++] = t;
  } else if (t == latest_seen_time) {
    if (num_seen_times == 0) seen_times[num_seen_times++] = t;
  } else {
    for (int i = 0; i < num_seen_times; ++i)
      if (seen_times[i] == t) return;
    int i = num_seen_times;
    if (num_seen_times == MAX_PENDING) --i;  // the newest entry falls off
    else ++num_seen_times;
    while (i > 0 && seen_times[i - 1] > t) {
      seen_times[i] = seen_times[i - 1];
      --i;
    }
    seen_times[i] = t;
  }
}

void ObjectUpdate::ShiftSightings() {
  sightings.TimeShift();
  for (int i = 0; i < num_seen_times; ++i) seen_times[i] -= 1;
  latest_seen_time -= 1;
  latest_dist_time -= 1;
  update_time -= 1;
}

// ---------------------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------------------

void Object::set_pos(float x, float y, bool reverse) {
  pos = reverse ? TVector<float>(-x, -y) : TVector<float>(x, y);
}

// Reversing is a half turn, matching the sign change of both coordinates in set_pos: 120 becomes
// 300, which is normalized to -60.
void Object::set_global_angle(float angle, bool reverse) {
  globalangle = reverse ? NormalizeAngle(angle + 180.0f, -180.0f) : angle;
}

// With the clock stopped the cycle number stands still, so the stored history moves back one cycle
// instead and ages go on growing.
void Object::TimeShift() {
  if (!wm::situation.ClockStopped) return;
  ShiftSightings();
}

// ---------------------------------------------------------------------------------------
// MobileUpdate
// ---------------------------------------------------------------------------------------

// Of the reports offered before one update, the most precise is kept, whatever cycle
// each describes: a later one replaces the stored one when it is at least as precise.
void MobileUpdate::Parse_HearPos(const TimedData<NoiseVector>& report) {
  if (!heard_pos_pending || heard_pos.data.noise >= report.data.noise) heard_pos = report;
  heard_pos_pending = true;
}

void MobileUpdate::Parse_HearVel(const TimedData<NoiseVector>& report) {
  if (!heard_vel_pending || heard_vel.data.noise >= report.data.noise) heard_vel = report;
  heard_vel_pending = true;
}

// Each stamp here names a slot of a ring or the age of a report. A stamp left out of the shift
// would point one cycle away from its data.
void MobileUpdate::ShiftMobile() {
  fs_pos.TimeShift();
  fs_vel.TimeShift();
  pos_ring.TimeShift();
  vel_ring.TimeShift();
  radius_ring.TimeShift();
  changes.TimeShift();
  domain.TimeShift();
  last_seen_time -= 1;
  pos_fix_time -= 1;
  radius_time -= 1;
  vel_estimate_time -= 1;
  heard_pos.time -= 1;
  heard_vel.time -= 1;
}

// ---------------------------------------------------------------------------------------
// MobileObject
// ---------------------------------------------------------------------------------------

void MobileObject::Prior_update() {
  seen_this_cycle = false;
  updated = false;
  vel_seen = false;
}

// The order matters: both kinds of fix may set update_time back to an earlier cycle, and the
// closing estimate then rebuilds the cycles from there to t. Position and distance are left as of
// the last sight, for update_end to judge whether the object should have been seen.
void MobileObject::update(int t) {
  update_seen(t);
  update_heard(t);
  estimate(t);
  const int last_sight = Perceptron::sensory.LastSightTime;
  pos = Pos(last_sight);
  rel_pos = pos - wm::Self.Pos(last_sight);
  distance = rel_pos.mod();
}

// Builds the velocity from the change part of a sighting: distchg along the line of sight, dirchg
// times the distance across it. At 10 m a change of 2 degrees per cycle is about 0.35 m per cycle
// sideways. The sum is turned by the head direction and the agent's own velocity is added, as the
// changes are relative to the moving agent. Without change data the velocity stays as estimated.
void MobileObject::velocity_from_change(int s, float d, float theta, float head) {
  ChangeInfo ch;
  if (!changes.Read(s, ch)) return;
  vel_seen = true;
  const TVector<float> e = polar(1.0f, theta);
  const float vr = ch.distchg;
  const float vt = ch.dirchg * DEG2RAD * d;
  const TVector<float> rel(e.x * vr - e.y * vt, e.y * vr + e.x * vt);
  const float c = std::cos(head * DEG2RAD), sn = std::sin(head * DEG2RAD);
  const TVector<float> global(rel.x * c - rel.y * sn, rel.x * sn + rel.y * c);
  vel_ring.Store(s, global + wm::Self.Vel(s));
  vel_time = s;
  vel_estimate_time = s;
  vel_conf = max_conf;
}

void MobileObject::update_seen(int t) {
  if (!seen || num_seen_times == 0) return;
  int kept = 0;
  int remaining[MAX_PENDING];
  for (int i = 0; i < num_seen_times; ++i) {
    const int s = seen_times[i];
    // Sightings later than t stay listed. Ball::update_seen relies on this, since it calls here
    // for one cycle at a time.
    if (s > t) {
      remaining[kept++] = s;
      continue;
    }
    PolarSighting sg;
    if (!sightings.Read(s, sg)) continue;
    const TVector<float> P = wm::Self.Pos(s);
    const float H = wm::Self.Headfacing(s);
    // The history is brought up to the cycle before the sighting first, so that the rings have no
    // gap below the new fix.
    estimate(s - 1);
    pos_ring.Store(s, P + polar(sg.dist, sg.dir + H));
    // Setting update_time to s, even backwards, makes the next estimate recompute what follows
    // from this fix.
    pos_time = update_time = last_seen_time = pos_fix_time = s;
    known = true;
    lost = false;
    seen_this_cycle = true;
    updated = true;
    const float a = sg.dist * ServerParam::dir_qstep * 0.5f;
    const float b = sg.dist * ServerParam::dist_qstep * 0.5f;
    radius_ring.Store(s, std::sqrt(a * a + b * b));
    radius_time = s;
    velocity_from_change(s, sg.dist, sg.dir, H);
    conf = max_conf;
  }
  for (int i = 0; i < kept; ++i) seen_times[i] = remaining[i];
  num_seen_times = kept;
}

bool MobileObject::Isupdate_heard() { return heard_pos_pending; }

// A taken report is written at the cycle it describes, not at the present one, and update_time
// goes back to that cycle so that the next estimate carries it forward.
void MobileObject::update_heard(int /*t*/) {
  heard_pos_taken = Isupdate_heard();
  if (!heard_pos_taken) return;
  const int b = heard_pos.time;
  const TVector<float> p(heard_pos.data.x, heard_pos.data.y);
  pos_ring.Store(b, p);
  updated = true;
  update_time = pos_fix_time = pos_time = radius_time = b;
  known = true;
  const float noise = heard_pos.data.noise + 0.2f;
  radius_ring.Store(b, noise);
  const float d = (p - wm::Self.pos).mod();
  // Confidence falls with the part of the noise that exceeds the distance step of a sighting from
  // here. A padded noise of 1.2 against a step of 0.2 gives an exponent of 1, so one factor of
  // conf_decay; noise below the step gives 1.
  conf = std::pow(conf_decay, std::max(0.0f, noise - ServerParam::dist_qstep * d));
}

// Slot i holds the velocity after the decay of that cycle, and the speed limit applies before the
// decay. With decay 0.9 and a previous velocity of 1.0, slot i gets 0.9.
void MobileObject::estimate_vel(int i) {
  TVector<float> v = vel_ring.ValueOr(i - 1, TVector<float>(0, 0));
  // The ball takes the velocity change of the agent's own kick of cycle i - 1.
  if (objtype == OBJ_Ball) v += Skill::action.KickEffect(i - 1);
  const float m = v.mod();
  if (m > max_speed && m > 0.0f) v = v * (max_speed / m);
  vel_ring.Store(i, v * decay);
  vel_estimate_time = i;
  vel_conf *= conf_decay;
}

void MobileObject::estimate_pos(int i) {
  const TVector<float> prev = pos_ring.ValueOr(i - 1, pos);
  const TVector<float> v = vel_ring.ValueOr(i, TVector<float>(0, 0));
  TVector<float> correction(0, 0);
  const bool corrected = wm::Self.PosCorrection(i, correction);
  // Dividing by decay recovers the velocity the object moved with during the cycle: a stored 0.9
  // at decay 0.9 is a step of 1.0. The velocity of cycle i therefore has to be stored before this
  // runs. The correction follows the shift in the agent's own position, keeping the object in the
  // same frame.
  pos_ring.Store(i, prev + v / decay + correction);
  update_time = i;
  conf *= conf_decay;
  if (corrected) pos_fix_time = i;
}

void MobileObject::estimate(int t) {
  // A velocity estimate more than five cycles behind the position is dropped: with update_time 20,
  // a stamp of 14 is reset to zero velocity and zero confidence, while 15 is kept and stepped on.
  if (vel_estimate_time < update_time - 5) {
    vel_ring.Store(update_time, TVector<float>(0, 0));
    vel_conf = 0.0f;
    vel_estimate_time = update_time;
  }
  // The rings hold 12 cycles: work that reaches further back than that cannot be read
  // again, so a long gap is bridged from the last 12 cycles only (an object placed
  // after thousands of cycles would otherwise be stepped through every one of them).
  const int horizon = 12;
  // With update_time 100 and t 150 the position and velocity of 100 are placed unchanged at 138,
  // confidence decays for the 38 skipped cycles, and the loops below run from 139 to 150.
  if (update_time < t - horizon) {
    const TVector<float> p = Pos(update_time);
    const TVector<float> v = vel_ring.ValueOr(vel_estimate_time, TVector<float>(0, 0));
    const int skipped = t - horizon - update_time;
    update_time = t - horizon;
    vel_estimate_time = update_time;
    pos_ring.Store(update_time, p);
    vel_ring.Store(update_time, v);
    conf *= std::pow(conf_decay, static_cast<float>(std::min(skipped, 1000)));
    vel_conf *= std::pow(conf_decay, static_cast<float>(std::min(skipped, 1000)));
  }
  for (int i = vel_estimate_time + 1; i <= update_time; ++i) estimate_vel(i);
  const int last_sight = Perceptron::sensory.LastSightTime;
  // Positions after the last fix are worked out again from it, because velocities or corrections
  // stored since then may change them. The end is copied first, as estimate_pos overwrites
  // update_time, and the confidence is restored because these cycles have already been charged
  // for.
  if (pos_fix_time > 0 && pos_fix_time < last_sight && pos_ring.IsKnown(pos_fix_time) &&
      update_time - pos_fix_time <= horizon) {
    const float saved = conf;
    const int end = update_time;
    for (int i = pos_fix_time + 1; i <= end; ++i) estimate_pos(i);
    update_time = end;
    conf = saved;
  }
  // Velocity goes first in each cycle, since estimate_pos reads the slot that estimate_vel has
  // just written.
  for (int i = update_time + 1; i <= t; ++i) {
    estimate_vel(i);
    estimate_pos(i);
  }
}

// Widens the position radius by max_speed for each cycle since the last known radius and remembers
// how far it got, so a repeated call adds nothing. With radius_time 10 and t 15, two cycles are
// added at once and 13, 14 and 15 get slots. An unknown object gives 0.
float MobileObject::estimate_pos_delta(int t) {
  if (!known) return 0.0f;
  float r = radius_ring.ValueOr(radius_time, 0.0f);
  // The ring holds 3 cycles: the cycles before those grow the radius without a slot.
  if (radius_time < t - 3) {
    r += static_cast<float>(t - 3 - radius_time) * max_speed;
    radius_time = t - 3;
  }
  while (radius_time < t) {
    r += max_speed;
    ++radius_time;
    radius_ring.Store(radius_time, r);
  }
  return r;
}

namespace {
float CachedSensitivity(MobileObject& o, TimedDataArray<float, 12>& cache, int t,
                        float (Field::*of)(const TVector<float>&)) {
  float value = 0.0f;
  // A stored value is returned as it is for the rest of the cycle, so the value of the current
  // cycle should be asked for only after update_end has settled pos.
  if (cache.Read(t, value)) return value;
  // Now is the position as it stands after the update (a player's may have been moved
  // into its domain), an earlier cycle that of the history.
  value = (wm::FieldInfo.*of)(t == wm::situation.CurrentTime ? o.pos : o.Pos(t));
  cache.Store(t, value);
  return value;
}
}  // namespace

float MobileObject::GetOffsensitivity(int t) {
  return CachedSensitivity(*this, offsensitivity, t, &Field::GetOffensiveSensitivity);
}
float MobileObject::GetDefsensitivity(int t) {
  return CachedSensitivity(*this, defsensitivity, t, &Field::GetDefensiveSensitivity);
}
float MobileObject::GetOffsensitivity() { return GetOffsensitivity(wm::situation.CurrentTime); }
float MobileObject::GetDefsensitivity() { return GetDefsensitivity(wm::situation.CurrentTime); }

int MobileObject::PosDelay() const { return wm::situation.CurrentTime - pos_time; }
int MobileObject::VelDelay() const { return wm::situation.CurrentTime - vel_time; }

bool MobileObject::IsLastSeen() const { return last_seen_time == wm::Self.last_seen_time; }

// The object moves before it slows, and neither kicks nor corrections are considered. A velocity
// of 1 with decay 0.5 covers 1 + 0.5 + 0.25 = 1.75 in three cycles; n of 0 or less returns the
// present position.
TVector<float> MobileObject::PredictPos(int n) const {
  TVector<float> p = pos, v = vel;
  for (int i = 0; i < n; ++i) {
    p = p + v;
    v = v * decay;
  }
  return p;
}

// Fills n points, the first being the position one cycle ahead, so the caller must provide room
// for n.
void MobileObject::PredictPos(TVector<float>* points, int n) const {
  TVector<float> p = pos, v = vel;
  for (int i = 0; i < n; ++i) {
    p = p + v;
    v = v * decay;
    points[i] = p;
  }
}

// A lower bound on how near the object can be to the point. The circle around pos and the domain
// each give one, and the larger holds: 5 m away with radius 2 gives 3, but a domain distance of 4
// makes it 4. A domain distance of 1000 or more counts as no information.
float MobileObject::MinDist(const TVector<float>& point) const {
  float by_domain = 0.0f;
  const int now = wm::situation.CurrentTime;
  if (domain.IsKnown(now) && domain.At(now).valid) {
    const TVector<float> rel = point - wm::Self.pos;
    by_domain = domain.At(now).Dist(rel.Angle(), rel.mod());
    if (by_domain >= 1000.0f) by_domain = 0.0f;
  }
  return std::max(by_domain, (pos - point).mod() - active_radius);
}

// Both the circle and the domain limit x, so the tighter limit counts; the domain is relative to
// the agent, hence the added own x. Min_posx mirrors this.
float MobileObject::Max_posx() const {
  float m = pos.x + active_radius;
  const int now = wm::situation.CurrentTime;
  if (domain.IsKnown(now) && domain.At(now).valid) m = std::min(m, wm::Self.pos.x + domain.At(now).Getmax_x());
  return m;
}

float MobileObject::Min_posx() const {
  float m = pos.x - active_radius;
  const int now = wm::situation.CurrentTime;
  if (domain.IsKnown(now) && domain.At(now).valid) m = std::max(m, wm::Self.pos.x + domain.At(now).Getmin_x());
  return m;
}

// Tests the object's place at cycle t in the agent's head frame, first stepping the estimate to t
// if it lags. Anything within half the feel distance counts as in view whatever its direction.
bool MobileObject::inview(int t) {
  if (!known) return false;
  if (update_time < t) estimate(t);
  const TVector<float> rel = Pos(t) - wm::Self.Pos(t);
  const float h = -wm::Self.Headfacing(t) * DEG2RAD;
  const float x = rel.x * std::cos(h) - rel.y * std::sin(h);
  const float y = rel.x * std::sin(h) + rel.y * std::cos(h);
  if (std::sqrt(x * x + y * y) < ServerParam::feel_distance / 2.0f) return true;
  // The cone's edges run 1 m inside the view's edges (its apex 1/sin(A) ahead of the
  // agent), so an object counts as in view only when it surely lay inside the view in
  // force at t: one just outside it is not taken as missed.
  const float A = MySelf::MyViewAngle(wm::Self.ViewWidthAt(t));
  const float s = std::sin(A * DEG2RAD);
  if (s <= 0.0f) return false;
  // For A of 30 degrees the sine is 0.5 and the apex lies 2 m ahead, which puts each edge exactly
  // 1 m inside. The test above keeps this division from a zero sine.
  const float ahead = 1.0f / s;
  return std::fabs(std::atan2(y, x - ahead) * RAD2DEG) <= A;
}

void MobileObject::update_end() {
  if (updated) lost = false;
  const int last_sight = Perceptron::sensory.LastSightTime;
  // The object should have been in the newest sight but was not, so its estimate must be wrong.
  // This has to come before the refresh below, because distance still holds the value at the last
  // sight that update left.
  if (Perceptron::sensory.NewSight && last_seen_time != last_sight && inview(last_sight) &&
      distance < ServerParam::team_far_length)
    lost = true;
  const int now = wm::situation.CurrentTime;
  pos = Pos(now);
  rel_pos = pos - wm::Self.pos;
  global_dir = rel_pos.Angle();
  distance = rel_pos.mod();
  if (objtype == OBJ_Player && domain.IsKnown(now)) {
    // A direction outside the domain moves the player into it; a direction inside
    // leaves the estimate where it is, whatever its distance.
    const RingSector& d = domain.At(now);
    if (d.valid && d.count > 0 && !d.IsWithin(global_dir) && distance < 0.9f * ServerParam::team_far_length) {
      distance = std::min(std::max(distance, d.r - d.dr), d.r + d.dr);
      // Clamp the direction to the nearer edge of the nearest sector.
      float best = global_dir, best_gap = 1000.0f;
      for (int i = 0; i < d.count; ++i) {
        const float diff = NormalizeAngle(global_dir - d.sectors[i].dir, -180.0f);
        const float edge = d.sectors[i].dir + (diff > 0 ? d.sectors[i].half : -d.sectors[i].half);
        // The gap is the angle from the direction to the sector's nearer edge. For direction 50, a
        // sector at 20 with half width 10 has edge 30 and gap 20, while one at 90 with half width
        // 15 has edge 75 and gap 25, so 30 is chosen.
        const float gap = std::fabs(diff) - d.sectors[i].half;
        if (gap < best_gap) {
          best_gap = gap;
          best = NormalizeAngle(edge, -180.0f);
        }
      }
      global_dir = best;
      rel_pos = polar(distance, global_dir);
      pos = wm::Self.pos + rel_pos;
    }
  }
  vel = Vel(now);
  speed = vel.mod();
  vel_dir = vel.Angle();
  // The slot of the current cycle is filled by a fix of this cycle or by estimate_pos_delta; an
  // empty slot reads as radius 0.
  active_radius = radius_ring.ValueOr(now, 0.0f);
  // Inputs not used by now are dropped, so the next cycle starts with none pending. The content of
  // heard_pos itself stays, and WithinPassReport still compares its time in later cycles.
  seen = false;
  num_seen_times = 0;
  heard_pos_taken = false;
  heard_pos_pending = false;
  heard_vel_pending = false;
}

// The rings keep their history; the next sighting or accepted report sets known again.
void MobileObject::ForgetKnown() {
  conf = 0.0f;
  known = false;
}

// Unlike Object::TimeShift this does not ask whether the clock is stopped: every call shifts, so
// the caller has to decide.
void MobileObject::TimeShift() {
  ShiftSightings();
  ShiftMobile();
  offsensitivity.TimeShift();
  defsensitivity.TimeShift();
  pos_time -= 1;
  vel_time -= 1;
}

// ---------------------------------------------------------------------------------------
// Ball
// ---------------------------------------------------------------------------------------

namespace {

const float TWO_DEGREES = 0.0349064f;  // radians

// The shoot area: from the shooting distance before the opponents' goal line to it,
// across the pitch.
bool InShootArea(const TVector<float>& p) {
  const Pitch& pitch = wm::PitchInfo;
  return Rect(pitch.L2 - ClientParam::max_shoot_distance, pitch.L2, -pitch.W2, pitch.W2).IsWithin(p);
}

}  // namespace

void Ball::Prior_update() {
  MobileObject::Prior_update();
  refreshed = false;
  heard_taken = false;
}

bool Ball::IsPending(int t) const {
  for (int k = 0; k < num_seen_times; ++k)
    if (seen_times[k] == t) return true;
  return false;
}

// Compares a deviation with the allowed one axis by axis and returns whether either axis exceeds
// it. The size of the excess is scaled by the allowance: allowed (0.3, 0.4) and delta (0.5, 0.2)
// leave 0.2 on x, so the error is sqrt(0.04 / 0.5), about 0.28.
bool Ball::IsposError(const TVector<float>& allowed, const TVector<float>& delta, float& error) {
  const float ex = std::fabs(delta.x) - allowed.x;
  const float ey = std::fabs(delta.y) - allowed.y;
  if (ex <= 0.0f && ey <= 0.0f) {
    error = 0.0f;
    return false;
  }
  float sum = 0.0f;
  if (ex > 0.0f) sum += ex * ex;
  if (ey > 0.0f) sum += ey * ey;
  const float a = allowed.mod();
  error = a > 0.0f ? std::sqrt(sum / a) : std::sqrt(sum);
  return true;
}

// Sets the error bounds of a fresh sighting. The distance error lies along the line of sight and
// two degrees of direction error across it; both are projected on the axes with absolute values,
// so they add up and cannot cancel. A velocity bound is set only when the sighting has change data
// and a positive distance, which is divided by below.
void Ball::update_seengap(int t) {
  PolarSighting sg;
  if (!GetSighting(t, sg)) return;
  const float d = sg.dist;
  const float phi = (wm::Self.Headfacing(t) + sg.dir) * DEG2RAD;
  const float c = std::fabs(std::cos(phi)), sn = std::fabs(std::sin(phi));
  const float dd = d * 0.513f * ServerParam::dist_qstep / 0.9f + 0.05f;
  const float dR = d + dd;
  poserr.Store(t, TVector<float>(dd * c + dR * TWO_DEGREES * sn, dd * sn + dR * TWO_DEGREES * c));
  poserr_time = t;
  ChangeInfo ch;
  if (!changes.Read(t, ch) || d <= 0.0f) return;
  const float a = std::fabs(ch.distchg) * dd / d + dR * 0.02f * 0.5f;
  const float b = ch.dirchg * DEG2RAD * dd + ServerParam::dir_qstep * 0.5f * DEG2RAD * dR;
  const float cp = std::cos(phi), sp = std::sin(phi);
  const float e1 = std::fabs(a * cp - b * sp), e2 = std::fabs(a * sp + b * cp);
  const MySelf& me = wm::Self;
  float psi = me.vel_dir;
  float rel;
  // The sensed speed direction is relative to the head, so the head direction is added; without a
  // reading for t the agent's current velocity direction is used.
  if (me.sensespeeddir.Read(t, rel)) psi = me.Headfacing(t) + rel;
  float s = me.speed;
  me.sensespeed.Read(t, s);
  const float ps = std::fabs(std::sin(psi * DEG2RAD)), pc = std::fabs(std::cos(psi * DEG2RAD));
  velerr.Store(t, TVector<float>((s + 0.005f) * TWO_DEGREES * ps + e1 + e2 * TWO_DEGREES,
                                 (s + 0.005f) * TWO_DEGREES * pc + e1 * TWO_DEGREES + e2));
  velerr_time = t;
}

void Ball::estimategap(int t) {
  const MySelf& me = wm::Self;
  // Only 12 cycles have a slot: a longer gap starts from the oldest of them.
  int i = std::max(velerr_time, t - 12);
  for (; i < t; ++i) {
    const TVector<float> e = VelError(i);
    const float r = (Vel(i + 1).mod() / decay + e.mod()) * ServerParam::ball_rand;
    const float k = Skill::action.KickEffect(i).mod() * me.kick_rand;
    velerr.Store(i + 1, TVector<float>(std::min((e.x + r) * decay + k, max_speed),
                                       std::min((e.y + r) * decay + k, max_speed)));
  }
  const float own = ServerParam::player_rand / ServerParam::player_decay;
  for (i = std::max(poserr_time, t - 12); i < t; ++i) {
    const TVector<float> v = VelError(i + 1) / decay;
    const float o = me.Vel(i + 1).mod() * own;
    const TVector<float> p = PosError(i);
    poserr.Store(i + 1, TVector<float>(v.x + p.x + o, v.y + p.y + o));
  }
  if (velerr_time < t) velerr_time = t;
  if (poserr_time < t) poserr_time = t;
}

void Ball::estimate(int t) {
  MobileObject::estimate(t);
  estimategap(t);
}

// Whether the recorded controller stood close enough to kick at t. A cycle without an offset reads
// as very far away and gives false. Numbers outside 1-22 are judged with the general kickable
// area.
bool Ball::OtherKick(int t) const {
  int n;
  if (!controller.Read(t, n)) return false;
  float area = ServerParam::kickable_area;
  if (n >= 1 && n <= 22) area = wm::GetPlayer(n).kickable_area;
  return controller_offset.ValueOr(t, TVector<float>(1000.0f, 1000.0f)).mod() < area + 0.05f;
}

bool Ball::OtherKick(int a, int b) const {
  for (int i = a; i <= b; ++i)
    if (OtherKick(i)) return true;
  return false;
}

// Unlike OtherKick, which asks who could have kicked, this reads the unexplained deviation that
// update_seen recorded; a cycle without a record counts as no kick.
bool Ball::IsOtherKick(int t) const { return otherkick.ValueOr(t, 0.0f) > 0.01f; }

bool Ball::IsOtherKick() const {
  const int now = wm::situation.CurrentTime;
  return IsOtherKick(now) || IsOtherKick(now - 1);
}

void Ball::Setball_CPlayer(int n, const TVector<float>& controller_pos, int t) {
  // Stamped at t for every number: the offset below is that of t, and the kick test
  // reads both at the same cycle.
  controller.Store(t, n);
  controller_offset.Store(t, controller_pos - Pos(t));
}

bool Ball::catchable() const {
  return conf > 0.8f && distance < ServerParam::catch_area_l && wm::PitchInfo.our_penalty_area.IsWithin(pos) &&
         Skill::action.cancatch(wm::situation.CurrentTime);
}

// Measures the catch range from the given point instead of from the agent; the penalty area is
// still tested for the ball's present position.
bool Ball::catchable(const TVector<float>& point) const {
  return pos_valid() && (pos - point).mod() < ServerParam::catch_area_l &&
         wm::PitchInfo.our_penalty_area.IsWithin(pos) && Skill::action.cancatch(wm::situation.CurrentTime);
}

bool Ball::shootable() const { return InShootArea(pos) && kickable; }
bool Ball::shootable(const TVector<float>& point) const { return InShootArea(point); }

// Brings the last velocity estimate up to t including the agent's own kicks, then turns it round
// at a tenth of its size: 2.0 becomes -0.2. The velocity is inferred, so vel_time keeps the age of
// the last real one.
void Ball::Collisionvel(int t, float c) {
  const int from = vel_estimate_time;
  const TVector<float> v = Skill::action.SummarizeKickeffectVel(Vel(from), from, t, decay, max_speed);
  vel_ring.Store(t, v * -0.1f);
  vel_estimate_time = t;
  vel_conf = c;
}

// Solves for the velocity at a that explains the movement to b, after taking out position
// corrections and the agent's own kicks. The path of a free ball is w (1 + d + ... + d^(k-1)):
// with decay 0.9, a movement of 1.9 over two cycles gives w = 1.0. If a equals b the sum is zero
// and the difference is divided by 1 instead. The limited result is then carried on to b.
TVector<float> Ball::posbased_vel_estimate(int a, int b) const {
  const Actions& act = Skill::action;
  const TVector<float> D = Pos(b) - Pos(a) - wm::Self.SummarizePosGap(a, b) - act.SummarizeKickeffectPos(a, b, decay);
  const int k = b - a;
  const float denom = 1.0f - std::pow(decay, static_cast<float>(k));
  TVector<float> w = denom != 0.0f ? D * ((1.0f - decay) / denom) : D / static_cast<float>(k > 0 ? k : 1);
  const float m = w.mod();
  if (m > max_speed && m > 0.0f) w *= max_speed / m;
  return act.SummarizeKickeffectVel(w, a, b, decay, max_speed);
}

void Ball::ApplyPosbased_vel(int a, int b, float c) {
  vel_ring.Store(b, posbased_vel_estimate(a, b));
  vel_estimate_time = b;
  vel_conf = c;
  // A velocity taken from two positions carries the errors of both.
  velerr.Store(b, PosError(b) + PosError(a));
  velerr_time = b;
}

void Ball::update_seen(int t) {
  if (!seen) return;
  const MySelf& me = wm::Self;
  const float L = ClientParam::conf_decay * ClientParam::conf_decay * ClientParam::conf_max;
  // Looks back two cycles at most: with t 50 and the last sighting at 40, only 49 and 50 are
  // examined.
  for (int i = std::max(last_seen_time, t - 2) + 1; i <= t; ++i) {
    if (!IsPending(i)) continue;
    PolarSighting sg;
    if (!GetSighting(i, sg)) continue;
    // The prediction for cycle i and its errors are saved before the base class overwrites them
    // with the sighting, as are the times of the previous fix. All the checks below compare the
    // sighting with these.
    estimate(i);
    const TVector<float> e = Pos(i), p = me.Pos(i), f = Vel(i);
    const TVector<float> g = PosError(i), fe = VelError(i);
    const int t0 = pos_time, u = vel_time;
    const int diff = i - t0;
    MobileObject::update_seen(i);
    update_seengap(i);
    if (sg.dist > 30.0f) continue;
    // A ball seen beyond kicking range cannot have taken the agent's kick of that cycle, so the
    // kick is cleared before velocities are worked out from it.
    if (sg.dist > me.kickable_area + 0.04f) Skill::action.ResetKickEffect(i);
    if (diff <= 0) continue;
    const TVector<float> allowed = PosError(i) + g;
    float perr = 0.0f;
    const bool pos_contra = IsposError(allowed, (Pos(i) - p) - (e - p), perr);
    // With change data the velocity has been seen, so none needs to be derived from positions. A
    // change of more than 0.3 from the prediction counts as refreshed even within the error
    // bounds.
    if (changes.IsKnown(i)) {
      float verr = 0.0f;
      const TVector<float> dv = Vel(i) - f;
      const bool vel_contra = IsposError(VelError(i) + fe, dv, verr);
      if (pos_contra || vel_contra) {
        refreshed = true;
        otherkick.Store(i, perr + verr);
      } else {
        otherkick.Store(i, perr);
        if (dv.mod2() > 0.09f) refreshed = true;
      }
      continue;
    }
    // If the agent jumped between the two fixes, the difference of positions says nothing reliable
    // about the ball's movement.
    if (me.self_jump && me.jump_time >= t0 && me.jump_time <= i) continue;
    // The latest fix is a pass report, whose place is the centre of its code cell: a
    // sighting without velocity within the report's resolution shows where the ball is,
    // and the reported velocity stands. A velocity from the report's place to the
    // sighting would carry the cell's error (up to 0.68 m) divided by the few cycles
    // between them.
    if (WithinPassReport(i, t0, e)) {
      otherkick.Store(i, 0.0f);
      continue;
    }
    otherkick.Store(i, perr);
    if (me.SelfColl(i, i) && sg.dist <= me.player_size + ServerParam::ball_size + 0.5f) Collisionvel(i, L);
    CheckWithoutVel(i, t0, u, diff, pos_contra, allowed, e, f.mod());
  }
}

// Chooses a velocity after a sighting without change data. If the position contradicts the
// prediction, something acted on the ball, and the cause is sought in the order impossible
// movement, another player's kick, collision with the agent, plain displacement. Otherwise the
// predicted velocity is kept or refined from the two fixes. The confidence drops as the gap diff
// grows.
void Ball::CheckWithoutVel(int i, int t0, int u, int diff, bool pos_contra, const TVector<float>& allowed,
                           const TVector<float>& est_pos, float est_speed) {
  const MySelf& me = wm::Self;
  const float L = ClientParam::conf_decay * ClientParam::conf_decay * ClientParam::conf_max;
  const float G = me.player_size + ServerParam::ball_size + 0.05f;
  const bool consecutive = i == t0 + 1;
  const bool free = !me.SelfColl(t0 + 1, i);
  PolarSighting sg;
  GetSighting(i, sg);
  if (pos_contra) {
    refreshed = true;
    float m;
    if (pos_ring.IsKnown(t0)) {
      m = (Pos(i) - (pos_ring.At(t0) + me.SummarizePosGap(t0, i))).mod() - allowed.mod();
    } else {
      // The last fix has left the ring: the movement is judged from the estimate, less
      // what the estimated speed covers over the gap.
      m = (Pos(i) - est_pos).mod() - est_speed * diff - allowed.mod();
    }
    // The ball moved further than it can fly in the gap, so it was placed there and is taken to be
    // at rest. At a maximum speed of 2.5, three cycles allow 7.5 m.
    if (m > diff * max_speed) {
      vel_ring.Store(i, TVector<float>());
      vel_estimate_time = i;
      if (consecutive) vel_conf = ClientParam::conf_max;
      else if (diff == 2) vel_conf = L;
      return;
    }
    if (consecutive) {
      if (OtherKick(t0)) ApplyPosbased_vel(t0, i, L);
      else if (free) {
        if (u >= t0 - 1 && sg.dist < G) Collisionvel(i, L);
        else ApplyPosbased_vel(t0, i, L);
      }
    } else if (diff == 2) {
      const float c = ClientParam::conf_decay * L;
      // If the kick came one cycle after the last fix, the displacement is measured from that
      // cycle, since the movement before it belongs to the old velocity.
      if (OtherKick(t0)) ApplyPosbased_vel(t0, i, c);
      else if (OtherKick(t0 + 1)) ApplyPosbased_vel(t0 + 1, i, c);
      else if (free) {
        if (u < t0 - 1) {
          ApplyPosbased_vel(t0, i, c);
        } else if (sg.dist <= ServerParam::feel_distance) {
          const float W = (Pos(i) - me.Pos(i)).mod();
          const float Z = (Pos(i - 1) - me.Pos(i - 1)).mod();
          // The collision is assigned to whichever of the two cycles had the ball nearer to the
          // agent, provided it was within contact range then.
          if (W < Z && W < G) Collisionvel(i, c);
          else if (W > Z && Z < G) Collisionvel(i - 1, c);
          else {
            if (Skill::action.KickEffect(t0).mod() > 0.0f && (Pos(t0) - me.Pos(t0)).mod() > 1.0f)
              Skill::action.ResetKickEffect(t0 + 1);
            ApplyPosbased_vel(t0, i, c);
          }
        }
      }
    } else if (pos_ring.IsKnown(t0)) {
      const float c = diff > 5 ? ClientParam::conf_decay * ClientParam::min_valid_conf : ClientParam::conf_decay * L;
      ApplyPosbased_vel(t0, i, c);
    }
    return;
  }
  const TVector<float> ve = VelError(i);
  // Over a single cycle the predicted velocity is better than a difference of positions when its
  // error is below the sum of both position errors: 0.1 against 0.2 + 0.2 keeps the prediction at
  // full confidence.
  if (consecutive && !OtherKick(t0, i) && velerr.IsKnown(i) && ve.mod() < PosError(i).mod() + PosError(i - 1).mod()) {
    vel_conf = ClientParam::conf_max;
  } else if (!free && diff < 3) {
    return;
  } else if (pos_ring.IsKnown(t0)) {
    float c = L;
    if (diff <= 3 && vel_conf > min_valid_conf) c = ClientParam::conf_max;
    else if (diff > 5) c = L * L;
    ApplyPosbased_vel(t0, i, c);
  }
  // A near ball followed over consecutive cycles counts as having its velocity observed one cycle
  // ago. This also makes update_heard refuse heard velocities that are older than that.
  if (free && consecutive && sg.dist < 2.0f) vel_time = i - 1;
}

// Decides whether the heard position replaces the estimate. It is taken when the ball is unknown,
// lost or not valid. Otherwise a report at least as new as the last sighting competes with it,
// while coach and pass reports of that age are taken without further tests. An older report is
// taken only if it is a pass and the sighting had no change data.
bool Ball::Isupdate_heard() {
  if (!heard_pos_pending) return false;
  const int now = wm::situation.CurrentTime;
  const TVector<float> hp(heard_pos.data.x, heard_pos.data.y);
  const float noise = heard_pos.data.noise;
  if (known && (hp - pos).mod() > noise + active_radius + 2.7f)
    Log::rec.LogAction(15, "Hearbug %d known pos(%.1f, %.1f), delta%.1f while hearing pos(%.1f, %.1f), delta%.1f",
                       0, pos.x, pos.y, active_radius, hp.x, hp.y, noise);
  Log::rec.LogAction(15, "ball heard pos(%.1f, %.1f, delta%.1f), delay%d old_delta%.1f", hp.x, hp.y, noise,
                     now - heard_pos.time, active_radius);
  if (heard_pos.time == heard_pass_time) Log::rec.LogAction(15, "heard passing");
  bool take = true;
  if (pos_valid() && known && !lost) {
    const int f = last_seen_time, g = heard_pos.time;
    if (g >= f) {
      if (g == heard_pass_time && g == f) KeepSightOfPass(f, g);
      if (g != coach_heard_time && g != heard_pass_time) {
        const bool heard_vel_now = heard_vel_pending && heard_vel.time == g;
        const TVector<float> hv(heard_vel.data.x, heard_vel.data.y);
        bool decided = false;
        if (conf > 0.9f || distance < 2.0f) {
          // When the estimate is confident or the ball is near, a report without a velocity for
          // its cycle, or with one within 0.6 of the estimate, brings nothing new.
          if (!heard_vel_now || (hv - Vel(g)).mod2() < 0.36f) {
            take = false;
            decided = true;
          }
        }
        // A ball in the agent's last sight is taken from a teammate only when somebody
        // else kicked it then, and then only by how far its error has grown.
        const bool in_last_sight = last_seen_time == Perceptron::sensory.LastSightTime;
        if (!decided && in_last_sight && !OtherKick(f)) {
          take = false;
          decided = true;
        }
        if (!decided) {
          // The noise field of a heard velocity is its age in cycles: time 50 with age 2 means it
          // was observed at 48. If that is after the last sighting and the controller could reach
          // the ball at that sighting, a kick is likely and the report is taken.
          if (!in_last_sight && heard_vel_pending && heard_vel.time - static_cast<int>(heard_vel.data.noise) > f &&
              controller.IsKnown(f)) {
            if (ServerParam::kickable_area >
                controller_offset.At(f).mod() - 0.6f * ServerParam::dist_qstep * (Pos(f) - wm::Self.Pos(f)).mod()) {
              decided = true;
            }
            if (!refreshed) {
              estimate(heard_vel.time);
              refreshed = (hv - Vel(heard_vel.time)).mod() > 0.6f;
            }
          }
          if (!decided) {
            estimategap(g);
            // Failing other evidence, the report has to beat the agent's own error bound by 0.2 m.
            take = PosError(g).mod() > 0.2f + noise;
          }
        }
      }
    } else {
      take = g == heard_pass_time && !(changes.IsKnown(f));
      if (take) KeepSightOfPass(f, g);
    }
  }
  if (take) refreshed = true;
  return take;
}

bool Ball::WithinPassReport(int i, int t0, const TVector<float>& estimate) const {
  if (t0 != heard_pass_time || heard_pos.time != t0 || i <= t0) return false;
  // A reported velocity lies within half a code step of the said one: 0.05 in speed and
  // 3 degrees (0.052 rad) in direction.
  const float speed = Vel(t0).mod();
  // Two cycles after a pass at speed 2 the velocity steps add 2 * (0.05 + 0.104), about 0.31 m, to
  // the half diagonal of the cell.
  const float allowed = AudioDatamap::CellHalfDiagonal() + static_cast<float>(i - t0) * (0.05f + 0.052f * speed);
  return (Pos(i) - estimate).mod() <= allowed;
}

// Replaces the place in a pass report by one worked back from the sighting at f, so that stepping
// forward from g arrives where the ball was seen. It does so only with a reported velocity for g
// and a sighting more precise than the code cell. With decay 0.9 and f two cycles after g, the run
// is 1.9 times the velocity: seen at x 10 with velocity 1, the kick was at 8.1.
void Ball::KeepSightOfPass(int f, int g) {
  if (!heard_vel_pending || heard_vel.time != g || f < g) return;
  const float cell = AudioDatamap::CellHalfDiagonal();
  const float seen = PosError(f).mod();
  if (!(seen < cell)) return;
  const TVector<float> v(heard_vel.data.x, heard_vel.data.y);
  // From the kick to f the ball runs v (1 + d + ... + d^(f-g-1)).
  const int n = f - g;
  const float run = n > 0 ? (1.0f - std::pow(decay, static_cast<float>(n))) / (1.0f - decay) : 0.0f;
  const TVector<float> at_kick = Pos(f) - v * run;
  Log::rec.LogAction(15, "pass report at %d (%.2f, %.2f) kept to the sighting of %d: (%.2f, %.2f)", g,
                     heard_pos.data.x, heard_pos.data.y, f, at_kick.x, at_kick.y);
  heard_pos.data = NoiseVector(at_kick.x, at_kick.y, seen);
}

void Ball::update_heard(int t) {
  MobileObject::update_heard(t);
  if (!heard_pos_taken) return;
  const int h = heard_pos.time;
  for (auto& p : wm::MyTeam) p.Set_Iscontrolball_Fromheard(h);
  for (auto& p : wm::TheirTeam) p.Set_Iscontrolball_Fromheard(h);
  wm::UnknownMyPlayerList.Set_IsControlball_FromHeard(h);
  wm::UnknownTheirPlayerList.Set_IsControlball_FromHeard(h);
  wm::TeamlessPlayerList.Set_IsControlball_FromHeard(h);
  Log::rec.LogAction(15, "RealUpdate ball pos (%.1f,%.1f) at: %d", heard_pos.data.x, heard_pos.data.y, h);
  heard_taken = true;
  const int now = wm::situation.CurrentTime;
  // A heard velocity is used only along with an accepted position, and only if it is no older than
  // the agent's own. With now 50 and vel_time 47, an age of up to 3 passes; vel_time then becomes
  // the cycle of observation, and the confidence decays once for each cycle of age.
  if (heard_vel_pending && heard_vel.data.noise <= static_cast<float>(now - vel_time)) {
    const int c = heard_vel.time;
    vel_ring.Store(c, TVector<float>(heard_vel.data.x, heard_vel.data.y));
    vel_estimate_time = c;
    vel_seen = true;
    const int n = static_cast<int>(heard_vel.data.noise);
    vel_time = c - n;
    vel_conf = std::pow(conf_decay, static_cast<float>(n));
    Log::rec.LogAction(15, "RealUpdate ball vel (%.1f,%.1f) at: %d", heard_vel.data.x, heard_vel.data.y, c);
  }
}

void Ball::update_end() {
  MobileObject::update_end();
  const int now = wm::situation.CurrentTime;
  const int sight = Perceptron::sensory.LastSightTime;
  const bool in_sight = last_seen_time == sight;
  // Distance at the last sight plus the error then, so a ball counts as having been within feeling
  // range only if it surely was.
  const float at_sight = (Pos(sight) - wm::Self.Pos(sight)).mod() + PosError(sight).mod();
  // A ball that close both then and now would have been noticed, so its absence from the sight
  // means the estimate is wrong.
  if (!in_sight && distance < ServerParam::feel_distance && at_sight < ServerParam::feel_distance) lost = true;
  // Replaces the radius set by the base class with the ball's own error bound, which the kickable
  // test below relies on.
  active_radius = PosError(now).mod();
  // A ball missing from the last sight can still be kickable if its error is at most 2 m and it
  // may have been out of feeling range at that sight. The 0.05 keeps borderline distances out.
  kickable = distance <= wm::Self.kickable_area - 0.05f && pos_valid() && known &&
             (in_sight || (active_radius <= 2.0f && at_sight > ServerParam::feel_distance));
  dir_to_theirgoal = (wm::PitchInfo.theirgoal - pos).Angle();
  dir_to_ourgoal = (wm::PitchInfo.ourgoal - pos).Angle();
}

// Resolves an overlap of ball and agent at t by moving the ball out and reversing a tenth of its
// velocity. Nothing beyond the estimate happens without a valid velocity or an overlap.
void Ball::CollisionHandle(int t) {
  estimate(t);
  const MySelf& me = wm::Self;
  const float contact = ServerParam::ball_size + me.player_size;
  const TVector<float> rel = Pos(t) - me.Pos(t);
  if (vel_conf <= min_valid_conf || rel.mod() >= contact) return;
  const TVector<float> v = Vel(t);
  const float body = me.Bodyfacing(t - 1);
  // Back along the velocity until the ball touches the agent's body.
  TVector<float> dir = v.mod() > 0.0f ? v.Normalize() : Polar2Vector(1.0f, body);
  TVector<float> p = Pos(t);
  // Each step is a fiftieth of the contact distance, and 100 steps cover twice that distance,
  // enough to leave the body along a straight line; the count also bounds the loop.
  for (int k = 0; k < 100 && (p - me.Pos(t)).mod() < contact; ++k) p -= dir * (contact / 50.0f);
  pos_ring.Store(t, p);
  vel_ring.Store(t, v * -0.1f);
  // With decay below 1 this lies above the validity limit: 0.5 and 0.9 give about 0.62.
  vel_conf = min_valid_conf / (decay * decay);
}

void Ball::TimeShift() {
  MobileObject::TimeShift();
  controller_offset.TimeShift();
  controller.TimeShift();
  otherkick.TimeShift();
  poserr.TimeShift();
  velerr.TimeShift();
  poserr_time -= 1;
  velerr_time -= 1;
  // The report stamps are compared for equality with heard_pos.time, which the base class shifts,
  // so they have to move with it.
  heard_pass_time -= 1;
  coach_heard_time -= 1;
}
