// The player's configuration: the option table, the variables it fills, the values
// derived from them, and compiled tuning constants.
#ifndef RUNTIME_CLIENTPARAM_H
#define RUNTIME_CLIENTPARAM_H

#include <ctime>
#include <vector>

#include "runtime/geometry.h"
#include "runtime/paramreaderutil.h"

// The whole configuration step: the option files named by "-file", then the other
// command-line options, then the file named by modify_formation_file (whose values win),
// then the derived values and the log file names.
void GetOptions(int argc, const char* const* argv);

class ClientParam {
 public:
  ClientParam() = delete;

  // The 104 option rows in their fixed order, ended by an empty name.
  static const option_t* OptionTable();

  // Builds the four log file names from the options and the start time.
  static void MakeLogFileNames(const std::tm& start);

  // Connection, identity and replay.
  static bool do_offclient;
  static int off_client_num;
  static int off_client_start_cycle;
  static char host[20];
  static int port;
  static int IP_reconnect;
  static bool goalie;
  static int Number;  // the uniform number asked for (UNum), then as derived

  // Logs.
  static bool do_log;
  static bool do_rec;
  static bool do_mat;
  static bool do_vesk_all;
  static bool do_vesk_pass_only;
  static char logdir[100];
  static char pasfile[100];

  // Input files.
  static char FM_offense_weightfile[100];
  static char FM_defense_weightfile[100];
  static char CB_weightfile[100];
  static char Off_sen_weightfile[100];
  static char DF_Sensitivity_weightfile[100];
  static char Mark_priority_weightfile[100];
  static char Block_priority_weightfile[100];
  static char crazy_file[100];
  static char KickOA_weightfile_A[100];
  static char KickOA_weightfile_B[100];
  static char KickOA_weightfile_C[100];
  static char KickOA_weightfile_D[100];
  static char deviation_weightfile[100];
  static char DF_formation_priority_file[100];
  static char DF_press_priority_file[100];
  static char playertype_file[100];
  static char formation_file[100];
  static char modify_formation_file[100];

  // Play switches.
  static bool Isparse_opp_playertype;
  static bool KillTheirGoalieKick;
  static bool IsExchange_Formation;
  static char Exchange_Map[100];
  static float shoot_avoidgoalie;

  // Stored from the options Player_Type_1 to Player_Type_17, Player_Type_Exchange and
  // Player_Map; nothing reads them.
  static char Player_Type[17][100];
  static char Player_Type_Exchange[100];
  static char Player_Map[100];

  // Derived values.
  static char logfile[100];   // decision log
  static char recfile[100];   // message timing log
  static char matfile[100];   // match record
  static char veskfile[100];  // world dump of the offline replay
  static char appname[64];
  static float turnball_radius_threshold;
  static float safecatch_width;

  // Coach information for the set plays: the points the own coach recommends, each
  // with how many times it was announced, and whether it announced any.
  struct RecommendedPoint {
    TVector<float> pos;
    int happen_times = 0;
  };
  static std::vector<RecommendedPoint> AG_RecommendedPoint;
  static bool AG_IKnowTheirGoalieKick;

  // Set-play points near the own goal (metres, own goal at negative x): where a
  // player moves, takes position and receives at the own restarts, on the right and
  // the left, in three variants.
  static TVector<float> RightMovepoint1, LeftMovepoint1, RightPositionpoint1, LeftPositionpoint1,
      RightReceivepoint1, LeftReceivepoint1;
  static TVector<float> RightMovepoint2, LeftMovepoint2, RightPositionpoint2, LeftPositionpoint2,
      RightReceivepoint2, LeftReceivepoint2;
  static TVector<float> RightMovepoint3, LeftMovepoint3, RightPositionpoint3, LeftPositionpoint3,
      RightReceivepoint3, LeftReceivepoint3;

  // Compiled tuning constants.
  static float Audio_player_fardist;
  static float k_dribble_rosen;
  static float k_dribble_avoid;
  static float catcharea_compensation;
  static float def_concern_area;
  static float VW_Narrowfactor;
  static float selfvel_mingap;
  static float different_distance;
  static float identify_min_conf;
  static float too_different_distance;
  static float powerkick_radius;
  static float goalie_clear_search_ang;
  static float goalie_clear_ang;
  static float mark_dist;
  static float block_dist;
  static float defense_area_width;
  static float defense_area_length;
  static float setplay_speed;
  static float shoot_search_angle;
  static float max_shoot_distance;
  static float mnmx_kickeffect;
  static float passable_distance;
  static float out_of_pitch_error;
  static float goto_allowed_error;
  static float drweight_conf_a;
  static float drweight_conf_b;
  static float drweight_conf_c;
  static float block_margin;
  static float reliable_kickarea;
  static float deviation_max;
  static float pos_deviation_max;
  static float kickballaway_speed;
  static float turnball_radius;
  static float collision_buffer;
  static float goalie_kick_min_vel;
  static float min_ball_valid_conf;
  static float min_valid_conf;
  static float conf_decay;
  static float conf_max;
  static float desired_kickarea;
  static float kick_threshold_factor;
  static float infinite_speed;
  static float impossible_speed;
  static int setplay_wait_time;
  static int clang_min_version;
  static int clang_max_version;
  static int num_divisions;
  static float division;  // 360 / num_divisions degrees
};

// Whether a file option names a file. An empty one names none: that file is not read,
// and its absence is no fault to report.
inline bool FileNamed(const char* path) { return path != nullptr && path[0] != '\0'; }

// Per-role option values (index = uniform number - 1) and the role settings.
class FieldParam {
 public:
  FieldParam() = delete;

  static float FP_attackness[11];
  static float FP_leftness[11];
  static float FP_aggressiveness[11];
  static float FP_creativeness[11];
  static int FP_goalie_number;
  static char FP_rolemap[100];  // role map text; no option writes it
  static bool ToBeTrickedFormationNow;
};

#endif
