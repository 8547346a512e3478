// The world model's record of a player.
#ifndef WORLDMODEL_PLAYER_H
#define WORLDMODEL_PLAYER_H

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

#endif
