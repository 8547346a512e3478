// The tracked objects: the sighting record every object keeps, fixed objects (landmarks
// and field lines) and the mobile objects (ball and players) with their per-cycle update
// protocol, confidences and queries.
#ifndef WORLDMODEL_OBJECTS_H
#define WORLDMODEL_OBJECTS_H

#include "runtime/geometry.h"
#include "runtime/utils.h"

enum ObjType { OBJ_Line = 0, OBJ_Ball = 1, OBJ_Marker = 2, OBJ_Player = 4 };

// A polar sighting relative to the agent's head.
struct PolarSighting {
  float dist = 0.0f;
  float dir = 0.0f;
};

// A change pair of a sighting: distance change and direction change (degrees).
struct ChangeInfo {
  float distchg = 0.0f;
  float dirchg = 0.0f;
};

// A vector with the half-range of its error, in metres.
struct NoiseVector {
  float x = 0.0f;
  float y = 0.0f;
  float noise = 0.0f;
  NoiseVector() = default;
  NoiseVector(float x_, float y_, float noise_) : x(x_), y(y_), noise(noise_) {}
};

// A value stamped with the cycle it describes.
template <class T>
struct TimedData {
  T data;
  int time = -1000;
  TimedData() = default;
  TimedData(const T& d, int t) : data(d), time(t) {}
};

// The sighting record of one object.
class ObjectUpdate {
 public:
  static const int MAX_PENDING = 3;

  // A sighting with distance: recorded and enrolled for the next update.
  void set_polar(float dir, float dist, int t);
  // A direction-only sighting: recorded with the latest distance, never enrolled, so it
  // never moves the object by itself.
  void set_polar(float dir, int t);
  void set_conf_param(float max, float decay, float min_valid);
  void SetObjType(ObjType type) { objtype = type; }
  ObjType GetObjType() const { return objtype; }

  int PendingCount() const { return num_seen_times; }
  int PendingTime(int i) const { return seen_times[i]; }
  int LatestSightTime() const { return latest_seen_time; }
  bool IsSeen() const { return seen; }
  bool GetSighting(int t, PolarSighting& out) const { return sightings.Read(t, out); }

  TimedDataArray<PolarSighting, 12> sightings;
  int seen_times[MAX_PENDING] = {0, 0, 0};
  int num_seen_times = 0;
  bool seen = false;
  int latest_seen_time = -1;
  int latest_dist_time = -1;
  ObjType objtype = OBJ_Marker;
  float max_conf = 1.0f;
  float min_valid_conf = 0.7f;
  float conf_decay = 0.95f;
  int update_time = -1;

 protected:
  void enroll(int t);
  void ShiftSightings();
};

class Object : public ObjectUpdate {
 public:
  virtual bool pos_valid() const { return conf >= min_valid_conf; }

  void set_pos(float x, float y, bool reverse);
  void set_global_angle(float angle, bool reverse);
  float global_angle() const { return globalangle; }
  void TimeShift();

  TVector<float> pos;
  TVector<float> rel_pos;
  float global_dir = 0.0f;  // direction from the agent
  float distance = 0.0f;    // distance from the agent
  float conf = 0.0f;

 protected:
  float globalangle = 0.0f;  // a line's own direction
};

// The position and velocity that full-state messages report.
class FullStateObject {
 public:
  TimedDataArray<TVector<float>, 5> fs_pos;
  TimedDataArray<TVector<float>, 5> fs_vel;
  bool has_fullstate = false;

  void SetFullStatePosVel(int t, const TVector<float>& p, const TVector<float>& v) {
    fs_pos.Store(t, p);
    fs_vel.Store(t, v);
    has_fullstate = true;
  }
};

class MobileUpdate : public FullStateObject {
 public:
  void set_chinfo(float distchg, float dirchg, int t) { changes.Store(t, ChangeInfo{distchg, dirchg}); }
  void set_speed_param(float speed_max, float decay_) {
    max_speed = speed_max;
    decay = decay_;
  }
  // Offer a heard position or velocity; the most precise report of a cycle is kept
  // (ties go to the later one).
  void Parse_HearPos(const TimedData<NoiseVector>& report);
  void Parse_HearVel(const TimedData<NoiseVector>& report);

  TimedDataArray<TVector<float>, 12> pos_ring;
  TimedDataArray<TVector<float>, 12> vel_ring;
  int last_seen_time = -1;
  bool lost = false;
  int pos_fix_time = -1;
  TimedDataArray<float, 3> radius_ring;
  int radius_time = -1;
  bool known = false;
  TimedDataArray<ChangeInfo, 12> changes;
  TimedDataArray<RingSector, 4> domain;
  bool seen_this_cycle = false;
  bool updated = false;
  bool vel_seen = false;
  bool heard_pos_pending = false;
  bool heard_vel_pending = false;
  bool heard_pos_taken = false;
  TimedData<NoiseVector> heard_pos;
  TimedData<NoiseVector> heard_vel;
  int vel_estimate_time = -1;
  float decay = 0.94f;
  float max_speed = 3.0f;

 protected:
  void ShiftMobile();
};

class MobileObject : public Object, public MobileUpdate {
 public:
  bool pos_valid() const override { return conf >= min_valid_conf; }
  virtual void Prior_update();
  virtual void update_seen(int t);
  virtual void update_heard(int t);
  virtual bool Isupdate_heard();
  virtual void update_end();
  virtual void estimate_pos(int i);
  virtual void estimate(int t);

  // The per-cycle protocol: sightings, heard reports, then estimation up to t.
  void update(int t);

  bool speed_valid() const { return vel_conf > min_valid_conf; }
  TVector<float> Pos(int t) const { return pos_ring.ValueOr(t, pos); }
  TVector<float> Vel(int t) const { return vel_ring.ValueOr(t, vel); }
  float ActiveRadius(int t) const { return radius_ring.ValueOr(t, 0.0f); }
  int PosDelay() const;
  int VelDelay() const;
  bool IsLastSeen() const;
  TVector<float> PredictPos(int n) const;
  void PredictPos(TVector<float>* points, int n) const;
  float MinDist(const TVector<float>& point) const;
  float Max_posx() const;
  float Min_posx() const;
  void forget() { lost = true; }
  bool inview(int t);
  // Loses what is known of the object: no confidence, not known (a player also loses
  // its latest domain record, Player::ForgetKnown).
  void ForgetKnown();
  void TimeShift();

  float active_radius = 0.0f;
  TVector<float> vel;
  float vel_dir = 0.0f;
  float speed = 0.0f;
  float vel_conf = 0.0f;
  int pos_time = -1;
  int vel_time = -1;
  TimedDataArray<float, 12> offsensitivity;
  TimedDataArray<float, 12> defsensitivity;
  // The offensive / defensive sensitivity of the object's position at cycle t (now
  // when no cycle is given), worked out once a cycle and kept in the two rings.
  float GetOffsensitivity(int t);
  float GetDefsensitivity(int t);
  float GetOffsensitivity();
  float GetDefsensitivity();

 protected:
  void estimate_vel(int i);
  float estimate_pos_delta(int t);
  // Set the update cycle's velocity from the change info of sighting s, if there is one.
  void velocity_from_change(int s, float d, float theta, float head);
};

// The ball: besides the common protocol it keeps per-axis error bounds of its position
// and velocity, detects sightings that contradict the estimate (a kick by somebody else,
// a collision with the agent), re-derives the velocity from two positions when the seen
// one is missing or untrustworthy, chooses which heard reports to take, and records who
// controls it.
class Ball : public MobileObject {
 public:
  void SetFullState(int t, const TVector<float>& p, const TVector<float>& v) { SetFullStatePosVel(t, p, v); }

  void Prior_update() override;
  void update_seen(int t) override;
  void update_heard(int t) override;
  bool Isupdate_heard() override;
  // A pass report gives the ball's place at the kick (cycle g) as the centre of its code
  // cell, up to half a cell off; a sighting of cycle f >= g surer than that keeps its
  // place: the report's place becomes where the sighting puts the ball at the kick along
  // the reported velocity, so the report adds its velocity only.
  void KeepSightOfPass(int f, int g);
  // Whether a sighting at i lies where a pass report of t0, the latest fix, can have put
  // the ball: within half a code cell plus the report's speed and direction steps over
  // the cycles since.
  bool WithinPassReport(int i, int t0, const TVector<float>& estimate) const;
  void update_end() override;
  void estimate(int t) override;

  // The controller ring holds t and the controller stood within its kickable area
  // (+ 0.05) of the ball.
  bool OtherKick(int t) const;
  bool OtherKick(int a, int b) const;
  // A sighting contradicted the estimate at t (at the current cycle or the one before).
  bool IsOtherKick(int t) const;
  bool IsOtherKick() const;
  void Setball_CPlayer(int n, const TVector<float>& controller_pos, int t);
  bool catchable() const;
  bool catchable(const TVector<float>& point) const;
  bool shootable() const;
  bool shootable(const TVector<float>& point) const;
  void Collisionvel(int t, float conf);
  void ApplyPosbased_vel(int a, int b, float conf);
  TVector<float> posbased_vel_estimate(int a, int b) const;
  void CollisionHandle(int t);
  // The error bounds of a sighting at t, and their growth up to t.
  void update_seengap(int t);
  void estimategap(int t);
  // Whether delta exceeds allowed on some axis; error gets the size of the excess.
  static bool IsposError(const TVector<float>& allowed, const TVector<float>& delta, float& error);

  TVector<float> PosError(int t) const { return poserr.ValueOr(t, TVector<float>()); }
  TVector<float> VelError(int t) const { return velerr.ValueOr(t, TVector<float>()); }
  void TimeShift();

  int poserr_time = -1;
  int velerr_time = -1;
  TimedDataArray<TVector<float>, 12> controller_offset;
  TimedDataArray<int, 12> controller;
  TimedDataArray<float, 12> otherkick;
  bool kickable = false;
  bool refreshed = false;
  float dir_to_theirgoal = 0.0f;
  float dir_to_ourgoal = 0.0f;
  int heard_pass_time = -1000;
  // The cycle whose ball report the own coach's announcement brought.
  int coach_heard_time = -1000;
  bool heard_taken = false;
  TimedDataArray<TVector<float>, 12> poserr;
  TimedDataArray<TVector<float>, 12> velerr;

 private:
  bool IsPending(int t) const;
  // The seen-velocity-free part of a merge at i (position contradictions and
  // velocity from positions).
  void CheckWithoutVel(int i, int t0, int u, int diff, bool pos_contra, const TVector<float>& allowed,
                       const TVector<float>& est_pos, float est_speed);
};

#endif
