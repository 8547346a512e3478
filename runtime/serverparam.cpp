/*
 * Defines the static storage of the server parameters with their start values, and the table that
 * ties message keys to it. Parse_ServerParams hands the table to an OurParamReader, which finds a
 * row by its key and writes through the row's pointer, so a value the message leaves out keeps
 * what it held. Afterwards that parser rewrites some members in place: half_time, five step and
 * offset times, player_speed_max and kickable_area then hold converted values. There is one copy
 * for the whole process, and nothing here locks it.
 */
#include "runtime/serverparam.h"

namespace {
// Defaults that a derived value is computed from at static initialisation.
constexpr float kPlayerSize = 0.3f;
// Feeds both ball_size and the starting kickable_area; editing only the member's initialiser would
// let the two disagree until a message is parsed.
constexpr float kBallSize = 0.085f;
constexpr float kKickableMargin = 0.7f;
}  // namespace

// Holds 19 characters and the NUL. StringOption records the array's size, so store_string refuses
// a longer host with a console line and this value stays.
char ServerParam::host[20] = "127.0.0.1";
// The three ports here and portnum, coach_pnum and olcoach_pnum further down are separate
// variables with equal defaults. A key sets only its own variable, so port and portnum can differ
// after a message.
int ServerParam::port = 6000;
int ServerParam::coach_port = 6001;
int ServerParam::olcoach_port = 6002;
float ServerParam::goal_width = 14.02f;
// A value common to all players. Parse_PlayerTypes puts the size, decay and speed limit of a
// single type into its PlayerType record and leaves these members alone.
float ServerParam::player_size = kPlayerSize;
float ServerParam::player_decay = 0.4f;
float ServerParam::player_rand = 0.1f;
float ServerParam::player_weight = 60.0f;
// Only a start value: Parse_ServerParams replaces it with what PlayerType::EffectiveSpeedMax
// returns for this limit, dash_power_rate and player_decay.
float ServerParam::player_speed_max = 1.05f;
float ServerParam::stamina_max = 8000.0f;
// Filled from the key stamina_inc_max, not from one spelled like the member. Keys are compared
// exactly, so look in OptionList for the server's spelling before renaming or searching.
float ServerParam::stamina_inc = 45.0f;
float ServerParam::recover_dec_thr = 0.3f;
float ServerParam::recover_min = 0.5f;
float ServerParam::recover_dec = 0.002f;
float ServerParam::effort_dec_thr = 0.3f;
float ServerParam::effort_min = 0.6f;
float ServerParam::effort_dec = 0.005f;
float ServerParam::effort_inc_thr = 0.6f;
float ServerParam::effort_inc = 0.01f;
float ServerParam::ball_size = kBallSize;
float ServerParam::ball_decay = 0.94f;
float ServerParam::ball_rand = 0.05f;
float ServerParam::ball_weight = 0.2f;
float ServerParam::ball_speed_max = 3.0f;
// With the defaults this equals max_power times kick_power_rate, 100 * 0.027 = 2.7. Each of the
// three has its own key, so nothing keeps them in step when a message changes one.
float ServerParam::baccel_max = 2.7f;
float ServerParam::dash_power_rate = 0.006f;
float ServerParam::kick_power_rate = 0.027f;
float ServerParam::kickable_margin = kKickableMargin;
// The keys for this value and the two below are catch_probability, catchable_area_l and
// catchable_area_w.
float ServerParam::catch_prob = 1.0f;
float ServerParam::catch_area_l = 2.0f;
float ServerParam::catch_area_w = 1.0f;
float ServerParam::max_power = 100.0f;
// The lower bounds are signed numbers, not magnitudes; the reader keeps the minus sign, so
// "minpower -30" is stored as -30.
float ServerParam::min_power = -30.0f;
// Has no row in OptionList, so no message read through the table changes it.
float ServerParam::back_dash_rate = 0.7f;
float ServerParam::max_moment = 180.0f;
float ServerParam::min_moment = -180.0f;
float ServerParam::max_neck_angle = 90.0f;
float ServerParam::min_neck_angle = -90.0f;
float ServerParam::max_neck_moment = 180.0f;
float ServerParam::min_neck_moment = -180.0f;
float ServerParam::visible_angle = 90.0f;
float ServerParam::audio_cut_dist = 50.0f;
// Read from the key quantize_step, and land_qstep from quantize_step_l. Because names are compared
// whole, the shorter key does not match the longer one.
float ServerParam::dist_qstep = 0.1f;
float ServerParam::land_qstep = 0.01f;
float ServerParam::ckmargin = 1.0f;
float ServerParam::wind_dir = 0.0f;
float ServerParam::wind_force = 0.0f;
float ServerParam::wind_rand = 0.0f;
// For a switch in a message, a word beginning with 1, on or yes stores true; another word, such as
// off or 0, or no word at all, stores false.
bool ServerParam::wind_none = false;
bool ServerParam::wind_random = false;
// Raw until Parse_ServerParams has run and a count of cycles afterwards: 300 becomes 3000 at a
// step of 100. Code that reads it before the first message gets the smaller number.
int ServerParam::half_time = 300;
// Divides in the half_time conversion. A received value of 0 or less is replaced by the last good
// one, which at the first message is the start value, so this default must stay positive.
int ServerParam::simulator_step = 100;
int ServerParam::send_step = 150;
// Not scaled by slow_down_factor, and neither are look_step and synch_micro_sleep: with a factor
// of 2, send_step goes from 150 to 300 while this stays 10.
int ServerParam::recv_step = 10;
int ServerParam::say_msg_size = 10;
int ServerParam::hear_max = 1;
int ServerParam::hear_inc = 1;
int ServerParam::hear_decay = 1;
int ServerParam::catch_ban_cycle = 5;
bool ServerParam::coach_mode = false;
bool ServerParam::coach_w_referee_mode = false;
int ServerParam::say_coach_cnt_max = 128;
int ServerParam::say_coach_msg_size = 128;
int ServerParam::send_vi_step = 100;
int ServerParam::look_step = 100;
bool ServerParam::use_offside = true;
bool ServerParam::forbid_kickoff_offside = false;
bool ServerParam::rec_log = false;
int ServerParam::rec_ver = 2;
bool ServerParam::send_log = false;
bool ServerParam::verbose = false;
float ServerParam::offside_area = 9.15f;
float ServerParam::inertia_moment = 5.0f;
int ServerParam::sense_body_step = 100;
float ServerParam::offside_kick_margin = 9.15f;
bool ServerParam::record_messages = false;
int ServerParam::clang_win_size = 300;
int ServerParam::clang_define_win = 1;
int ServerParam::clang_meta_win = 1;
int ServerParam::clang_advice_win = 1;
int ServerParam::clang_info_win = 1;
int ServerParam::clang_mess_delay = 50;
int ServerParam::clang_mess_per_cycle = 1;
// Does not size the type table: Parse_PlayerTypes checks ids against wm::kMaxPlayerTypes and grows
// the table by id, whatever number arrives here.
int ServerParam::player_types = 18;
int ServerParam::subs_max = 3;
// The delta values from here to effort_min_delta_factor are stored as read and enter no
// calculation in the message parsers. Parse_PlayerParams drops its text, so a player_param message
// does not reach them.
float ServerParam::player_speed_max_delta_min = 0.0f;
float ServerParam::player_speed_max_delta_max = 0.0f;
float ServerParam::stamina_inc_max_delta_factor = 0.0f;
float ServerParam::player_decay_delta_min = -0.1f;
float ServerParam::player_decay_delta_max = 0.1f;
float ServerParam::inertia_moment_delta_factor = 25.0f;
float ServerParam::dash_power_rate_delta_min = 0.0f;
float ServerParam::dash_power_rate_delta_max = 0.0f;
float ServerParam::player_size_delta_factor = -100.0f;
float ServerParam::kickable_margin_delta_min = -0.1f;
float ServerParam::kickable_margin_delta_max = 0.1f;
float ServerParam::kick_rand_delta_factor = 1.0f;
float ServerParam::extra_stamina_delta_min = 0.0f;
float ServerParam::extra_stamina_delta_max = 50.0f;
float ServerParam::effort_max_delta_factor = -0.004f;
float ServerParam::effort_min_delta_factor = -0.004f;
int ServerParam::drop_ball_time = 100;
int ServerParam::goalie_max_moves = 0;
int ServerParam::start_goal_l = 0;
int ServerParam::start_goal_r = 0;
bool ServerParam::fullstate_l = false;
bool ServerParam::fullstate_r = false;
float ServerParam::slowness_on_top_for_left_team = 1.0f;
float ServerParam::slowness_on_top_for_right_team = 1.0f;
int ServerParam::portnum = 6000;
int ServerParam::coach_pnum = 6001;
int ServerParam::olcoach_pnum = 6002;
// Takes up to 1023 characters. The message reader skips double quotes before the word and ends it
// at a quote, a blank or ')', so a path with a blank is stored only up to that blank.
char ServerParam::replay[1024] = "";
bool ServerParam::synch_mode = false;
// One of the times that Parse_ServerParams multiplies by slow_down_factor: 60 becomes 120 at a
// factor of 2, which keeps its proportion to simulator_step.
int ServerParam::synch_offset = 60;
int ServerParam::synch_micro_sleep = 1;
bool ServerParam::send_comms = false;
// Starts true, so leaving the key out of a message keeps it on; only the key with a false word
// clears it.
bool ServerParam::text_logging = true;
bool ServerParam::game_logging = true;
int ServerParam::game_log_version = 3;
char ServerParam::text_log_dir[1024] = "";
char ServerParam::game_log_dir[1024] = "";
char ServerParam::text_log_fixed_name[1024] = "";
char ServerParam::game_log_fixed_name[1024] = "";
bool ServerParam::text_log_fixed = false;
bool ServerParam::game_log_fixed = false;
bool ServerParam::text_log_dated = true;
bool ServerParam::game_log_dated = true;
char ServerParam::log_date_format[1024] = "";
bool ServerParam::log_times = false;
int ServerParam::text_log_compression = 0;
int ServerParam::game_log_compression = 0;
int ServerParam::profile = 0;
int ServerParam::point_to_ban = 5;
int ServerParam::point_to_duration = 20;
// Stays as received, at least 1, while the scaled times already contain it: after a message with a
// factor of 2, simulator_step reads 200. Multiplying by it again would stretch the times twice.
int ServerParam::slow_down_factor = 1;
// These members are double and need DoubleOption: the reader casts the row's void pointer by row
// type, and a float row would write only part of the variable. The builder's typed argument turns
// such a mismatch into a compile error. The keys are in lower case, unlike the members.
double ServerParam::TACKLE_BACK_DIST = 0.0;
double ServerParam::TACKLE_DIST = 2.0;
double ServerParam::TACKLE_EXPONENT = 6.0;
// The same figure as kick_power_rate but a separate value in double precision; 0.027f widened to
// double is not exactly 0.027, so the two do not compare equal.
double ServerParam::TACKLE_POWER_RATE = 0.027;
int ServerParam::TACKLE_CYCLES = 10;
double ServerParam::TACKLE_WIDTH = 1.25;

// Starts at 0.7 + 0.085 + 0.3 = 1.085. It has no key of its own: Parse_ServerParams adds it up
// again after each message, and other code that changes one of the three parts has to do the same.
float ServerParam::kickable_area = kKickableMargin + kBallSize + kPlayerSize;

// Find returns the first row with an equal name, so for verbose and record_messages the on/off
// rows win over the flag rows further down; both kinds lead to the same variable. AddItems stops
// at the empty name, so that row must stay last: rows after it would not be added, and without it
// the loop would run past the array. The 145 entries include the end row and fill the array, so a
// new row needs a larger bound.
const option_t ServerParam::OptionList[145] = {
    StringOption("host", ServerParam::host),
    IntOption("port", &ServerParam::port),
    IntOption("coach_port", &ServerParam::coach_port),
    IntOption("olcoach_port", &ServerParam::olcoach_port),
    FloatOption("goal_width", &ServerParam::goal_width),
    FloatOption("player_size", &ServerParam::player_size),
    FloatOption("player_decay", &ServerParam::player_decay),
    FloatOption("player_rand", &ServerParam::player_rand),
    FloatOption("player_weight", &ServerParam::player_weight),
    FloatOption("player_speed_max", &ServerParam::player_speed_max),
    FloatOption("stamina_max", &ServerParam::stamina_max),
    FloatOption("stamina_inc_max", &ServerParam::stamina_inc),
    FloatOption("recover_dec_thr", &ServerParam::recover_dec_thr),
    FloatOption("recover_min", &ServerParam::recover_min),
    FloatOption("recover_dec", &ServerParam::recover_dec),
    FloatOption("effort_dec_thr", &ServerParam::effort_dec_thr),
    FloatOption("effort_min", &ServerParam::effort_min),
    FloatOption("effort_dec", &ServerParam::effort_dec),
    FloatOption("effort_inc_thr", &ServerParam::effort_inc_thr),
    FloatOption("effort_inc", &ServerParam::effort_inc),
    FloatOption("ball_size", &ServerParam::ball_size),
    FloatOption("ball_decay", &ServerParam::ball_decay),
    FloatOption("ball_rand", &ServerParam::ball_rand),
    FloatOption("ball_weight", &ServerParam::ball_weight),
    FloatOption("ball_speed_max", &ServerParam::ball_speed_max),
    FloatOption("baccel_max", &ServerParam::baccel_max),
    FloatOption("dash_power_rate", &ServerParam::dash_power_rate),
    FloatOption("kick_power_rate", &ServerParam::kick_power_rate),
    FloatOption("kickable_margin", &ServerParam::kickable_margin),
    FloatOption("catch_probability", &ServerParam::catch_prob),
    FloatOption("catchable_area_l", &ServerParam::catch_area_l),
    FloatOption("catchable_area_w", &ServerParam::catch_area_w),
    FloatOption("maxpower", &ServerParam::max_power),
    FloatOption("minpower", &ServerParam::min_power),
    FloatOption("maxmoment", &ServerParam::max_moment),
    FloatOption("minmoment", &ServerParam::min_moment),
    FloatOption("maxneckang", &ServerParam::max_neck_angle),
    FloatOption("minneckang", &ServerParam::min_neck_angle),
    FloatOption("maxneckmoment", &ServerParam::max_neck_moment),
    FloatOption("minneckmoment", &ServerParam::min_neck_moment),
    FloatOption("visible_angle", &ServerParam::visible_angle),
    FloatOption("audio_cut_dist", &ServerParam::audio_cut_dist),
    FloatOption("quantize_step", &ServerParam::dist_qstep),
    FloatOption("quantize_step_l", &ServerParam::land_qstep),
    FloatOption("ckick_margin", &ServerParam::ckmargin),
    FloatOption("wind_dir", &ServerParam::wind_dir),
    FloatOption("wind_force", &ServerParam::wind_force),
    FloatOption("wind_rand", &ServerParam::wind_rand),
    OnOffOption("wind_none", &ServerParam::wind_none),
    OnOffOption("wind_random", &ServerParam::wind_random),
    IntOption("half_time", &ServerParam::half_time),
    IntOption("simulator_step", &ServerParam::simulator_step),
    IntOption("send_step", &ServerParam::send_step),
    IntOption("recv_step", &ServerParam::recv_step),
    IntOption("say_msg_size", &ServerParam::say_msg_size),
    IntOption("hear_max", &ServerParam::hear_max),
    IntOption("hear_inc", &ServerParam::hear_inc),
    IntOption("hear_decay", &ServerParam::hear_decay),
    IntOption("catch_ban_cycle", &ServerParam::catch_ban_cycle),
    OnOffOption("coach", &ServerParam::coach_mode),
    OnOffOption("coach_w_referee", &ServerParam::coach_w_referee_mode),
    IntOption("say_coach_cnt_max", &ServerParam::say_coach_cnt_max),
    IntOption("say_coach_msg_size", &ServerParam::say_coach_msg_size),
    IntOption("send_vi_step", &ServerParam::send_vi_step),
    IntOption("look_step", &ServerParam::look_step),
    OnOffOption("use_offside", &ServerParam::use_offside),
    OnOffOption("forbid_kick_off_offside", &ServerParam::forbid_kickoff_offside),
    OnOffOption("record_log", &ServerParam::rec_log),
    IntOption("record_version", &ServerParam::rec_ver),
    OnOffOption("send_log", &ServerParam::send_log),
    OnOffOption("verbose", &ServerParam::verbose),
    FloatOption("offside_active_area_size", &ServerParam::offside_area),
    FloatOption("inertia_moment", &ServerParam::inertia_moment),
    IntOption("sense_body_step", &ServerParam::sense_body_step),
    FloatOption("offside_kick_margin", &ServerParam::offside_kick_margin),
    OnOffOption("record_messages", &ServerParam::record_messages),
    IntOption("clang_win_size", &ServerParam::clang_win_size),
    IntOption("clang_define_win", &ServerParam::clang_define_win),
    IntOption("clang_meta_win", &ServerParam::clang_meta_win),
    IntOption("clang_advice_win", &ServerParam::clang_advice_win),
    IntOption("clang_info_win", &ServerParam::clang_info_win),
    IntOption("clang_mess_delay", &ServerParam::clang_mess_delay),
    IntOption("clang_mess_per_cycle", &ServerParam::clang_mess_per_cycle),
    IntOption("player_types", &ServerParam::player_types),
    IntOption("subs_max", &ServerParam::subs_max),
    FloatOption("player_speed_max_delta_min", &ServerParam::player_speed_max_delta_min),
    FloatOption("player_speed_max_delta_max", &ServerParam::player_speed_max_delta_max),
    FloatOption("stamina_inc_max_delta_factor", &ServerParam::stamina_inc_max_delta_factor),
    FloatOption("player_decay_delta_min", &ServerParam::player_decay_delta_min),
    FloatOption("player_decay_delta_max", &ServerParam::player_decay_delta_max),
    FloatOption("inertia_moment_delta_factor", &ServerParam::inertia_moment_delta_factor),
    FloatOption("dash_power_rate_delta_min", &ServerParam::dash_power_rate_delta_min),
    FloatOption("dash_power_rate_delta_max", &ServerParam::dash_power_rate_delta_max),
    FloatOption("player_size_delta_factor", &ServerParam::player_size_delta_factor),
    FloatOption("kickable_margin_delta_min", &ServerParam::kickable_margin_delta_min),
    FloatOption("kickable_margin_delta_max", &ServerParam::kickable_margin_delta_max),
    FloatOption("kick_rand_delta_factor", &ServerParam::kick_rand_delta_factor),
    FloatOption("extra_stamina_delta_min", &ServerParam::extra_stamina_delta_min),
    FloatOption("extra_stamina_delta_max", &ServerParam::extra_stamina_delta_max),
    FloatOption("effort_max_delta_factor", &ServerParam::effort_max_delta_factor),
    FloatOption("effort_min_delta_factor", &ServerParam::effort_min_delta_factor),
    IntOption("drop_ball_time", &ServerParam::drop_ball_time),
    IntOption("goalie_max_moves", &ServerParam::goalie_max_moves),
    IntOption("start_goal_l", &ServerParam::start_goal_l),
    IntOption("start_goal_r", &ServerParam::start_goal_r),
    OnOffOption("fullstate_l", &ServerParam::fullstate_l),
    OnOffOption("fullstate_r", &ServerParam::fullstate_r),
    FloatOption("slowness_on_top_for_left_team", &ServerParam::slowness_on_top_for_left_team),
    FloatOption("slowness_on_top_for_right_team", &ServerParam::slowness_on_top_for_right_team),
    IntOption("portnum", &ServerParam::portnum),
    IntOption("coach_pnum", &ServerParam::coach_pnum),
    IntOption("olcoach_pnum", &ServerParam::olcoach_pnum),
    FlagOption("verbose", &ServerParam::verbose),
    StringOption("replay", ServerParam::replay),
    FlagOption("synch_mode", &ServerParam::synch_mode),
    IntOption("synch_offset", &ServerParam::synch_offset),
    IntOption("synch_micro_sleep", &ServerParam::synch_micro_sleep),
    FlagOption("send_comms", &ServerParam::send_comms),
    FlagOption("text_logging", &ServerParam::text_logging),
    FlagOption("game_logging", &ServerParam::game_logging),
    IntOption("game_log_version", &ServerParam::game_log_version),
    StringOption("text_log_dir", ServerParam::text_log_dir),
    StringOption("game_log_dir", ServerParam::game_log_dir),
    StringOption("text_log_fixed_name", ServerParam::text_log_fixed_name),
    StringOption("game_log_fixed_name", ServerParam::game_log_fixed_name),
    FlagOption("text_log_fixed", &ServerParam::text_log_fixed),
    FlagOption("game_log_fixed", &ServerParam::game_log_fixed),
    FlagOption("text_log_dated", &ServerParam::text_log_dated),
    FlagOption("game_log_dated", &ServerParam::game_log_dated),
    StringOption("log_date_format", ServerParam::log_date_format),
    FlagOption("log_times", &ServerParam::log_times),
    FlagOption("record_messages", &ServerParam::record_messages),
    IntOption("text_log_compression", &ServerParam::text_log_compression),
    IntOption("game_log_compression", &ServerParam::game_log_compression),
    IntOption("profile", &ServerParam::profile),
    IntOption("point_to_ban", &ServerParam::point_to_ban),
    IntOption("point_to_duration", &ServerParam::point_to_duration),
    IntOption("slow_down_factor", &ServerParam::slow_down_factor),
    DoubleOption("tackle_back_dist", &ServerParam::TACKLE_BACK_DIST),
    DoubleOption("tackle_dist", &ServerParam::TACKLE_DIST),
    DoubleOption("tackle_exponent", &ServerParam::TACKLE_EXPONENT),
    DoubleOption("tackle_power_rate", &ServerParam::TACKLE_POWER_RATE),
    IntOption("tackle_cycles", &ServerParam::TACKLE_CYCLES),
    DoubleOption("tackle_width", &ServerParam::TACKLE_WIDTH),
    EndOfOptions(),
};
