// The parameter messages a 9.2 client receives from the server with its defaults
// (half_time 20 and kick_off_wait 20 as in the recorded sessions), copied verbatim.
#include "servermodel/params.h"

namespace servermodel {

// Keeps a complete set of the server's parameter messages as constant text: one message of server
// settings, one of the ranges for varying players, and one message for each player type. The three
// belong together, since the type values follow from the server settings and the ranges, so a
// change in one calls for a matching change in the others. Adjacent string pieces join with
// nothing between them, so each break here falls after a value and the next piece opens with the
// ")" that closes it. Dropping that ")" would leave the whole message unbalanced. Quotes inside a
// value are escaped to stay part of the text.
const char* const kDefaultServerParam =
    "(server_param (audio_cut_dist 50)(auto_mode 1)(back_passes 1)(ball_accel_max 2.7"
    ")(ball_decay 0.94)(ball_rand 0.05)(ball_size 0.085)(ball_speed_max 3)(ball_weight 0.2"
    ")(catch_ban_cycle 5)(catch_probability 1)(catchable_area_l 1.2)(catchable_area_w 1"
    ")(ckick_margin 1)(clang_advice_win 1)(clang_define_win 1)(clang_del_win 1"
    ")(clang_info_win 1)(clang_mess_delay 50)(clang_mess_per_cycle 1)(clang_meta_win 1"
    ")(clang_rule_win 1)(clang_win_size 300)(coach 0)(coach_port 6001)(coach_w_referee 0"
    ")(connect_wait 300)(control_radius 2)(dash_power_rate 0.006)(drop_ball_time 100"
    ")(effort_dec 0.005)(effort_dec_thr 0.3)(effort_inc 0.01)(effort_inc_thr 0.6"
    ")(effort_init 1)(effort_min 0.6)(forbid_kick_off_offside 1)(free_kick_faults 1"
    ")(freeform_send_period 20)(freeform_wait_period 600)(fullstate_l 0)(fullstate_r 0"
    ")(game_log_compression 0)(game_log_dated 1)(game_log_dir \"logs\")(game_log_fixed 1"
    ")(game_log_fixed_name \"match\")(game_log_version 6)(game_logging 1)(game_over_wait 100"
    ")(goal_width 14.02)(goalie_max_moves 2)(half_time 20)(hear_decay 1)(hear_inc 1"
    ")(hear_max 1)(inertia_moment 5)(keepaway 0)(keepaway_length 20)(keepaway_log_dated 1"
    ")(keepaway_log_dir \"./\")(keepaway_log_fixed 0)(keepaway_log_fixed_name \"rcssserver\""
    ")(keepaway_logging 1)(keepaway_start -1)(keepaway_width 20)(kick_off_wait 20"
    ")(kick_power_rate 0.027)(kick_rand 0.1)(kick_rand_factor_l 1)(kick_rand_factor_r 1"
    ")(kickable_margin 0.7)(landmark_file \"~/.rcssserver-landmark.xml\""
    ")(log_date_format \"%Y%m%d%H%M%S-\")(log_times 0)(max_goal_kicks 3)(maxmoment 180"
    ")(maxneckang 90)(maxneckmoment 180)(maxpower 100)(minmoment -180)(minneckang -90"
    ")(minneckmoment -180)(minpower -100)(nr_extra_halfs 0)(nr_normal_halfs 2"
    ")(offside_active_area_size 2.5)(offside_kick_margin 9.15)(olcoach_port 6002"
    ")(old_coach_hear 0)(pen_allow_mult_kicks 1)(pen_before_setup_wait 10"
    ")(pen_coach_moves_players 1)(pen_dist_x 42.5)(pen_max_extra_kicks 5"
    ")(pen_max_goalie_dist_x 14)(pen_nr_kicks 5)(pen_random_winner 0)(pen_ready_wait 10"
    ")(pen_setup_wait 70)(pen_taken_wait 150)(penalty_shoot_outs 0)(player_accel_max 1"
    ")(player_decay 0.4)(player_rand 0.1)(player_size 0.3)(player_speed_max 1.05"
    ")(player_weight 60)(point_to_ban 5)(point_to_duration 20)(port 6000)(prand_factor_l 1"
    ")(prand_factor_r 1)(profile 0)(proper_goal_kicks 0)(quantize_step 0.1"
    ")(quantize_step_l 0.01)(record_messages 0)(recover_dec 0.002)(recover_dec_thr 0.3"
    ")(recover_init 1)(recover_min 0.5)(recv_step 10)(say_coach_cnt_max 128"
    ")(say_coach_msg_size 128)(say_msg_size 10)(send_comms 0)(send_step 150)(send_vi_step 100"
    ")(sense_body_step 100)(simulator_step 100)(slow_down_factor 1"
    ")(slowness_on_top_for_left_team 1)(slowness_on_top_for_right_team 1)(stamina_inc_max 45"
    ")(stamina_max 8000)(start_goal_l 0)(start_goal_r 0)(stopped_ball_vel 0.01"
    ")(synch_micro_sleep 1)(synch_mode 0)(synch_offset 60)(tackle_back_dist 0"
    ")(tackle_cycles 10)(tackle_dist 2)(tackle_exponent 6)(tackle_power_rate 0.027"
    ")(tackle_width 1.25)(team_actuator_noise 0)(team_l_start \"\")(team_r_start \"\""
    ")(text_log_compression 0)(text_log_dated 1)(text_log_dir \"logs\")(text_log_fixed 1"
    ")(text_log_fixed_name \"match\")(text_logging 1)(use_offside 1)(verbose 0"
    ")(visible_angle 90)(visible_distance 3)(wind_ang 0)(wind_dir 0)(wind_force 0"
    ")(wind_none 0)(wind_rand 0)(wind_random 0))";

// The delta entries bound how far a type may stray from the server's values, and the factor
// entries tie a second value to the same stray, so that a gain is paid for elsewhere. With
// player_decay 0.4 and deltas of -0.1 to 0.1, a type's decay lies between 0.3 and 0.5; with
// dash_power_rate 0.006 and the "new" deltas, its rate lies between 0.0048 and 0.0068. The older
// dash_power_rate and player_speed_max deltas are 0, which is why the types below share one
// player_speed_max. player_types 18 must agree with the number of type messages, ids 0 to 17.
const char* const kDefaultPlayerParam =
    "(player_param (dash_power_rate_delta_max 0)(dash_power_rate_delta_min 0"
    ")(effort_max_delta_factor -0.004)(effort_min_delta_factor -0.004"
    ")(extra_stamina_delta_max 50)(extra_stamina_delta_min 0)(inertia_moment_delta_factor 25"
    ")(kick_rand_delta_factor 1)(kickable_margin_delta_max 0.1"
    ")(kickable_margin_delta_min -0.1)(new_dash_power_rate_delta_max 0.0008"
    ")(new_dash_power_rate_delta_min -0.0012)(new_stamina_inc_max_delta_factor -6000"
    ")(player_decay_delta_max 0.1)(player_decay_delta_min -0.1)(player_size_delta_factor -100"
    ")(player_speed_max_delta_max 0)(player_speed_max_delta_min 0)(player_types 18)(pt_max 1"
    ")(random_seed 1797645852)(stamina_inc_max_delta_factor 0)(subs_max 3))";

const char* const kDefaultPlayerTypes[kPlayerTypes] = {
    "(player_type (id 0)(player_speed_max 1.05)(stamina_inc_max 45)(player_decay 0.4"
    ")(inertia_moment 5)(dash_power_rate 0.006)(player_size 0.3)(kickable_margin 0.7"
    ")(kick_rand 0.1)(extra_stamina 50)(effort_max 1)(effort_min 0.6))",
    "(player_type (id 1)(player_speed_max 1.05)(stamina_inc_max 42.1979"
    ")(player_decay 0.385333)(inertia_moment 4.63333)(dash_power_rate 0.00646702"
    ")(player_size 0.3)(kickable_margin 0.699956)(kick_rand 0.0999556)(extra_stamina 61.4646"
    ")(effort_max 0.954141)(effort_min 0.554141))",
    "(player_type (id 2)(player_speed_max 1.05)(stamina_inc_max 51.9736"
    ")(player_decay 0.473764)(inertia_moment 6.84409)(dash_power_rate 0.00483773"
    ")(player_size 0.3)(kickable_margin 0.612604)(kick_rand 0.0126036)(extra_stamina 73.9538"
    ")(effort_max 0.904185)(effort_min 0.504185))",
    "(player_type (id 3)(player_speed_max 1.05)(stamina_inc_max 41.2128"
    ")(player_decay 0.397764)(inertia_moment 4.94409)(dash_power_rate 0.0066312"
    ")(player_size 0.3)(kickable_margin 0.708663)(kick_rand 0.108663)(extra_stamina 90.0492"
    ")(effort_max 0.839803)(effort_min 0.439803))",
    "(player_type (id 4)(player_speed_max 1.05)(stamina_inc_max 43.2154"
    ")(player_decay 0.301563)(inertia_moment 2.53907)(dash_power_rate 0.00629744"
    ")(player_size 0.3)(kickable_margin 0.728509)(kick_rand 0.128509)(extra_stamina 60.3519"
    ")(effort_max 0.958593)(effort_min 0.558593))",
    "(player_type (id 5)(player_speed_max 1.05)(stamina_inc_max 44.9603"
    ")(player_decay 0.448835)(inertia_moment 6.22086)(dash_power_rate 0.00600662"
    ")(player_size 0.3)(kickable_margin 0.678643)(kick_rand 0.0786432)(extra_stamina 80.883"
    ")(effort_max 0.876468)(effort_min 0.476468))",
    "(player_type (id 6)(player_speed_max 1.05)(stamina_inc_max 45.5816"
    ")(player_decay 0.303807)(inertia_moment 2.59518)(dash_power_rate 0.00590306"
    ")(player_size 0.3)(kickable_margin 0.65166)(kick_rand 0.0516601)(extra_stamina 77.1437"
    ")(effort_max 0.891425)(effort_min 0.491425))",
    "(player_type (id 7)(player_speed_max 1.05)(stamina_inc_max 40.7661"
    ")(player_decay 0.352799)(inertia_moment 3.81998)(dash_power_rate 0.00670564"
    ")(player_size 0.3)(kickable_margin 0.749963)(kick_rand 0.149963)(extra_stamina 98.4148"
    ")(effort_max 0.806341)(effort_min 0.406341))",
    "(player_type (id 8)(player_speed_max 1.05)(stamina_inc_max 46.7166"
    ")(player_decay 0.395048)(inertia_moment 4.87621)(dash_power_rate 0.00571391"
    ")(player_size 0.3)(kickable_margin 0.632746)(kick_rand 0.0327461)(extra_stamina 53.6499"
    ")(effort_max 0.9854)(effort_min 0.5854))",
    "(player_type (id 9)(player_speed_max 1.05)(stamina_inc_max 48.8906"
    ")(player_decay 0.360654)(inertia_moment 4.01635)(dash_power_rate 0.00535157"
    ")(player_size 0.3)(kickable_margin 0.770647)(kick_rand 0.170647)(extra_stamina 70.9921"
    ")(effort_max 0.916031)(effort_min 0.516031))",
    "(player_type (id 10)(player_speed_max 1.05)(stamina_inc_max 48.3618"
    ")(player_decay 0.48389)(inertia_moment 7.09724)(dash_power_rate 0.00543971"
    ")(player_size 0.3)(kickable_margin 0.702997)(kick_rand 0.102997)(extra_stamina 75.4648"
    ")(effort_max 0.898141)(effort_min 0.498141))",
    "(player_type (id 11)(player_speed_max 1.05)(stamina_inc_max 46.62)(player_decay 0.447175"
    ")(inertia_moment 6.17938)(dash_power_rate 0.00573)(player_size 0.3"
    ")(kickable_margin 0.651708)(kick_rand 0.0517083)(extra_stamina 64.4576"
    ")(effort_max 0.942169)(effort_min 0.542169))",
    "(player_type (id 12)(player_speed_max 1.05)(stamina_inc_max 45.1733"
    ")(player_decay 0.363704)(inertia_moment 4.09259)(dash_power_rate 0.00597112"
    ")(player_size 0.3)(kickable_margin 0.788112)(kick_rand 0.188112)(extra_stamina 86.1243"
    ")(effort_max 0.855503)(effort_min 0.455503))",
    "(player_type (id 13)(player_speed_max 1.05)(stamina_inc_max 45.4954"
    ")(player_decay 0.44308)(inertia_moment 6.077)(dash_power_rate 0.00591744"
    ")(player_size 0.3)(kickable_margin 0.671852)(kick_rand 0.0718521)(extra_stamina 72.7324"
    ")(effort_max 0.90907)(effort_min 0.50907))",
    "(player_type (id 14)(player_speed_max 1.05)(stamina_inc_max 47.9216"
    ")(player_decay 0.498651)(inertia_moment 7.46626)(dash_power_rate 0.00551307"
    ")(player_size 0.3)(kickable_margin 0.663222)(kick_rand 0.0632223)(extra_stamina 62.7923"
    ")(effort_max 0.948831)(effort_min 0.548831))",
    "(player_type (id 15)(player_speed_max 1.05)(stamina_inc_max 43.9577"
    ")(player_decay 0.31839)(inertia_moment 2.95975)(dash_power_rate 0.00617372"
    ")(player_size 0.3)(kickable_margin 0.766463)(kick_rand 0.166463)(extra_stamina 57.4085"
    ")(effort_max 0.970366)(effort_min 0.570366))",
    "(player_type (id 16)(player_speed_max 1.05)(stamina_inc_max 46.4284"
    ")(player_decay 0.312272)(inertia_moment 2.80681)(dash_power_rate 0.00576194"
    ")(player_size 0.3)(kickable_margin 0.748477)(kick_rand 0.148477)(extra_stamina 52.3477"
    ")(effort_max 0.990609)(effort_min 0.590609))",
    "(player_type (id 17)(player_speed_max 1.05)(stamina_inc_max 41.1581"
    ")(player_decay 0.328989)(inertia_moment 3.22472)(dash_power_rate 0.00664032"
    ")(player_size 0.3)(kickable_margin 0.643311)(kick_rand 0.0433106)(extra_stamina 70.7705"
    ")(effort_max 0.916918)(effort_min 0.516918))",
};

}  // namespace servermodel
