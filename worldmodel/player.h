// The world model's record of a player.
#ifndef WORLDMODEL_PLAYER_H
#define WORLDMODEL_PLAYER_H

#include "runtime/geometry.h"
#include "runtime/utils.h"
#include "worldmodel/objects.h"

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

class Player : public MobileObject, public Role, public PlayerType, public FullStatePlayer {
 public:
  // The common protocol for everybody but the agent itself (whose own model runs it).
  void update(int t);
  virtual void ChangeType(int type);

  float Bodyfacing(int t) const { return bodyfacing_ring.ValueOr(t, bodyfacing); }
  float Headfacing(int t) const { return headfacing_ring.ValueOr(t, headfacing); }
  float Headangle(int t) const { return neckangle_ring.ValueOr(t, neckangle); }
  void set_fcinfo(float body, float head, int t);
  void set_arm_tackle(float pointdir, bool tackling, int t);
  void set_side(PlayerSide s) { side = s; }
  void set_assign_no(int n) { unum = n; }
  void SetFullState(int t, const TVector<float>& p, const TVector<float>& v, float body, float neck,
                    float v1, float v2, float v3);
  bool IsMyPlayer() const { return side == PS_Mine; }
  static bool IsValidNo(int n) { return n >= 1 && n <= 22; }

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
  int player_type = 0;
};

// The agent's model of itself.
class MySelf : public Player {
 public:
  MySelf();
  // The agent's own per-cycle update (sense_body merge and localisation) belongs to
  // the self model; here it only keeps the cycle.
  void update(int t);
  // The jump of the agent's own position estimate at cycle t, when there was one.
  bool PosCorrection(int t, TVector<float>& out) const { return poscorrection.Read(t, out); }
  // Half the view angle of a width: 22.5, 45 or 90 degrees (0 for anything else).
  static float MyViewAngle(int width);
  void ChangeType(int type) override;

  TimedDataArray<TVector<float>, 12> poscorrection;
  int ViewChangeTime = -1;
  int LastProcessedSight = -1;
};

#endif
