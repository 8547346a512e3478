#include "worldmodel/objects.h"

#include <algorithm>
#include <cmath>

#include "perception/perceptron.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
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

void ObjectUpdate::set_polar(float dir, int t) {
  PolarSighting latest;
  const float dist = sightings.Read(latest_seen_time, latest) ? latest.dist : 0.0f;
  sightings.Store(t, PolarSighting{dist, dir});
  seen = true;
  if (t > latest_seen_time) latest_seen_time = t;
}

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

void Object::set_global_angle(float angle, bool reverse) {
  globalangle = reverse ? NormalizeAngle(angle + 180.0f, -180.0f) : angle;
}

void Object::TimeShift() {
  if (!wm::situation.ClockStopped) return;
  ShiftSightings();
}

// ---------------------------------------------------------------------------------------
// MobileUpdate
// ---------------------------------------------------------------------------------------

void MobileUpdate::Parse_HearPos(const TimedData<NoiseVector>& report) {
  if (!heard_pos_pending || heard_pos.time != report.time || heard_pos.data.noise >= report.data.noise)
    heard_pos = report;
  heard_pos_pending = true;
}

void MobileUpdate::Parse_HearVel(const TimedData<NoiseVector>& report) {
  if (!heard_vel_pending || heard_vel.time != report.time || heard_vel.data.noise >= report.data.noise)
    heard_vel = report;
  heard_vel_pending = true;
}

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

void MobileObject::update(int t) {
  update_seen(t);
  update_heard(t);
  estimate(t);
  const int last_sight = Perceptron::sensory.LastSightTime;
  pos = Pos(last_sight);
  rel_pos = pos - wm::Self.Pos(last_sight);
  distance = rel_pos.mod();
}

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
    if (s > t) {
      remaining[kept++] = s;
      continue;
    }
    PolarSighting sg;
    if (!sightings.Read(s, sg)) continue;
    const TVector<float> P = wm::Self.Pos(s);
    const float H = wm::Self.Headfacing(s);
    estimate(s - 1);
    pos_ring.Store(s, P + polar(sg.dist, sg.dir + H));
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
  conf = std::pow(conf_decay, std::max(0.0f, noise - ServerParam::dist_qstep * d));
}

void MobileObject::estimate_vel(int i) {
  TVector<float> v = vel_ring.ValueOr(i - 1, TVector<float>(0, 0));
  // The ball adds the velocity change of the agent's own kick of cycle i - 1 in its own
  // estimation (the ball model); the common rule has no kick.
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
  pos_ring.Store(i, prev + v / decay + correction);
  update_time = i;
  conf *= conf_decay;
  if (corrected) pos_fix_time = i;
}

void MobileObject::estimate(int t) {
  if (vel_estimate_time < update_time - 5) {
    vel_ring.Store(update_time, TVector<float>(0, 0));
    vel_conf = 0.0f;
    vel_estimate_time = update_time;
  }
  // The rings hold 12 cycles: work that reaches further back than that cannot be read
  // again, so a long gap is bridged from the last 12 cycles only (an object placed
  // after thousands of cycles would otherwise be stepped through every one of them).
  const int horizon = 12;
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
  if (pos_fix_time > 0 && pos_fix_time < last_sight && pos_ring.IsKnown(pos_fix_time) &&
      update_time - pos_fix_time <= horizon) {
    const float saved = conf;
    const int end = update_time;
    for (int i = pos_fix_time + 1; i <= end; ++i) estimate_pos(i);
    update_time = end;
    conf = saved;
  }
  for (int i = update_time + 1; i <= t; ++i) {
    estimate_vel(i);
    estimate_pos(i);
  }
}

float MobileObject::estimate_pos_delta(int t) {
  if (!known) return 0.0f;
  float r = radius_ring.ValueOr(radius_time, 0.0f);
  if (radius_time < t - 3) radius_time = t - 3;  // the ring holds 3 cycles
  while (radius_time < t) {
    r += max_speed;
    ++radius_time;
    radius_ring.Store(radius_time, r);
  }
  return r;
}

int MobileObject::PosDelay() const { return wm::situation.CurrentTime - pos_time; }
int MobileObject::VelDelay() const { return wm::situation.CurrentTime - vel_time; }

bool MobileObject::IsLastSeen() const { return last_seen_time == wm::Self.last_seen_time; }

TVector<float> MobileObject::PredictPos(int n) const {
  TVector<float> p = pos, v = vel;
  for (int i = 0; i < n; ++i) {
    p = p + v;
    v = v * decay;
  }
  return p;
}

void MobileObject::PredictPos(TVector<float>* points, int n) const {
  TVector<float> p = pos, v = vel;
  for (int i = 0; i < n; ++i) {
    p = p + v;
    v = v * decay;
    points[i] = p;
  }
}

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

bool MobileObject::inview(int t) {
  if (!known) return false;
  if (update_time < t) estimate(t);
  const TVector<float> rel = Pos(t) - wm::Self.Pos(t);
  const float h = -wm::Self.Headfacing(t) * DEG2RAD;
  const float x = rel.x * std::cos(h) - rel.y * std::sin(h);
  const float y = rel.x * std::sin(h) + rel.y * std::cos(h);
  if (std::sqrt(x * x + y * y) < ServerParam::feel_distance / 2.0f) return true;
  const float A = MySelf::MyViewAngle(Perceptron::sensory.ViewWidth);
  const float s = std::sin(A * DEG2RAD);
  if (s <= 0.0f) return false;
  const float back = 1.0f / s;
  return std::fabs(std::atan2(y, x + back) * RAD2DEG) <= A;
}

void MobileObject::update_end() {
  if (updated) lost = false;
  const int last_sight = Perceptron::sensory.LastSightTime;
  if (Perceptron::sensory.NewSight && last_seen_time != last_sight && inview(last_sight) &&
      distance < ServerParam::team_far_length)
    lost = true;
  const int now = wm::situation.CurrentTime;
  pos = Pos(now);
  rel_pos = pos - wm::Self.pos;
  global_dir = rel_pos.Angle();
  distance = rel_pos.mod();
  if (objtype == OBJ_Player && domain.IsKnown(now)) {
    const RingSector& d = domain.At(now);
    if (d.valid && d.count > 0 && !d.IsWithin(global_dir, distance) &&
        distance < 0.9f * ServerParam::team_far_length) {
      distance = std::min(std::max(distance, d.r - d.dr), d.r + d.dr);
      if (!d.IsWithin(global_dir)) {
        // Clamp the direction to the nearer edge of the nearest sector.
        float best = global_dir, best_gap = 1000.0f;
        for (int i = 0; i < d.count; ++i) {
          const float diff = NormalizeAngle(global_dir - d.sectors[i].dir, -180.0f);
          const float edge = d.sectors[i].dir + (diff > 0 ? d.sectors[i].half : -d.sectors[i].half);
          const float gap = std::fabs(diff) - d.sectors[i].half;
          if (gap < best_gap) {
            best_gap = gap;
            best = NormalizeAngle(edge, -180.0f);
          }
        }
        global_dir = best;
      }
      rel_pos = polar(distance, global_dir);
      pos = wm::Self.pos + rel_pos;
    }
  }
  vel = Vel(now);
  speed = vel.mod();
  vel_dir = vel.Angle();
  active_radius = radius_ring.ValueOr(now, 0.0f);
  seen = false;
  num_seen_times = 0;
  heard_pos_taken = false;
  heard_pos_pending = false;
  heard_vel_pending = false;
}

void MobileObject::ForgetKnown() {
  conf = 0.0f;
  known = false;
  const int now = wm::situation.CurrentTime;
  if (domain.IsKnown(now)) domain.At(now).valid = false;
}

void MobileObject::TimeShift() {
  ShiftSightings();
  ShiftMobile();
  offsensitivity.TimeShift();
  defsensitivity.TimeShift();
  pos_time -= 1;
  vel_time -= 1;
}
