// A deterministic model of the soccer simulation server as a protocol 9.2 client sees it:
// physics, stamina, sensors (sense_body, see, hear), a simple referee and the command
// parser. It runs in process: the caller connects players, hands it the exact text a
// player sends, steps it, and gets every message a player would receive through a
// callback. UdpServer (udp_server.h) puts the same model behind real sockets.
//
// Frame: global, x towards the right goal, y downwards, angles in degrees clockwise on
// screen (towards +y). A right-side player's (move x y) is mirrored, and its start body
// direction is 180; all names (flags, goals, lines) are absolute.
#ifndef SERVERMODEL_MODEL_H
#define SERVERMODEL_MODEL_H

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "servermodel/params.h"

namespace servermodel {

struct Vec {
  double x = 0.0, y = 0.0;
};

enum class Mode { BeforeKickOff, KickOff, PlayOn, KickIn, CornerKick, GoalKick, FreeKick, Goal, TimeOver };

struct PlayMode {
  Mode mode = Mode::BeforeKickOff;
  char side = 0;  // 'l', 'r', or 0 for before_kick_off, play_on, time_over
};
bool operator==(const PlayMode& a, const PlayMode& b);
// The referee's word for the mode: "kick_off_l", "play_on", "goal_r" ...
std::string mode_word(const PlayMode& m);

struct Config {
  bool noise = false;              // movement, turn, kick and tackle noise
  std::uint64_t seed = 1;          // for the noise and for the sensors' random choices
  // Stopped steps in before_kick_off until the first kick-off happens by itself;
  // -1: the server's connect_wait, 0: never (call Model::kick_off()).
  int kick_off_steps = -1;
  // server_param (or hidden) values to change, e.g. {"half_time", "10"}.
  std::vector<std::pair<std::string, std::string>> params;
};

struct Ball {
  Vec pos, vel, accel;
};

struct Player {
  int id = 0;
  char side = 'l';
  int unum = 0;
  bool goalie = false;
  std::string team;
  int type = 0;
  bool on_field = true;   // false after (bye) until a reconnect
  Vec pos, vel, accel;
  double body = 0.0;      // radians, global
  double neck = 0.0;      // radians, relative to the body
  double stamina = 0.0, effort = 0.0, recovery = 0.0, capacity = 0.0;
  int kick_count = 0, dash_count = 0, turn_count = 0, say_count = 0, turn_neck_count = 0,
    catch_count = 0, move_count = 0, change_view_count = 0, tackle_count = 0;
  int view_width = 1;     // 0 narrow, 1 normal, 2 wide
  bool high_quality = true;
  int tackle_expires = 0; // steps left frozen after a tackle
  int catch_ban = 0;      // steps left before the next catch is allowed
  int goalie_moves = 0;   // moves left while holding the ball
  bool body_done = false, neck_done = false;
  char attention_side = 0;
  int attention_unum = 0;
  int vis_ticks = 0;
  double hear_cap_our = 0.0, hear_cap_opp = 0.0;

  double body_deg() const;
  double neck_deg() const;
};

// The state after one step (the state sense_body T describes).
struct CycleRecord {
  int time = 0;
  int stopped = 0;        // steps the clock has stood at this time
  PlayMode mode;
  int score_l = 0, score_r = 0;
  Ball ball;
  std::vector<Player> players;
};

struct CommandRecord {
  int time = 0;
  int stopped = 0;
  char side = 'l';
  int unum = 0;
  std::string text;       // one command group, e.g. "(dash 100)"
};

class Model {
public:
  // Delivers one message text to player `id` (no trailing NUL).
  using Sender = std::function<void(int id, const std::string& text)>;

  explicit Model(const Config& config = Config());

  void set_sender(Sender sender) { sender_ = std::move(sender); }

  // The first datagram of a client: "(init Team (version 9.2) [(goalie)])" or
  // "(reconnect Team N)". On success sends the init reply and the parameter messages to the
  // new player and returns its id; otherwise returns -1 and puts the error reply in *error.
  int connect(const std::string& text, std::string* error = nullptr);
  // The same without text: adds a player of `team` and returns its id (-1 when full).
  int add_player(const std::string& team, bool goalie = false);
  // A datagram from a connected player; several command groups may follow each other.
  void receive(int id, const std::string& datagram);

  // Advances to the next simulator step: the visual ticks due before it, the step, then
  // the referee, sense_body and hear messages of that step.
  void step();
  void run_steps(int n);
  // Event-driven form: processes every step and visual tick due at or before `us`
  // microseconds of model time.
  void run_until(std::int64_t us);
  std::int64_t now_us() const { return now_; }
  std::int64_t next_event_us() const;

  // Referee controls.
  void kick_off();                      // from before_kick_off (or a goal), now
  void set_play_mode(PlayMode mode);    // announces it like the referee
  bool time_over() const { return mode_.mode == Mode::TimeOver; }

  // Scene set-up and ground truth.
  Ball& ball() { return ball_; }
  const Ball& ball() const { return ball_; }
  Player& player(int id) { return players_.at(static_cast<std::size_t>(id)); }
  const Player& player(int id) const { return players_.at(static_cast<std::size_t>(id)); }
  int player_count() const { return static_cast<int>(players_.size()); }
  int find_player(char side, int unum) const;   // -1 when absent
  void place_player(int id, Vec pos, double body_deg, Vec vel = Vec());
  void place_ball(Vec pos, Vec vel = Vec());
  void set_player_type(int id, int type);       // tells everyone, as the server does

  int time() const { return time_; }
  int stopped() const { return stopped_; }
  PlayMode play_mode() const { return mode_; }
  int score_l() const { return score_l_; }
  int score_r() const { return score_r_; }
  const Parameters& params() const { return params_; }
  const ServerParams& sp() const { return params_.sp; }
  const PlayerType& type_of(const Player& p) const;

  const std::vector<CycleRecord>& record() const { return record_; }
  const std::vector<CommandRecord>& commands() const { return commands_; }
  int malformed() const { return malformed_; }   // command groups answered with an error

  // Message builders, public for tests.
  std::string sense_body_text(const Player& p) const;
  std::string see_text(const Player& p);       // draws the far-name choices
  std::string server_param_text() const { return params_.server.message(); }
  std::string player_param_text() const { return params_.player.message(); }
  std::string player_type_text(int type) const;

private:
  void send(int id, const std::string& text);
  void announce(const std::string& word);          // referee message to everyone, now
  void change_mode(PlayMode m, const std::string& word = std::string());
  void do_step();
  void vis_tick();
  void referee_before_step();
  void referee_after_step(bool advanced);
  void place_kick_off();
  void keep_away(char kicking_side, double radius);
  void move_objects();
  void collide();
  void update_stamina(Player& p);
  void deliver_hears();
  void execute(Player& p, const std::string& name, const std::vector<std::string>& args,
        const std::string& group);
  bool cmd_dash(Player& p, double power, double dir);
  bool cmd_turn(Player& p, double moment);
  bool cmd_kick(Player& p, double power, double dir);
  bool cmd_catch(Player& p, double dir);
  bool cmd_tackle(Player& p, double power);
  bool cmd_move(Player& p, double x, double y);
  void hold_ball();
  bool ball_in_play_mode() const;
  double uniform(double lo, double hi);       // noise stream
  bool chance(double p);                      // sensor stream
  void reset_player(Player& p);
  int new_player(const std::string& team, bool goalie, std::string* error);
  int admit(const std::string& team, bool goalie, std::string* error);
  char side_of_team(const std::string& team, bool create);

  Config config_;
  Parameters params_;
  Sender sender_;
  std::mt19937_64 noise_rng_, sense_rng_;
  Ball ball_;
  std::vector<Player> players_;
  std::string team_l_, team_r_;
  PlayMode mode_;
  int time_ = 0, stopped_ = 0;
  int score_l_ = 0, score_r_ = 0;
  int half_ = 1;
  int mode_steps_ = 0;      // steps spent in the current stopped or set-piece mode
  char last_toucher_ = 0;
  int ball_holder_ = -1;    // goalie holding the ball, or -1
  std::int64_t now_ = 0, step_us_ = 100000, vis_us_ = 37500, next_step_ = 0, next_vis_ = 0;
  struct Said {
    int speaker;
    std::string text;
  };
  std::vector<Said> said_;  // says of the current cycle, heard after the next step
  std::vector<std::string> pending_referee_;  // referee words of the running step
  bool in_step_ = false;
  std::vector<CycleRecord> record_;
  std::vector<CommandRecord> commands_;
  int malformed_ = 0;
};

// Number printing as the server does it (shortest form, 6 significant digits, "-0" kept).
std::string fmt(double v);

}  // namespace servermodel

#endif
