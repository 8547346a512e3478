// The simulation server's parameters: compiled defaults, replaced by the server_param
// message at start-up, then completed by derived values and scaled by the server's
// slow-down factor.
#ifndef RUNTIME_SERVERPARAM_H
#define RUNTIME_SERVERPARAM_H

#include "runtime/paramreaderutil.h"

class ServerParam {
 public:
  ServerParam() = delete;

  // The server_param keys, in message order of the table; ended by an empty name.
  // "verbose" and "record_messages" occur twice (on/off, later flag); the first row is
  // the one used.
  static const option_t OptionList[145];

  // Members filled from server_param (the key is the member's name unless noted).
  static char host[20];
  static int port;
  static int coach_port;
  static int olcoach_port;
  static float goal_width;
  static float player_size;
  static float player_decay;
  static float player_rand;
  static float player_weight;
  static float player_speed_max;
  static float stamina_max;
  static float stamina_inc;
  static float recover_dec_thr;
  static float recover_min;
  static float recover_dec;
  static float effort_dec_thr;
  static float effort_min;
  static float effort_dec;
  static float effort_inc_thr;
  static float effort_inc;
  static float ball_size;
  static float ball_decay;
  static float ball_rand;
  static float ball_weight;
  static float ball_speed_max;
  static float baccel_max;
  static float dash_power_rate;
  static float kick_power_rate;
  static float kickable_margin;
  static float catch_prob;
  static float catch_area_l;
  static float catch_area_w;
  static float max_power;
  static float min_power;
  // What a dash straight backwards gives of the same forward dash. The server sends no
  // such value to a protocol 9 client but applies it: kept compiled in.
  static float back_dash_rate;
  static float max_moment;
  static float min_moment;
  static float max_neck_angle;
  static float min_neck_angle;
  static float max_neck_moment;
  static float min_neck_moment;
  static float visible_angle;
  static float audio_cut_dist;
  static float dist_qstep;
  static float land_qstep;
  static float ckmargin;
  static float wind_dir;
  static float wind_force;
  static float wind_rand;
  static bool wind_none;
  static bool wind_random;
  static int half_time;
  static int simulator_step;
  static int send_step;
  static int recv_step;
  static int say_msg_size;
  static int hear_max;
  static int hear_inc;
  static int hear_decay;
  static int catch_ban_cycle;
  static bool coach_mode;
  static bool coach_w_referee_mode;
  static int say_coach_cnt_max;
  static int say_coach_msg_size;
  static int send_vi_step;
  static int look_step;
  static bool use_offside;
  static bool forbid_kickoff_offside;
  static bool rec_log;
  static int rec_ver;
  static bool send_log;
  static bool verbose;
  static float offside_area;
  static float inertia_moment;
  static int sense_body_step;
  static float offside_kick_margin;
  static bool record_messages;
  static int clang_win_size;
  static int clang_define_win;
  static int clang_meta_win;
  static int clang_advice_win;
  static int clang_info_win;
  static int clang_mess_delay;
  static int clang_mess_per_cycle;
  static int player_types;
  static int subs_max;
  static float player_speed_max_delta_min;
  static float player_speed_max_delta_max;
  static float stamina_inc_max_delta_factor;
  static float player_decay_delta_min;
  static float player_decay_delta_max;
  static float inertia_moment_delta_factor;
  static float dash_power_rate_delta_min;
  static float dash_power_rate_delta_max;
  static float player_size_delta_factor;
  static float kickable_margin_delta_min;
  static float kickable_margin_delta_max;
  static float kick_rand_delta_factor;
  static float extra_stamina_delta_min;
  static float extra_stamina_delta_max;
  static float effort_max_delta_factor;
  static float effort_min_delta_factor;
  static int drop_ball_time;
  static int goalie_max_moves;
  static int start_goal_l;
  static int start_goal_r;
  static bool fullstate_l;
  static bool fullstate_r;
  static float slowness_on_top_for_left_team;
  static float slowness_on_top_for_right_team;
  static int portnum;
  static int coach_pnum;
  static int olcoach_pnum;
  static char replay[1024];
  static bool synch_mode;
  static int synch_offset;
  static int synch_micro_sleep;
  static bool send_comms;
  static bool text_logging;
  static bool game_logging;
  static int game_log_version;
  static char text_log_dir[1024];
  static char game_log_dir[1024];
  static char text_log_fixed_name[1024];
  static char game_log_fixed_name[1024];
  static bool text_log_fixed;
  static bool game_log_fixed;
  static bool text_log_dated;
  static bool game_log_dated;
  static char log_date_format[1024];
  static bool log_times;
  static int text_log_compression;
  static int game_log_compression;
  static int profile;
  static int point_to_ban;
  static int point_to_duration;
  static int slow_down_factor;
  static double TACKLE_BACK_DIST;
  static double TACKLE_DIST;
  static double TACKLE_EXPONENT;
  static double TACKLE_POWER_RATE;
  static int TACKLE_CYCLES;
  static double TACKLE_WIDTH;

  // Fixed geometry and constants of the server; no message changes them.
  static constexpr float pitch_length = 105.0f;
  static constexpr float pitch_width = 68.0f;
  static constexpr float pitch_margin = 5.0f;
  static constexpr float pitch_diameter = 125.1f;
  static constexpr float penalty_area_length = 16.5f;
  static constexpr float penalty_area_width = 40.32f;
  static constexpr float goal_area_length = 5.5f;
  static constexpr float goal_area_width = 18.32f;
  static constexpr float penalty_spot_dist = 11.0f;
  static constexpr float corner_arc_r = 1.0f;
  static constexpr float free_kick_buffer = 9.15f;
  static constexpr float feel_distance = 3.0f;
  static constexpr float unum_far_length = 20.0f;
  static constexpr float unum_too_far_length = 40.0f;
  static constexpr float team_far_length = 40.0f;
  static constexpr float team_too_far_length = 60.0f;
  static constexpr float ctl_radius = 2.0f;
  static constexpr float ctl_radius_width = 1.7f;
  static constexpr float dir_qstep = 0.1f;
  static constexpr float disch_qstep = 0.02f;
  static constexpr float kick_rand = 0.1f;
  static constexpr float kick_rand_factor_l = 1.0f;
  static constexpr float kick_rand_factor_r = 1.0f;
  static constexpr float prand_factor_l = 1.0f;
  static constexpr float prand_factor_r = 1.0f;
  static constexpr float effort_init = 1.0f;
  static constexpr float recover_init = 1.0f;
  static constexpr float paccel_max = 1.0f;
  static constexpr float version = 12.1f;
  static constexpr int sv_step = 100;
  static constexpr int half = 1;
  static constexpr float left_wing = -12.0f;
  static constexpr float right_wing = 12.0f;
  static constexpr float backfieldline = -15.0f;
  static constexpr float midfieldline = 25.0f;

  // Derived values.
  static constexpr float semi_pitch_length = 0.5f * pitch_length;
  static constexpr float semi_pitch_width = 0.5f * pitch_width;
  static float kickable_area;  // kickable_margin + ball_size + player_size

  // The fastest ball one kick sends from rest: the kick's largest push (maxpower ×
  // kick_power_rate, cut at the ball's largest acceleration baccel_max), within
  // ball_speed_max. On the current server ball_speed_max (3.0) lies above what one kick
  // gives (2.7). The server names the acceleration limit ball_accel_max, which the table
  // does not read; its value there is the compiled 2.7.
  static float OneKickSpeedMax() {
    const float push = max_power * kick_power_rate;
    const float top = push < baccel_max ? push : baccel_max;
    return top < ball_speed_max ? top : ball_speed_max;
  }
};

#endif
