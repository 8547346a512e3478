// Parameters of the modelled server: the three parameter messages a 9.2 client receives
// (server_param, player_param, the player_type list), held as ordered name/value tables
// so that they can be sent verbatim, plus the numbers the model computes with.
#ifndef SERVERMODEL_PARAMS_H
#define SERVERMODEL_PARAMS_H

#include <string>
#include <utility>
#include <vector>

namespace servermodel {

constexpr int kPlayerTypes = 18;

// The recorded sessions' messages (tests/fixtures/server-transcripts), verbatim.
extern const char* const kDefaultServerParam;
extern const char* const kDefaultPlayerParam;
extern const char* const kDefaultPlayerTypes[kPlayerTypes];

// "(head (name value)(name value)...)": the names in order, the values as text.
class ParamTable {
public:
  // Reads a parameter message; malformed groups are skipped.
  static ParamTable parse(const std::string& message);

  const std::string& head() const { return head_; }
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  const std::string* find(const std::string& name) const;
  double number(const std::string& name, double fallback = 0.0) const;
  bool set(const std::string& name, const std::string& value);  // false: no such name
  void add(const std::string& name, const std::string& value);
  std::string message() const;  // the message text again

private:
  std::string head_;
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct PlayerType {
  int id = 0;
  double player_speed_max = 1.05;
  double stamina_inc_max = 45;
  double player_decay = 0.4;
  double inertia_moment = 5;
  double dash_power_rate = 0.006;
  double player_size = 0.3;
  double kickable_margin = 0.7;
  double kick_rand = 0.1;
  double extra_stamina = 50;
  double effort_max = 1;
  double effort_min = 0.6;
};

// The numbers the model uses. Names follow the server's parameter names.
struct ServerParams {
  double simulator_step, sense_body_step, send_step, half_time;
  double nr_normal_halfs, kick_off_wait, connect_wait, game_over_wait, drop_ball_time;
  double ball_accel_max, ball_decay, ball_rand, ball_size, ball_speed_max;
  double player_accel_max, player_rand, kick_rand;
  double stamina_max, stamina_inc_max, recover_dec_thr, recover_dec, recover_min;
  double effort_dec_thr, effort_dec, effort_inc_thr, effort_inc, effort_init, recover_init;
  double maxpower, minpower, maxmoment, minmoment, maxneckmoment, minneckmoment;
  double maxneckang, minneckang, kick_power_rate, kickable_margin;
  double visible_angle, visible_distance, quantize_step, quantize_step_l;
  double audio_cut_dist, hear_max, hear_inc, hear_decay, say_msg_size;
  double goal_width, ckick_margin, offside_kick_margin;
  double catchable_area_l, catchable_area_w, catch_probability, catch_ban_cycle, goalie_max_moves;
  double tackle_dist, tackle_back_dist, tackle_width, tackle_exponent, tackle_cycles,
    tackle_power_rate;
  double point_to_ban, point_to_duration;
  // Not sent to a 9.2 client, but applied by the server all the same.
  double min_dash_power, max_dash_power, side_dash_rate, back_dash_rate, dash_angle_step,
    min_dash_angle, max_dash_angle, stamina_capacity, max_tackle_power, max_back_tackle_power,
    tackle_rand_factor;
};

// Everything together, with the defaults of the recorded sessions.
struct Parameters {
  ParamTable server;   // sent as server_param
  ParamTable player;   // sent as player_param
  ParamTable hidden;   // applied but never sent to a 9.2 client
  std::vector<ParamTable> type_tables;  // sent as player_type, id 0..17
  std::vector<PlayerType> types;
  ServerParams sp{};

  static Parameters defaults();
  // Sets a server_param (or hidden) value by name and recomputes sp; false: unknown name.
  bool set(const std::string& name, const std::string& value);
  void refresh();
};

}  // namespace servermodel

#endif
