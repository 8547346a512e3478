// The world model's record of a player.
#ifndef WORLDMODEL_PLAYER_H
#define WORLDMODEL_PLAYER_H

#include "runtime/geometry.h"
#include "runtime/utils.h"
#include "skills/intercept_util.h"
#include "worldmodel/objects.h"
#include "worldmodel/particlefilter.h"

// A heterogeneous player type, as the server's player_type message gives it.
class PlayerType {
 public:
  PlayerType();  // the default type

  // The default type: the server's parameters, extra stamina 50, effort maximum 1.
  void SetDefaultType();
  // Copies type n of wm::playertypes; a number outside the table changes nothing.
  void CopyType(int n);
  // From the fields read: the kickable area, and the speed limit cut to what dashes
  // at full power and maximum effort can reach.
  void SetDerivedValues();

  // The smaller of speed_max and the speed that dashes of the server's max_power reach
  // with this dash power rate, effort and decay (speed_max when the decay allows no
  // finite limit).
  static float EffectiveSpeedMax(float speed_max, float dash_power_rate, float effort,
                                 float decay);

  float type_id;
  float player_speed_max;  // effective: at most what full dashes can reach
  float stamina_inc_max;
  float player_decay;
  float inertia_moment;
  float dash_power_rate;
  float player_size;
  float kickable_margin;
  float kick_rand;
  float extra_stamina;
  float effort_max;
  float effort_min;
  float kickable_area;  // kickable_margin + player_size + ball_size
};

// The role a player plays in the formation, with its tendencies.
class Role {
 public:
  void SetRole(int role, const char* name);
  void SetOldRole(float attackness, float leftness, float aggressiveness, float creativeness);
  // Both play a role of the same name.
  bool IsRoleMatched(const Role& other) const;

  int role = -1;
  float attackness_ = -1.0f;
  float leftness_ = -1.0f;
  float aggressiveness_ = -1.0f;
  float creativeness_ = -1.0f;
  char rolename[256] = " ";
  int rolenamelen = 1;
};

// The values a full-state message reports for a player.
class FullStatePlayer {
 public:
  TimedDataArray<float, 5> fs_bodyfacing;
  TimedDataArray<float, 5> fs_neckangle;
  TimedDataArray<float, 5> fs_value1;
  TimedDataArray<float, 5> fs_value2;
  TimedDataArray<float, 5> fs_value3;
};

enum PlayerSide { PS_Mine = 0, PS_Theirs = 1, PS_Unknown = 2 };

// Which view width a question is about: the one the latest sense_body reported, or the
// one last sent with change_view.
enum VWTime { VWT_Current = 0, VWT_Requested = 1 };

struct VisualUnkPlayer;

class Player : public MobileObject, public Role, public PlayerType, public FullStatePlayer {
 public:
  // The common protocol for everybody but the agent itself (whose own model runs it),
  // then who controls the ball.
  void update(int t);
  void update_seen(int t) override;
  void update_heard(int t) override;
  bool Isupdate_heard() override;
  void update_end() override;
  virtual void ChangeType(int type);

  float Bodyfacing(int t) const { return bodyfacing_ring.ValueOr(t, bodyfacing); }
  float Headfacing(int t) const { return headfacing_ring.ValueOr(t, headfacing); }
  float Headangle(int t) const { return neckangle_ring.ValueOr(t, neckangle); }
  void set_fcinfo(float body, float head, int t);
  void set_arm_tackle(float pointdir, bool tackling, int t);
  void set_side(PlayerSide s) { side = s; }
  void set_side(bool mine) { side = mine ? PS_Mine : PS_Theirs; }
  void set_assign_no(int n) { unum = n; }
  void SetFullState(int t, const TVector<float>& p, const TVector<float>& v, float body, float neck,
                    float v1, float v2, float v3);
  bool IsMyPlayer() const { return side == PS_Mine; }
  // When the heard control cycle is t, the heard control flag becomes the mark.
  void Set_Iscontrolball_Fromheard(int t);
  bool IsStrained() const;
  bool IsExtremStrained() const;
  // Forgets the player as of t - 1.
  void Reset(int t);
  // Loses what is known of the player, its latest domain record (whatever cycle that
  // is) marked invalid, so that the domain cannot bring it back at the end of the cycle.
  void ForgetKnown();
  // Whether a sighting without number can be this player.
  bool IsSamePlayer(const VisualUnkPlayer& s);
  // Carries the domain forward to cycle t: grown by the maximum speed, shifted by the
  // agent's own movement, rebuilt from sightings and cut by the agent's view.
  void estimate_domain(int t);
  void TimeShift();

  // Numbers: 1-22 uniform numbers, 1-77 every number that can name a player.
  static bool IsUniformNo(int n) { return n >= 1 && n <= 22; }
  static bool IsValidNo(int n) { return n >= 1 && n <= 77; }
  static bool IsUnknownPlayer(int n) { return !IsUniformNo(n); }
  static bool IsMyPlayer(int n);
  static bool IsTheirPlayer(int n);

  // The face sighting: body and head directions relative to the agent's head.
  float seen_body = 0.0f;
  float seen_head = 0.0f;
  int face_time = -1000;
  TimedDataArray<float, 12> bodyfacing_ring;
  TimedDataArray<float, 12> headfacing_ring;
  TimedDataArray<float, 12> neckangle_ring;
  TimedDataArray<float, 12> pointdir_ring;
  TimedDataArray<bool, 12> tackling_ring;
  TimedDataArray<int, 12> tacklecount_ring;
  int last_tackle_time = -100;
  float effort = 1.0f;
  PlayerSide side = PS_Unknown;
  int unum = -1;
  bool is_goalie = false;
  float stamina = 0.0f;
  bool facing_guessed = false;
  float bodyfacing = 0.0f;
  float neckangle = 0.0f;
  float headfacing = 0.0f;
  bool is_control_ball = false;
  TVector<float> ball_offset;  // player minus ball
  float balldist = 0.0f;
  float balldir = 0.0f;        // from the player to the ball
  bool heard_control = false;
  int heard_control_time = -1000;
  bool tackling_now = false;
  int tackle_remaining = -1;
  int tackle_deviation = 0;
  int domain_time = -1000;
  int player_type = 0;
  InterceptionInfo IT_inf;  // the player's interception estimate of the cycle

 protected:
  // The domain at cycle L rebuilt from the sighting of L.
  void DomainFromSighting(int L);
  // The domain at cycle c cut by the agent's view at c.
  void CutDomainByView(int c);
  void FacingAtEnd(int now);
  void TacklesAtEnd(int now);
};

// The agent's model of itself.
class MySelf : public Player {
 public:
  MySelf();
  // The agent's own per-cycle update: sense_body, facing, velocity, localisation,
  // position.
  void update(int t);
  void update_end() override;
  void estimate_pos(int t) override;
  void ChangeType(int type) override;

  // The jump of the agent's own position estimate at cycle t, when there was one.
  bool PosCorrection(int t, TVector<float>& out) const { return poscorrection.Read(t, out); }
  // The displacement from a to b: the sum of velocity ÷ decay over a+1 .. b.
  TVector<float> SummarizeVelPos(int a, int b) const;
  // The sum of the position corrections stamped a+1 .. b.
  TVector<float> SummarizePosGap(int a, int b) const;
  // A collision is recorded at some cycle of [a, b].
  bool SelfColl(int a, int b) const;
  float attackness() const;
  float defendness() const;
  float Geteffort() const;
  // The full view angle of a width: 45, 90 or 180 degrees (0 for anything else), and
  // half of it.
  static float MyViewWidth(int width);
  static float MyViewAngle(int width);
  // The same for the width in force now (VWT_Current) or the one last requested.
  static float MyViewWidth(VWTime which);
  static float MyViewAngle(VWTime which);
  // The width in force at cycle t: the one sense_body reported for t, else the one in
  // force now.
  int ViewWidthAt(int t) const;
  bool Is_Rec_Sight_Info(int t) const;

  // Predictions from the current position and velocity.
  TVector<float> PredictPos(int n) const { return MobileObject::PredictPos(n); }
  TVector<float> PredictPos(float power, int n) const;
  TVector<float> PredictPos(float dir, float power, int n) const;
  TVector<float> PredictPosWithWait(float power, int n) const;
  TVector<float> PredictPosWithWait(float dir, float power, int n, int w) const;
  TVector<float> PredictPosWithTurnDash(float dir, float power) const;

  // The agent's own "(move x y)" that the server carries out (in a stopped clock, or the
  // goalkeeper's move with the ball in hand): from this cycle on the agent stands at
  // `point` with full confidence, facing as before. The localisation starts afresh
  // from the next sight, and the jump is no position correction for the other objects.
  void TakeMove(const TVector<float>& point);

  void TimeShift();

  TimedDataArray<float, 12> stamina_ring;
  TimedDataArray<float, 12> effort_ring;
  TimedDataArray<float, 12> sensespeed;     // metres per cycle
  TimedDataArray<float, 12> sensespeeddir;  // degrees relative to the head
  TimedDataArray<bool, 12> collision;
  bool self_jump = false;
  int jump_time = -1000;
  TimedDataArray<int, 3> attention_ring;
  TimedDataArray<float, 12> facing_bound;
  TimedDataArray<float, 12> facing_error;
  int facing_error_time = -1000;
  GlobalPosFilter posfilter{100};
  int LastUnkSightTime = -1;
  int ViewChangeTime = -1;
  TimedDataArray<TVector<float>, 12> poscorrection;
  TimedDataArray<int, 3> viewwidth_ring;
  TimedDataArray<int, 3> viewquality_ring;
  int attention = 0;
  int LastProcessedSight = -1;

 private:
  void update_from_senseinfo(int t);
  void estimate_headangle(int t);
  void estimate_stamina(int t);
  void estimate_effort(int t);
  void update_seen_facing(int t);
  void estimate_facing(int t);
  void update_vel(int t);
  void update_seen_pos(int t);
  // n cycles dashing along dir from position p and velocity v.
  TVector<float> DashSteps(TVector<float> p, TVector<float> v, float dir, float power, int n) const;
};

#endif
