/*
 * Keeps the storage and starting values of the static configuration, and the table that ties
 * option names to the addresses of those variables. GetOptions hands that table to an
 * OurParamReader for the command line and then for one more file, after which it settles the
 * uniform number and the goalie flag and computes what depends on several options. The order
 * matters: the log file names contain the team name and the number, so both must be final before
 * MakeLogFileNames runs. Code that reads these variables before GetOptions sees the starting
 * values below.
 */
#include "runtime/clientparam.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "perception/perceptron.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

bool ClientParam::do_offclient = false;
// A negative value means no replay number was given; GetOptions lets this override Number from 0
// upward, and only together with do_offclient.
int ClientParam::off_client_num = -1;
int ClientParam::off_client_start_cycle = 0;
char ClientParam::host[20] = "127.0.0.1";
int ClientParam::port = 6000;
// GetOptions takes this over as the uniform number when it is above 0, so both -1 and 0 leave
// Number as it was.
int ClientParam::IP_reconnect = -1;
bool ClientParam::goalie = false;
int ClientParam::Number = -1;

bool ClientParam::do_log = false;
bool ClientParam::do_rec = false;
bool ClientParam::do_mat = false;
bool ClientParam::do_vesk_all = false;
bool ClientParam::do_vesk_pass_only = false;
// The escaped pair is one backslash in the string. MakeLogFileNames accepts it as a trailing
// separator and therefore adds no slash after this default.
char ClientParam::logdir[100] = "logfiles\\";
char ClientParam::pasfile[100] = "pas";

char ClientParam::FM_offense_weightfile[100] = "FMOffenseweight";
char ClientParam::FM_defense_weightfile[100] = "FMDefenseweight";
char ClientParam::CB_weightfile[100] = "CBweight";
char ClientParam::Off_sen_weightfile[100] = "OffSenweight";
char ClientParam::DF_Sensitivity_weightfile[100] = "DF_Senweight";
char ClientParam::Mark_priority_weightfile[100] = "Mark_weight";
char ClientParam::Block_priority_weightfile[100] = "Block_weight";
char ClientParam::crazy_file[100] = "becrazy.conf";
char ClientParam::KickOA_weightfile_A[100] = "";
char ClientParam::KickOA_weightfile_B[100] = "";
char ClientParam::KickOA_weightfile_C[100] = "";
char ClientParam::KickOA_weightfile_D[100] = "";
char ClientParam::deviation_weightfile[100] = "deviationweights";
char ClientParam::DF_formation_priority_file[100] = "fmpriority";
char ClientParam::DF_press_priority_file[100] = "presspriorityweights";
char ClientParam::playertype_file[100] = "";
char ClientParam::formation_file[100] = "";
char ClientParam::modify_formation_file[100] = "modify_formation.conf";

bool ClientParam::Isparse_opp_playertype = false;
bool ClientParam::KillTheirGoalieKick = true;
bool ClientParam::IsExchange_Formation = true;
char ClientParam::Exchange_Map[100] = "";
float ClientParam::shoot_avoidgoalie = 1.0f;

char ClientParam::Player_Type[17][100] = {};
char ClientParam::Player_Type_Exchange[100] = "";
char ClientParam::Player_Map[100] = "";

// The four names below are built by MakeLogFileNames, and appname by GetOptions. An empty file
// name afterwards means that the name did not fit.
char ClientParam::logfile[100] = "";
char ClientParam::recfile[100] = "";
char ClientParam::matfile[100] = "";
char ClientParam::veskfile[100] = "";
char ClientParam::appname[64] = "";
// This and safecatch_width stay 0 until GetOptions computes them from the ServerParam values.
float ClientParam::turnball_radius_threshold = 0.0f;
float ClientParam::safecatch_width = 0.0f;

bool ClientParam::AG_IKnowTheirGoalieKick = false;

float ClientParam::Audio_player_fardist = 30.0f;
float ClientParam::k_dribble_rosen = 0.5f;
float ClientParam::k_dribble_avoid = 0.5f;
float ClientParam::catcharea_compensation = 1.5f;
float ClientParam::def_concern_area = 15.0f;
float ClientParam::VW_Narrowfactor = 1.1f;
float ClientParam::selfvel_mingap = 0.06f;
float ClientParam::different_distance = 3.5f;
float ClientParam::identify_min_conf = 0.2f;
float ClientParam::too_different_distance = 10.0f;
float ClientParam::powerkick_radius = 0.85f;
float ClientParam::goalie_clear_search_ang = 5.0f;
float ClientParam::goalie_clear_ang = 30.0f;
float ClientParam::mark_dist = 1.5f;
float ClientParam::block_dist = 3.5f;
float ClientParam::defense_area_width = 60.0f;
float ClientParam::defense_area_length = 50.0f;
float ClientParam::setplay_speed = 0.4f;
float ClientParam::shoot_search_angle = 5.0f;
float ClientParam::max_shoot_distance = 35.0f;
float ClientParam::mnmx_kickeffect = 1.1f;
float ClientParam::passable_distance = 40.0f;
float ClientParam::out_of_pitch_error = 2.0f;
float ClientParam::goto_allowed_error = 0.2f;
float ClientParam::drweight_conf_a = -0.03f;
float ClientParam::drweight_conf_b = 0.01f;
float ClientParam::drweight_conf_c = 1.0f;
float ClientParam::block_margin = 1.0f;
float ClientParam::reliable_kickarea = 1.0f;
float ClientParam::deviation_max = 45.0f;
float ClientParam::pos_deviation_max = 2.0f;
float ClientParam::kickballaway_speed = 0.1f;
float ClientParam::turnball_radius = 0.8f;
float ClientParam::collision_buffer = 0.12f;
float ClientParam::goalie_kick_min_vel = 1.2f;
float ClientParam::min_ball_valid_conf = 0.77f;
float ClientParam::min_valid_conf = 0.7f;
float ClientParam::conf_decay = 0.95f;
float ClientParam::conf_max = 1.0f;
float ClientParam::desired_kickarea = 0.7f;
float ClientParam::kick_threshold_factor = 0.95f;
float ClientParam::infinite_speed = 100.0f;
float ClientParam::impossible_speed = 3.0f;
int ClientParam::setplay_wait_time = 20;
int ClientParam::clang_min_version = 7;
int ClientParam::clang_max_version = 8;
int ClientParam::num_divisions = 48;
// The literal 48 repeats num_divisions, giving 7.5 degrees per division. Neither has an option
// row, so a change to one must be made to the other here.
float ClientParam::division = 360.0f / 48;

std::vector<ClientParam::RecommendedPoint> ClientParam::AG_RecommendedPoint;
// Right points have positive y and the left ones mirror them with the sign of y flipped. The
// second set lies 6 further back in x than this one (-38.5 becomes -44.5) and the third lies 2
// further back (-40.5), with the same y values.
TVector<float> ClientParam::RightMovepoint1(-38.5f, 18.5f), ClientParam::LeftMovepoint1(-38.5f, -18.5f),
    ClientParam::RightPositionpoint1(-29, 17), ClientParam::LeftPositionpoint1(-29, -17),
    ClientParam::RightReceivepoint1(-29, 25), ClientParam::LeftReceivepoint1(-29, -25);
TVector<float> ClientParam::RightMovepoint2(-44.5f, 18.5f), ClientParam::LeftMovepoint2(-44.5f, -18.5f),
    ClientParam::RightPositionpoint2(-35, 17), ClientParam::LeftPositionpoint2(-35, -17),
    ClientParam::RightReceivepoint2(-35, 25), ClientParam::LeftReceivepoint2(-35, -25);
TVector<float> ClientParam::RightMovepoint3(-40.5f, 18.5f), ClientParam::LeftMovepoint3(-40.5f, -18.5f),
    ClientParam::RightPositionpoint3(-31, 17), ClientParam::LeftPositionpoint3(-31, -17),
    ClientParam::RightReceivepoint3(-31, 25), ClientParam::LeftReceivepoint3(-31, -25);

// Index 0 belongs to player 1: the option player_1_attackness fills FP_attackness[0] and
// player_11_attackness fills FP_attackness[10]. The same holds for the three arrays after it.
float FieldParam::FP_attackness[11] = {};
float FieldParam::FP_leftness[11] = {};
float FieldParam::FP_aggressiveness[11] = {};
float FieldParam::FP_creativeness[11] = {};
int FieldParam::FP_goalie_number = 1;
char FieldParam::FP_rolemap[100] = "";
bool FieldParam::ToBeTrickedFormationNow = false;

namespace {

// The sum of the rows added below without the end marker: 37 fixed rows, 17 player types, 4
// exchange and map rows, 11 * 4 = 44 role rows and 2 last ones. Adding or removing an option means
// changing this number too.
constexpr int kOptionCount = 104;

// The option rows in their fixed order. The Player_Type_N and per-role rows are
// generated; their names live in the rows themselves.
struct OptionTableHolder {
  // The extra element holds the EndOfOptions row, which tells a reader of the bare pointer where
  // the table stops.
  option_t rows[kOptionCount + 1];
  int n = 0;

  // There is no check of n against the array size, so the constructor must add no more than
  // kOptionCount + 1 rows.
  void add(const option_t& row) { rows[n++] = row; }

  OptionTableHolder() {
    using CP = ClientParam;
    // The rows keep addresses of static variables, not their values, so the table can be built
    // before any option has been read.
    add(OnOffOption("do_offclient", &CP::do_offclient));
    add(OnOffOption("do_log", &CP::do_log));
    add(OnOffOption("do_rec", &CP::do_rec));
    add(OnOffOption("do_mat", &CP::do_mat));
    add(OnOffOption("do_vesk_all", &CP::do_vesk_all));
    add(OnOffOption("do_vesk_pass_only", &CP::do_vesk_pass_only));
    add(IntOption("off_client_num", &CP::off_client_num));
    add(IntOption("off_client_start_cycle", &CP::off_client_start_cycle));
    add(StringOption("host", CP::host));
    add(IntOption("port", &CP::port));
    add(StringOption("log_dir", CP::logdir));
    add(StringOption("pas_file", CP::pasfile));
    add(StringOption("fm_offense_weight_file", CP::FM_offense_weightfile));
    add(StringOption("fm_defense_weight_file", CP::FM_defense_weightfile));
    add(StringOption("cb_weight_file", CP::CB_weightfile));
    add(StringOption("offsen_weight_file", CP::Off_sen_weightfile));
    add(StringOption("df_sensitivity_weight_file", CP::DF_Sensitivity_weightfile));
    add(StringOption("mark_weight_file", CP::Mark_priority_weightfile));
    add(StringOption("block_weight_file", CP::Block_priority_weightfile));
    add(StringOption("crazy_file", CP::crazy_file));
    add(StringOption("kick_oa_weightfile_a", CP::KickOA_weightfile_A));
    add(StringOption("kick_oa_weightfile_b", CP::KickOA_weightfile_B));
    add(StringOption("kick_oa_weightfile_c", CP::KickOA_weightfile_C));
    add(StringOption("kick_oa_weightfile_d", CP::KickOA_weightfile_D));
    add(StringOption("deviation_weight_file", CP::deviation_weightfile));
    add(StringOption("df_formation_priority_file", CP::DF_formation_priority_file));
    add(StringOption("df_press_priority_file", CP::DF_press_priority_file));
    add(StringOption("player_type_file", CP::playertype_file));
    add(StringOption("formation_file", CP::formation_file));
    add(IntOption("reconnect", &CP::IP_reconnect));
    // Both spellings write the same buffer, so a file or command line may use either one.
    add(StringOption("Team_Name", Perceptron::MyTeamName));
    add(StringOption("team_name", Perceptron::MyTeamName));
    add(OnOffOption("goalie", &CP::goalie));
    add(IntOption("UNum", &CP::Number));
    add(StringOption("modify_formation_file", CP::modify_formation_file));
    add(OnOffOption("parse_opp_playertype", &CP::Isparse_opp_playertype));
    add(OnOffOption("killtheirgoliekick", &CP::KillTheirGoalieKick));
    // Shared by both loops. The longest generated name, player_11_aggressiveness, has 24
    // characters and fits with room to spare.
    char name[56];
    for (int i = 0; i < 17; ++i) {
      std::snprintf(name, sizeof name, "Player_Type_%d", i + 1);
      add(StringOption(name, CP::Player_Type[i]));
    }
    add(StringOption("Player_Type_Exchange", CP::Player_Type_Exchange));
    add(StringOption("Player_Map", CP::Player_Map));
    add(OnOffOption("Exchange_Formation", &CP::IsExchange_Formation));
    add(StringOption("Exchange_Map", CP::Exchange_Map));
    for (int i = 0; i < 11; ++i) {
      std::snprintf(name, sizeof name, "player_%d_attackness", i + 1);
      add(FloatOption(name, &FieldParam::FP_attackness[i]));
      std::snprintf(name, sizeof name, "player_%d_leftness", i + 1);
      add(FloatOption(name, &FieldParam::FP_leftness[i]));
      std::snprintf(name, sizeof name, "player_%d_aggressiveness", i + 1);
      add(FloatOption(name, &FieldParam::FP_aggressiveness[i]));
      std::snprintf(name, sizeof name, "player_%d_creativeness", i + 1);
      add(FloatOption(name, &FieldParam::FP_creativeness[i]));
    }
    add(IntOption("goalie_number", &FieldParam::FP_goalie_number));
    add(FloatOption("shoot_avoidgoalie", &CP::shoot_avoidgoalie));
    add(EndOfOptions());
  }
};

// Appends text to a name of capacity 100; false when it does not fit.
bool append(char (&name)[100], const char* text) {
  // The name must already be terminated, so used is at most 99 and at least one byte remains for
  // the terminator.
  std::size_t used = std::strlen(name);
  // snprintf returns the length it wanted to write, not what it stored. With 95 characters used, 5
  // bytes remain: a text of 4 fits, while one of 5 is cut and reported as false.
  int written = std::snprintf(name + used, sizeof name - used, "%s", text);
  return written >= 0 && static_cast<std::size_t>(written) < sizeof name - used;
}

// name = base + "_<number>". A name cut anywhere would name some other file, so one that
// does not fit (or whose base did not) is left empty, its file not written, with a
// console line.
void finish_name(char (&name)[100], const char* base, bool base_fits, const char* what) {
  // The 16 spare bytes hold the underscore, a number of up to 11 characters with its sign, and the
  // terminator, so even a full base of 99 characters is formatted uncut and can be measured.
  char full[sizeof name + 16];
  int written = std::snprintf(full, sizeof full, "%s_%d", base, ClientParam::Number);
  // A base of 97 characters with number 7 gives 99 and is accepted; with number 11 it gives 100,
  // which leaves no room for the terminator.
  if (!base_fits || written < 0 || static_cast<std::size_t>(written) >= sizeof name) {
    my_error("%s file name longer than %zu characters; that file is not written", what,
             sizeof name - 1);
    name[0] = '\0';
    return;
  }
  // The added 1 copies the terminator as well.
  std::memcpy(name, full, static_cast<std::size_t>(written) + 1);
}

}  // namespace

const option_t* ClientParam::OptionTable() {
  // Built on the first call and then kept for the life of the program, so the returned pointer
  // stays valid and repeated calls give the same rows.
  static const OptionTableHolder table;
  return table.rows;
}

void ClientParam::MakeLogFileNames(const std::tm& start) {
  char base[100] = "";
  bool fits = append(base, logdir);
  std::size_t length = std::strlen(base);
  // An empty directory means the working directory, not the root.
  if (length > 0 && base[length - 1] != '\\' && base[length - 1] != '/') fits &= append(base, "/");
  // A live run gets a start stamp of 12 digits, down to the minute, so that later runs do not
  // reuse its names. A replay leaves it out, and its names are the same each time.
  if (!do_offclient) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M", &start);
    fits &= append(base, stamp);
    fits &= append(base, "-");
  }
  fits &= append(base, Perceptron::MyTeamName);

  // The match name branches off before "_off" is added, so a replay uses the same match name
  // pattern with or without that suffix elsewhere. For team T and number 7 offline, the endings
  // are T_mat_7, T_off_log_7 and T_off_rec_7.
  char mat[100];
  std::memcpy(mat, base, sizeof mat);
  bool mat_fits = fits && append(mat, "_mat");
  if (do_offclient) fits &= append(base, "_off");
  char log[100];
  char rec[100];
  std::memcpy(log, base, sizeof log);
  std::memcpy(rec, base, sizeof rec);
  bool log_fits = fits && append(log, "_log");
  bool rec_fits = fits && append(rec, "_rec");
  char vesk[100] = "";
  // The dump name starts from pasfile alone, without logdir or team name: the default "pas" with
  // number 7 gives pasvesk_7.
  bool vesk_fits = append(vesk, pasfile) && append(vesk, "vesk");

  finish_name(logfile, log, log_fits, "log");
  finish_name(recfile, rec, rec_fits, "rec");
  finish_name(matfile, mat, mat_fits, "match");
  finish_name(veskfile, vesk, vesk_fits, "dump");
}

void GetOptions(int argc, const char* const* argv) {
  OurParamReader reader;
  reader.AddItems(ClientParam::OptionTable());
  reader.GetOptions(argc, argv);
  // This must follow the first read, because the command line or an option file may have changed
  // which file modify_formation_file names.
  reader.GetOptions(ClientParam::modify_formation_file);

  // A replay number takes precedence over a reconnect number, and either one replaces the value
  // read from UNum.
  if (ClientParam::do_offclient && ClientParam::off_client_num >= 0) {
    ClientParam::Number = ClientParam::off_client_num;
  } else if (ClientParam::IP_reconnect > 0) {
    ClientParam::Number = ClientParam::IP_reconnect;
  }
  // This runs after Number is settled, so a replayed or reconnecting player is compared by its
  // final number. With goalie_number at 1, player 1 becomes the goalie without the goalie option;
  // a flag already set is never cleared here.
  if (!ClientParam::goalie) ClientParam::goalie = FieldParam::FP_goalie_number == ClientParam::Number;
  wm::InitRolemap(FieldParam::FP_rolemap);
  // The length is taken once the last option file has been read, since that file can still change
  // the team name.
  Perceptron::MyTeamNameLen = static_cast<int>(std::strlen(Perceptron::MyTeamName));

  std::time_t now = std::time(nullptr);
  std::tm start{};
  localtime_r(&now, &start);
  ClientParam::MakeLogFileNames(start);

  // A longer text is cut to the 63 characters that appname can hold.
  std::snprintf(ClientParam::appname, sizeof ClientParam::appname, "%s-No.%d",
                Perceptron::MyTeamName, ClientParam::Number);
  ClientParam::turnball_radius_threshold =
      ServerParam::ball_size + ServerParam::player_size + ClientParam::collision_buffer;
  // The diagonal is the longest distance between two points of the pitch, by Pythagoras from its
  // width and length.
  wm::PitchInfo.diagonal =
      std::sqrt(ServerParam::pitch_width * ServerParam::pitch_width +
                ServerParam::pitch_length * ServerParam::pitch_length);
  // Half the top ball speed is one leg of a right triangle whose hypotenuse is catch_area_l;
  // safecatch_width is the other leg. A length of 2 and a top speed of 2.4 would give sqrt(4 -
  // 1.44) = 1.6. The root needs half the speed to be no larger than the length.
  float half_speed = 0.5f * ServerParam::ball_speed_max;
  ClientParam::safecatch_width = std::sqrt(
      ServerParam::catch_area_l * ServerParam::catch_area_l - half_speed * half_speed);
}
