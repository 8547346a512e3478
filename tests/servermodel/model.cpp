/*
 * Runs a soccer match in process and speaks the simulation server's text protocol: clients are
 * admitted by an init message, send bracketed commands, and get hear, sense_body and see messages
 * through a sender callback. Model time is in microseconds and moves only when run_until is
 * called, which interleaves simulation steps with finer vision ticks. Dashes, kicks and tackles
 * leave accelerations on the player or ball; the next step turns these into movement, then
 * resolves collisions, updates stamina and lets the referee judge the result. All parts share the
 * play mode, the ball holder and the player list, where a player's id is its index and a departed
 * player keeps its entry.
 */
#include "servermodel/model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace servermodel {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Keeps divisions by a distance and logarithms of a distance away from zero. collide also adds it
// to its separations, so that rounding does not leave a pushed pair counted as overlapping again.
constexpr double kEps = 1e-10;
// Half sizes, because the origin is the centre spot: x grows towards the right side's goal and y
// grows towards the bottom line, so the top flags below have negative y.
constexpr double kPitchHalfLength = 52.5;
constexpr double kPitchHalfWidth = 34.0;
// Players may run this far past the lines. The outer flags stand on the same border: 52.5 + 5 =
// 57.5 and 34 + 5 = 39.
constexpr double kPitchMargin = 5.0;
constexpr double kPenaltyAreaLength = 16.5;
constexpr double kPenaltyAreaHalfWidth = 20.16;
constexpr double kGoalAreaLength = 5.5;
constexpr double kGoalAreaHalfWidth = 9.16;
// mode_steps_ is raised before the test and the test is a strict greater-than, so the kick-off
// comes in the 51st step after the goal.
constexpr int kAfterGoalWait = 50;
constexpr int kTeamSize = 11;

double rad(double d) { return d * kPi / 180.0; }
double deg(double r) { return r * 180.0 / kPi; }

// Wraps an angle into -pi..pi with both ends allowed: 270 degrees becomes -90. A non-finite angle
// becomes 0, so it cannot spread into positions or messages.
double norm_rad(double a) {
  if (!std::isfinite(a)) return 0.0;
  if (a > kPi || a < -kPi) {
    a = std::fmod(a, 2.0 * kPi);
    if (a > kPi) a -= 2.0 * kPi;
    if (a < -kPi) a += 2.0 * kPi;
  }
  return a;
}

// q must not be zero. Under the default rounding mode halves go to the even multiple, so 2.5 with
// a step of 1 gives 2.
double quantize(double v, double q) { return std::rint(v / q) * q; }
double clampd(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double len(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double angle_of(Vec a) { return std::atan2(a.y, a.x); }
Vec polar(double r, double a) { return {r * std::cos(a), r * std::sin(a)}; }
// Shortens a vector to max while keeping its direction; shorter vectors pass unchanged, and the
// zero vector is never divided by its length.
Vec clamp_len(Vec a, double max) {
  double l = len(a);
  return (l > max && l > 0.0) ? a * (max / l) : a;
}

struct Landmark {
  const char* name;
  double x, y;
  // Chooses between G and F when the observer is close to the landmark but not looking at it.
  bool goal;
};

// In the order the server lists them in a see.
const Landmark kLandmarks[] = {
  {"f c", 0, 0, false}, {"f c t", 0, -34, false}, {"f c b", 0, 34, false},
  {"f r t", 52.5, -34, false}, {"f r b", 52.5, 34, false},
  {"f l t", -52.5, -34, false}, {"f l b", -52.5, 34, false},
  {"f g r b", 52.5, 7.01, false}, {"g r", 52.5, 0, true}, {"f g r t", 52.5, -7.01, false},
  {"f g l b", -52.5, 7.01, false}, {"g l", -52.5, 0, true}, {"f g l t", -52.5, -7.01, false},
  {"f p r b", 36, 20.16, false}, {"f p r c", 36, 0, false}, {"f p r t", 36, -20.16, false},
  {"f p l b", -36, 20.16, false}, {"f p l c", -36, 0, false}, {"f p l t", -36, -20.16, false},
  {"f t 0", 0, -39, false},
  {"f t r 10", 10, -39, false}, {"f t r 20", 20, -39, false}, {"f t r 30", 30, -39, false},
  {"f t r 40", 40, -39, false}, {"f t r 50", 50, -39, false},
  {"f t l 10", -10, -39, false}, {"f t l 20", -20, -39, false}, {"f t l 30", -30, -39, false},
  {"f t l 40", -40, -39, false}, {"f t l 50", -50, -39, false},
  {"f b 0", 0, 39, false},
  {"f b r 10", 10, 39, false}, {"f b r 20", 20, 39, false}, {"f b r 30", 30, 39, false},
  {"f b r 40", 40, 39, false}, {"f b r 50", 50, 39, false},
  {"f b l 10", -10, 39, false}, {"f b l 20", -20, 39, false}, {"f b l 30", -30, 39, false},
  {"f b l 40", -40, 39, false}, {"f b l 50", -50, 39, false},
  {"f r 0", 57.5, 0, false},
  {"f r t 10", 57.5, -10, false}, {"f r t 20", 57.5, -20, false}, {"f r t 30", 57.5, -30, false},
  {"f r b 10", 57.5, 10, false}, {"f r b 20", 57.5, 20, false}, {"f r b 30", 57.5, 30, false},
  {"f l 0", -57.5, 0, false},
  {"f l t 10", -57.5, -10, false}, {"f l t 20", -57.5, -20, false}, {"f l t 30", -57.5, -30, false},
  {"f l b 10", -57.5, 10, false}, {"f l b 20", -57.5, 20, false}, {"f l b 30", -57.5, 30, false},
};

// Far-name and change-field distances a 9.2 client gets (built into the server).
constexpr double kUnumFar = 20.0, kUnumTooFar = 40.0, kTeamFar = 40.0, kTeamTooFar = 60.0;

// Rises linearly from 0 at lo to 1 at hi and is used as the probability that a detail is lost with
// distance. For 20 to 40, a distance of 30 gives 0.5.
double ramp(double d, double lo, double hi) { return clampd((d - lo) / (hi - lo), 0.0, 1.0); }

// The whole text must be one finite number: "10x" fails because strtod stops early, and "1e999"
// fails because it overflows to infinity. *out is written only on success.
bool is_number(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Names are later written unescaped between quotes in see messages, so a quote, space or bracket
// here would break the reader's parsing.
bool valid_team_name(const std::string& t) {
  if (t.empty() || t.size() > 15) return false;
  for (char c : t)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

// Splits "(a b (c d) e)" contents into top-level tokens; nested groups stay whole.
std::vector<std::string> split_tokens(const std::string& s) {
  // A group or quote that is not closed runs to the end of the text instead of failing. An opening
  // bracket also ends a plain word, so "a(b c)" gives "a" and "(b c)".
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    std::size_t start = i;
    if (s[i] == '(') {
      int depth = 0;
      for (; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && --depth == 0) {
          // Steps past the closing bracket so that it belongs to the token; connect compares
          // against whole groups such as "(goalie)".
          ++i;
          break;
        }
      }
    } else if (s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') ++i;
      if (i < s.size()) ++i;
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '(') ++i;
    }
    out.push_back(s.substr(start, i - start));
  }
  return out;
}

}  // namespace

// %g keeps six significant digits and drops trailing zeros: 8000 prints as 8000 and 0.50 as 0.5.
// Rounded angles just below zero come out as -0.
std::string fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool operator==(const PlayMode& a, const PlayMode& b) { return a.mode == b.mode && a.side == b.side; }

std::string mode_word(const PlayMode& m) {
  // A mode without a side holds 0 here, which would put a NUL character into the word, so left
  // stands in for it.
  std::string s(1, m.side ? m.side : 'l');
  switch (m.mode) {
  case Mode::BeforeKickOff: return "before_kick_off";
  case Mode::PlayOn: return "play_on";
  case Mode::TimeOver: return "time_over";
  case Mode::KickOff: return "kick_off_" + s;
  case Mode::KickIn: return "kick_in_" + s;
  case Mode::CornerKick: return "corner_kick_" + s;
  case Mode::GoalKick: return "goal_kick_" + s;
  case Mode::FreeKick: return "free_kick_" + s;
  // Has no score in it. change_mode suppresses this bare form and sends the scored word instead,
  // but a client that joins during a goal pause gets it in its init reply.
  case Mode::Goal: return "goal_" + s;
  }
  return "play_on";
}

double Player::body_deg() const { return deg(body); }
double Player::neck_deg() const { return deg(neck); }

// Movement noise and perception draw from separate generators, so a noise draw does not use up a
// value of the sensing sequence. Both come from the one seed, the second through a multiplication
// that wraps as unsigned 64-bit arithmetic.
Model::Model(const Config& config)
  : config_(config), params_(Parameters::defaults()), noise_rng_(config.seed),
   sense_rng_(config.seed * 0x9E3779B97F4A7C15ull + 12345u) {
  // Overrides go in before the periods below are derived, since they may change simulator_step or
  // send_step.
  for (const auto& kv : config.params) params_.set(kv.first, kv.second);
  // Milliseconds to microseconds. The lower bound of 1 matters because run_until would loop
  // forever on a period of zero.
  step_us_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(sp().simulator_step * 1000.0));
  // Vision is scheduled in quarters of send_step, the shortest interval any view mode uses: 150 ms
  // gives ticks 37500 us apart.
  vis_us_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(sp().send_step * 1000.0 / 4.0));
  next_step_ = step_us_;
  next_vis_ = vis_us_;
}

// An index outside the list, including a negative one that turns huge in the cast, falls back to
// the first type. The type list must therefore not be empty.
const PlayerType& Model::type_of(const Player& p) const {
  std::size_t t = static_cast<std::size_t>(p.type);
  return t < params_.types.size() ? params_.types[t] : params_.types.front();
}

// Messages to unknown ids and to players who have left are dropped here, so the loops over
// players_ can call it without checking on_field themselves.
void Model::send(int id, const std::string& text) {
  if (id < 0 || id >= player_count() || !players_[static_cast<std::size_t>(id)].on_field) return;
  if (sender_) sender_(id, text);
}

double Model::uniform(double lo, double hi) {
  std::uniform_real_distribution<double> d(lo, hi);
  return d(noise_rng_);
}

// Certain outcomes draw nothing, so an object near enough to be seen in full does not advance
// sense_rng_.
bool Model::chance(double p) {
  if (p <= 0.0) return false;
  if (p >= 1.0) return true;
  std::uniform_real_distribution<double> d(0.0, 1.0);
  return d(sense_rng_) < p;
}

// ---------------------------------------------------------------- connections

char Model::side_of_team(const std::string& team, bool create) {
  // The first team to join takes the left side, the second the right, and a third gets 0. The name
  // must not be empty, since an unclaimed side is stored as an empty name and would match;
  // new_player and split_tokens both rule that out.
  if (team == team_l_) return 'l';
  if (team == team_r_) return 'r';
  if (!create) return 0;
  if (team_l_.empty()) {
    team_l_ = team;
    return 'l';
  }
  if (team_r_.empty()) {
    team_r_ = team;
    return 'r';
  }
  return 0;
}

// Effort starts at the maximum of the player's own type, so p.type has to be set before this call.
// Position, counters and command flags are left alone.
void Model::reset_player(Player& p) {
  const PlayerType& t = type_of(p);
  p.stamina = sp().stamina_max;
  p.recovery = sp().recover_init;
  p.effort = t.effort_max;
  p.capacity = sp().stamina_capacity;
}

int Model::new_player(const std::string& team, bool goalie, std::string* error) {
  auto fail = [error](const char* e) {
    if (error) *error = e;
    return -1;
  };
  if (!valid_team_name(team)) return fail("(error illegal_teamname_or_too_long_teamname)");
  // Claims the side after the name has been checked. The refusals further down need team-mates
  // that already exist, so a refusal does not leave a side claimed by a team without players.
  char side = side_of_team(team, true);
  if (!side) return fail("(error no_more_team_or_player_or_goalie)");
  // Players who said bye are counted too, which keeps their shirt numbers reserved for a
  // reconnect.
  int count = 0;
  for (const Player& q : players_) {
    if (q.side != side) continue;
    ++count;
    if (goalie && q.goalie) return fail("(error no_more_team_or_player_or_goalie)");
  }
  if (count >= kTeamSize) return fail("(error no_more_team_or_player_or_goalie)");
  Player p;
  // The id has to equal the index in players_, because send and collide index the list with it.
  // That holds as long as entries are appended and not removed.
  p.id = player_count();
  p.side = side;
  p.unum = count + 1;
  p.goalie = goalie;
  p.team = team;
  // Off the pitch beside the centre line, as the server starts them.
  p.pos = {(side == 'l' ? -3.0 : 3.0) * p.unum, -37.0};
  // Each side starts facing the other's goal: left looks along +x, right along -x.
  p.body = side == 'l' ? 0.0 : kPi;
  reset_player(p);
  players_.push_back(p);
  return p.id;
}

int Model::add_player(const std::string& team, bool goalie) { return admit(team, goalie, nullptr); }

// Answers a new client in a fixed order: init with side, number and mode, then the server
// parameters, the player parameters and one message for each player type.
int Model::admit(const std::string& team, bool goalie, std::string* error) {
  int id = new_player(team, goalie, error);
  // A refused client has no id that send could reach, so its error text goes back through the
  // error pointer.
  if (id < 0) return id;
  const Player& p = player(id);
  send(id, "(init " + std::string(1, p.side) + " " + std::to_string(p.unum) + " " + mode_word(mode_) + ")");
  send(id, server_param_text());
  send(id, player_param_text());
  for (int t = 0; t < static_cast<int>(params_.type_tables.size()); ++t) send(id, player_type_text(t));
  return id;
}

// Handles both forms of joining. "(init Foo (version 9) (goalie))" splits into init, Foo, (version
// 9) and (goalie); the version group must be present, but its value is not looked at.
int Model::connect(const std::string& text, std::string* error) {
  std::string body = text;
  while (!body.empty() && (body.back() == '\0' || std::isspace(static_cast<unsigned char>(body.back()))))
    body.pop_back();
  auto fail = [error](const char* e) {
    if (error) *error = e;
    return -1;
  };
  if (body.size() < 2 || body.front() != '(' || body.back() != ')') return fail("(error illegal_command_form)");
  std::vector<std::string> tok = split_tokens(body.substr(1, body.size() - 2));
  if (tok.size() >= 2 && tok[0] == "init") {
    bool goalie = false, version = false;
    for (std::size_t i = 2; i < tok.size(); ++i) {
      if (tok[i] == "(goalie)") goalie = true;
      else if (tok[i].compare(0, 9, "(version ") == 0) version = true;
      else return fail("(error illegal_command_form)");
    }
    if (!version) return fail("(error illegal_command_form)");
    return admit(tok[1], goalie, error);
  }
  if (tok.size() == 3 && tok[0] == "reconnect") {
    double unum = 0;
    char side = side_of_team(tok[1], false);
    if (!side || !is_number(tok[2], &unum)) return fail("(error illegal_command_form)");
    // Clamping comes before the cast because converting a huge double to int is undefined. The
    // clamp ends, 0 and 12, match no player, and a fraction is cut off.
    int id = find_player(side, static_cast<int>(clampd(unum, 0, kTeamSize + 1)));
    // Only a player who has left may come back. The id test comes first, so player is not called
    // with -1.
    if (id < 0 || player(id).on_field) return fail("(error illegal_command_form)");
    Player& p = player(id);
    // Has to be set before the replies below, because send drops messages to players off the
    // field. Stamina, type and counters carry on from before the bye.
    p.on_field = true;
    p.pos = {(side == 'l' ? -3.0 : 3.0) * p.unum, -37.0};
    p.vel = p.accel = Vec();
    p.body = side == 'l' ? 0.0 : kPi;
    p.neck = 0.0;
    send(id, "(reconnect " + std::string(1, side) + " " + mode_word(mode_) + ")");
    send(id, server_param_text());
    send(id, player_param_text());
    for (int t = 0; t < static_cast<int>(params_.type_tables.size()); ++t) send(id, player_type_text(t));
    return id;
  }
  return fail("(error illegal_command_form)");
}

// Players off the field are found as well; reconnect depends on that.
int Model::find_player(char side, int unum) const {
  for (const Player& p : players_)
    if (p.side == side && p.unum == unum) return p.id;
  return -1;
}

std::string Model::player_type_text(int type) const {
  if (type < 0 || type >= static_cast<int>(params_.type_tables.size())) return std::string();
  return params_.type_tables[static_cast<std::size_t>(type)].message();
}

// An unknown type is ignored, but id must be valid. Changing the type also restores full stamina,
// effort and recovery.
void Model::set_player_type(int id, int type) {
  if (type < 0 || type >= static_cast<int>(params_.types.size())) return;
  Player& p = player(id);
  p.type = type;
  reset_player(p);
  // The player's own side learns the new type, while the opponents are told only which number
  // changed.
  for (const Player& q : players_) {
    if (q.side == p.side)
      send(q.id, "(change_player_type " + std::to_string(p.unum) + " " + std::to_string(type) + ")");
    else
      send(q.id, "(change_player_type " + std::to_string(p.unum) + ")");
  }
}

// Takes degrees and stores wrapped radians. The neck keeps its angle, and overlaps with others
// stay until collide next runs.
void Model::place_player(int id, Vec pos, double body_deg, Vec vel) {
  Player& p = player(id);
  p.pos = pos;
  p.vel = vel;
  p.accel = Vec();
  p.body = norm_rad(rad(body_deg));
}

// Also takes the ball out of a goalie's hands; otherwise hold_ball would carry it back to the
// holder in the next step.
void Model::place_ball(Vec pos, Vec vel) {
  ball_.pos = pos;
  ball_.vel = vel;
  ball_.accel = Vec();
  ball_holder_ = -1;
}

// ---------------------------------------------------------------- commands

void Model::receive(int id, const std::string& datagram) {
  // One datagram may carry several commands in a row, such as "(turn 30)(turn_neck 10)", and they
  // run in that order. Malformed text ends the reading, but commands before it have already taken
  // effect.
  if (id < 0 || id >= player_count()) return;
  Player& p = player(id);
  if (!p.on_field) return;
  std::string s = datagram;
  while (!s.empty() && (s.back() == '\0' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  std::size_t last_close = s.rfind(')');
  std::size_t i = 0;
  // Records the bad text in commands_ as well as counting it, because this path does not reach
  // execute, where other commands are recorded.
  auto error = [&](const std::string& group) {
    ++malformed_;
    commands_.push_back({time_, stopped_, p.side, p.unum, group});
    send(id, "(error illegal_command_form)");
  };
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    if (s[i] != '(') {
      error(s.substr(i));
      return;
    }
    std::size_t name_start = i + 1, j = name_start;
    while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
    std::string name = s.substr(name_start, j - name_start);
    std::size_t end;
    std::vector<std::string> args;
    if (name == "say") {
      // A quoted message ends at its closing quote; an unquoted one runs to the
      // datagram's last ')'.
      std::size_t k = j;
      while (k < s.size() && s[k] == ' ') ++k;
      if (k < s.size() && s[k] == '"') {
        // Searching from the closing quote lets the message itself contain brackets. The argument
        // keeps both quotes.
        std::size_t q = s.find('"', k + 1);
        end = q == std::string::npos ? std::string::npos : s.find(')', q);
        if (end != std::string::npos) args.push_back(s.substr(k, q - k + 1));
      } else {
        // Everything up to the last bracket belongs to the message, so "(say hi)(turn 30)" says
        // "hi)(turn 30" and no turn is run.
        end = last_close;
        if (end != std::string::npos && end > k) args.push_back(s.substr(k, end - k));
      }
    } else {
      int depth = 0;
      end = std::string::npos;
      for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] == '(') ++depth;
        if (s[k] == ')' && --depth == 0) {
          end = k;
          break;
        }
      }
      if (end != std::string::npos) args = split_tokens(s.substr(j, end - j));
    }
    if (end == std::string::npos || end < j) {
      // Either the group is not closed, or an unquoted say found only a bracket of an earlier
      // command, as in "(turn 3)(say". Where the next command would begin is unknown, so the rest
      // is given up.
      error(s.substr(i));
      return;
    }
    std::string group = s.substr(i, end - i + 1);
    // Moves on before the command runs, so that a refused init below also continues with the next
    // group.
    i = end + 1;
    if (name == "init") {
      error(group);
      continue;
    }
    execute(p, name, args, group);
    if (!p.on_field) return;  // (bye)
  }
}

void Model::execute(Player& p, const std::string& name, const std::vector<std::string>& args,
          const std::string& group) {
  // num collects the arguments that parse while numeric notes whether one did not, so each numeric
  // command tests both the flag and the count.
  std::vector<double> num;
  bool numeric = true;
  for (const std::string& a : args) {
    double v;
    if (is_number(a, &v)) num.push_back(v);
    else numeric = false;
  }
  // Unlike the helper in receive it adds no record, since the command is recorded just below,
  // before its arguments are judged.
  auto bad = [&]() {
    ++malformed_;
    send(p.id, "(error illegal_command_form)");
  };
  commands_.push_back({time_, stopped_, p.side, p.unum, group});
  bool frozen = p.tackle_expires > 0;
  // One body command takes effect per step, and none while a tackle lasts; a surplus one is
  // ignored without an error. The cmd_ methods return false when nothing came of the command,
  // which leaves the slot open: a kick out of reach can still be followed by a dash.
  auto body_allowed = [&]() { return !p.body_done && !frozen; };

  if (name == "dash") {
    if (!numeric || num.empty() || num.size() > 2) return bad();
    if (body_allowed() && cmd_dash(p, num[0], num.size() > 1 ? num[1] : 0.0)) p.body_done = true;
  } else if (name == "turn") {
    if (!numeric || num.size() != 1) return bad();
    if (body_allowed() && cmd_turn(p, num[0])) p.body_done = true;
  } else if (name == "kick") {
    if (!numeric || num.size() != 2) return bad();
    if (body_allowed() && cmd_kick(p, num[0], num[1])) p.body_done = true;
  } else if (name == "catch") {
    if (!numeric || num.size() != 1) return bad();
    if (body_allowed() && cmd_catch(p, num[0])) p.body_done = true;
  } else if (name == "tackle") {
    if (!numeric || num.size() != 1) return bad();
    if (body_allowed() && cmd_tackle(p, num[0])) p.body_done = true;
  } else if (name == "move") {
    if (!numeric || num.size() != 2) return bad();
    if (body_allowed() && cmd_move(p, num[0], num[1])) p.body_done = true;
  } else if (name == "turn_neck") {
    if (!numeric || num.size() != 1) return bad();
    if (p.neck_done) return;
    // The moment limits a single turn, and the second clamp limits the neck angle relative to the
    // body: with a limit of 90, a neck at 80 turned by 30 stops at 90. This has its own slot and
    // also works during a tackle.
    double m = clampd(num[0], sp().minneckmoment, sp().maxneckmoment);
    p.neck = clampd(p.neck + rad(m), rad(sp().minneckang), rad(sp().maxneckang));
    p.neck_done = true;
    ++p.turn_neck_count;
  } else if (name == "change_view") {
    if (args.empty() || args.size() > 2) return bad();
    // The width becomes 0, 1 or 2, which indexes the tables in sense_body_text, see_text and
    // vis_tick. A missing quality means high, and nothing is stored until both words are known to
    // be valid.
    int w = args[0] == "narrow" ? 0 : args[0] == "normal" ? 1 : args[0] == "wide" ? 2 : -1;
    int q = args.size() < 2 ? 1 : args[1] == "high" ? 1 : args[1] == "low" ? 0 : -1;
    if (w < 0 || q < 0) return bad();
    p.view_width = w;
    p.high_quality = q == 1;
    ++p.change_view_count;
  } else if (name == "say") {
    if (args.size() != 1) return bad();
    const std::string& m = args[0];
    // Surrounding quotes do not count towards the limit: a quoted text of ten characters has size
    // 12 but counts as 10.
    std::size_t chars = (m.size() >= 2 && m.front() == '"' && m.back() == '"') ? m.size() - 2 : m.size();
    if (chars == 0 || chars > static_cast<std::size_t>(sp().say_msg_size)) return;  // dropped silently
    // Waits here until deliver_hears runs at the end of the next step.
    said_.push_back({p.id, m});
    ++p.say_count;
  } else if (name == "attentionto") {
    if (args.size() == 1 && args[0] == "off") {
      p.attention_side = 0;
      p.attention_unum = 0;
    } else if (double n = 0; args.size() == 2 && (args[0] == "our" || args[0] == "opp") && is_number(args[1], &n)) {
      char other = p.side == 'l' ? 'r' : 'l';
      int unum = static_cast<int>(clampd(n, 0, kTeamSize + 1));
      // Numbers beyond the team were clamped to 0 or 12 above, so they are refused here rather
      // than wrapped into a valid number.
      if (unum < 1 || unum > kTeamSize) return bad();
      p.attention_side = args[0] == "our" ? p.side : other;
      p.attention_unum = unum;
    } else {
      return bad();
    }
  } else if (name == "score") {
    // The asking player's own goals come first, whichever side it plays on.
    send(p.id, "(score " + std::to_string(time_) + " " + std::to_string(p.side == 'l' ? score_l_ : score_r_) +
                       " " + std::to_string(p.side == 'l' ? score_r_ : score_l_) + ")");
  } else if (name == "bye") {
    p.on_field = false;
    p.pos = {(p.side == 'l' ? -3.0 : 3.0) * p.unum, -37.0};
    p.vel = p.accel = Vec();
    // Without this, hold_ball would keep pinning the ball to a player who is no longer on the
    // pitch.
    if (ball_holder_ == p.id) ball_holder_ = -1;
  } else if (name == "sense_body" || name == "done" || name == "pointto" || name == "ear" ||
       name == "compression" || name == "clang") {
    // Accepted and not modelled.
  } else if (name == "synch_see") {
    send(p.id, "(ok synch_see)");
  } else {
    bad();
  }
}

bool Model::cmd_dash(Player& p, double power, double dir) {
  const PlayerType& t = type_of(p);
  ++p.dash_count;
  power = clampd(power, sp().min_dash_power, sp().max_dash_power);
  dir = clampd(dir, sp().min_dash_angle, sp().max_dash_angle);
  // A step of zero or less leaves the direction as given; with a step of 45, a direction of 50
  // becomes 45.
  if (sp().dash_angle_step > 0.0) dir = quantize(dir, sp().dash_angle_step);
  // A dash without forward power still uses up the body command and has been counted, but costs no
  // stamina.
  if (power <= 0.0) return true;
  double a = std::fabs(dir);
  // Falls linearly from 1 straight ahead to side_dash_rate at 90 degrees, then runs linearly to
  // back_dash_rate at 180. With rates of 0.4 and 0.6, 45 degrees gives 0.7 and 135 gives 0.5.
  double dr = a <= 90.0 ? sp().side_dash_rate + (1.0 - sp().side_dash_rate) * (1.0 - a / 90.0)
             : sp().back_dash_rate - (sp().back_dash_rate - sp().side_dash_rate) * (1.0 - (a - 90.0) / 90.0);
  // The extra stamina can be spent but is not stored, so the balance stops at zero: with 30 left
  // and 50 extra, a dash of 100 uses 80 and leaves 0.
  double used = std::min(power, p.stamina + t.extra_stamina);
  p.stamina = std::max(0.0, p.stamina - used);
  double acc = p.effort * used * dr * t.dash_power_rate;
  p.accel = p.accel + polar(acc, p.body + rad(dir));
  return true;
}

bool Model::cmd_turn(Player& p, double moment) {
  const PlayerType& t = type_of(p);
  moment = clampd(moment, sp().minmoment, sp().maxmoment);
  double r = config_.noise ? uniform(-sp().player_rand, sp().player_rand) : 0.0;
  // Speed makes turning harder: with an inertia of 5 and a speed of 0.4 the divisor is 3, so a
  // moment of 90 turns the body by 30. The body turns at once, not in the next step.
  p.body = norm_rad(p.body + rad(moment) * (1.0 + r) / (1.0 + t.inertia_moment * len(p.vel)));
  ++p.turn_count;
  return true;
}

// Restart modes count as in play, because a kick is what turns most of them into play_on.
bool Model::ball_in_play_mode() const {
  return mode_.mode != Mode::BeforeKickOff && mode_.mode != Mode::Goal && mode_.mode != Mode::TimeOver;
}

bool Model::cmd_kick(Player& p, double power, double dir) {
  const PlayerType& t = type_of(p);
  if (!ball_in_play_mode()) return false;
  Vec rel = ball_.pos - p.pos;
  double centre = len(rel);
  // Measured between centres, so both radii are part of the reach.
  if (centre > t.player_size + t.kickable_margin + sp().ball_size) return false;
  power = clampd(power, sp().minpower, sp().maxpower);
  dir = clampd(dir, -180.0, 180.0);
  // The gap between the two surfaces. After the reach test it lies between 0 and kickable_margin,
  // so the ratios below stay between 0 and 1.
  double dist = std::max(0.0, centre - t.player_size - sp().ball_size);
  double dir_diff = centre > 0.0 ? std::fabs(deg(norm_rad(angle_of(rel) - p.body))) : 0.0;
  // Up to a quarter of the power is lost for a ball to the side or behind, and up to a quarter for
  // distance. A ball straight behind at the edge of the reach gets half.
  double eff = power * sp().kick_power_rate * (1.0 - 0.25 * dir_diff / 180.0 - 0.25 * dist / t.kickable_margin);
  Vec acc = polar(eff, p.body + rad(dir));
  if (config_.noise) {
    // Noise grows with an awkward ball position, with ball speed and with power. For a resting
    // ball touching the front of the body the two rates add up to 1.
    double pos_rate = 0.5 + 0.25 * (dir_diff / 180.0 + dist / t.kickable_margin);
    double speed_rate = 0.5 + 0.5 * len(ball_.vel) / (sp().ball_speed_max * sp().ball_decay);
    double max_rand = t.kick_rand * (std::fabs(power) / sp().maxpower) * (pos_rate + speed_rate);
    acc = acc + polar(uniform(0.0, max_rand), uniform(-kPi, kPi));
  }
  ball_.accel = ball_.accel + acc;
  ++p.kick_count;
  // Later decides between corner and goal kick, and who gets a kick-in.
  last_toucher_ = p.side;
  if (ball_holder_ >= 0) ball_holder_ = -1;
  // The first kick ends these restarts. A goal kick is left out because it lasts until the ball
  // leaves the penalty area, which referee_after_step checks.
  switch (mode_.mode) {
  case Mode::KickOff:
  case Mode::KickIn:
  case Mode::CornerKick:
  case Mode::FreeKick: change_mode({Mode::PlayOn, 0}); break;
  default: break;
  }
  return true;
}

bool Model::cmd_catch(Player& p, double dir) {
  if (!p.goalie || mode_.mode != Mode::PlayOn || p.catch_ban > 0) return false;
  // The ban starts with the attempt, before it is known whether the ball is reached, so a miss
  // costs the goalie the waiting time too.
  p.catch_ban = static_cast<int>(sp().catch_ban_cycle);
  dir = clampd(dir, -90.0, 90.0);
  double a = p.body + rad(dir);
  Vec rel = ball_.pos - p.pos;
  // The ball in a frame turned to the catch direction. The catch area is a rectangle starting at
  // the goalie's centre, catchable_area_l long, with half the width on each side.
  double along = rel.x * std::cos(a) + rel.y * std::sin(a);
  double across = -rel.x * std::sin(a) + rel.y * std::cos(a);
  if (along < 0.0 || along > sp().catchable_area_l || std::fabs(across) > sp().catchable_area_w / 2.0) return false;
  // Only inside the goalie's own penalty area.
  double own_x = p.side == 'l' ? -ball_.pos.x : ball_.pos.x;
  // Measured towards the goalie's own goal, where the penalty area begins at 52.5 - 16.5 = 36.
  if (own_x < kPitchHalfLength - kPenaltyAreaLength || std::fabs(ball_.pos.y) > kPenaltyAreaHalfWidth) return false;
  if (sp().catch_probability < 1.0 && !chance(sp().catch_probability)) return false;
  ++p.catch_count;
  double toward = angle_of(rel);
  double reach = type_of(p).player_size + sp().ball_size;
  // The goalie jumps to the ball, not the ball to the goalie, and ends up touching and facing it,
  // which is the position hold_ball maintains.
  p.pos = ball_.pos - polar(reach, toward);
  p.body = norm_rad(toward);
  p.vel = p.accel = Vec();
  ball_.vel = ball_.accel = Vec();
  // May be set before change_mode because a free kick is the one mode that keeps the holder.
  ball_holder_ = p.id;
  p.goalie_moves = static_cast<int>(sp().goalie_max_moves);
  last_toucher_ = p.side;
  change_mode({Mode::FreeKick, p.side}, std::string("goalie_catch_ball_") + p.side);
  return true;
}

bool Model::cmd_tackle(Player& p, double power) {
  if (!ball_in_play_mode()) return false;
  ++p.tackle_count;
  // The player is frozen for these cycles whether or not the tackle succeeds. do_step counts them
  // down.
  p.tackle_expires = static_cast<int>(sp().tackle_cycles);
  Vec rel = ball_.pos - p.pos;
  double x = rel.x * std::cos(p.body) + rel.y * std::sin(p.body);
  double y = -rel.x * std::sin(p.body) + rel.y * std::cos(p.body);
  // A ball ahead and a ball behind have different reach. A reach of zero means a tackle on that
  // side cannot succeed, though it still uses the command.
  double td = x > 0.0 ? sp().tackle_dist : sp().tackle_back_dist;
  if (td <= 0.0) return true;
  // Serves as the probability of failure. With a reach of 2, an exponent of 6 and the ball 1
  // straight ahead it is (1/2)^6, about 0.016; from 1 on the ball is out of reach.
  double fail = std::pow(std::fabs(x) / td, sp().tackle_exponent) +
         std::pow(std::fabs(y) / sp().tackle_width, sp().tackle_exponent);
  if (fail >= 1.0) return true;
  // Without noise, every tackle inside the area succeeds.
  if (config_.noise ? uniform(0.0, 1.0) < fail : false) return true;
  power = clampd(power, -sp().max_back_tackle_power, sp().max_tackle_power);
  double dir_diff = std::fabs(deg(norm_rad(angle_of(rel) - p.body)));
  double eff = power * sp().tackle_power_rate * (1.0 - 0.5 * dir_diff / 180.0);
  // The ball leaves along the body direction, wherever it lies; negative power sends it backwards.
  Vec acc = polar(eff, p.body);
  if (config_.noise) {
    double pos_rate = 0.5 + 0.5 * (1.0 - fail);
    double speed_rate = 0.5 + 0.5 * len(ball_.vel) / (sp().ball_speed_max * sp().ball_decay);
    double max_rand = type_of(p).kick_rand * sp().tackle_rand_factor * (std::fabs(power) / sp().max_tackle_power) *
             (pos_rate + speed_rate);
    acc = acc + polar(uniform(0.0, max_rand), uniform(-kPi, kPi));
  }
  ball_.accel = ball_.accel + acc;
  last_toucher_ = p.side;
  if (ball_holder_ >= 0) ball_holder_ = -1;
  if (mode_.mode != Mode::PlayOn && mode_.mode != Mode::GoalKick) change_mode({Mode::PlayOn, 0});
  return true;
}

bool Model::cmd_move(Player& p, double x, double y) {
  // Outside the pauses before a kick-off, move is reserved for a goalie holding the ball after a
  // catch, and that goalie has a limited number of moves.
  bool holder = ball_holder_ == p.id && mode_.mode == Mode::FreeKick;
  if (mode_.mode != Mode::BeforeKickOff && mode_.mode != Mode::Goal && !holder) return false;
  if (holder) {
    if (p.goalie_moves <= 0) {
      send(p.id, "(error too_many_moves)");
      return false;
    }
    --p.goalie_moves;
  }
  // Coordinates are given as if the player's team attacked towards +x, so the right side is
  // mirrored on both axes: its "move -10 5" lands at (10, -5).
  double s = p.side == 'l' ? 1.0 : -1.0;
  if (mode_.mode == Mode::BeforeKickOff && x > -type_of(p).player_size)
    send(p.id, "(warning moving_to_opponent_field)");
  p.pos = {x * s, y * s};
  p.vel = p.accel = Vec();
  ++p.move_count;
  // The ball follows before collide runs, so that others are pushed away from its new place.
  if (holder) hold_ball();
  collide();
  return true;
}

void Model::hold_ball() {
  if (ball_holder_ < 0) return;
  const Player& g = player(ball_holder_);
  ball_.pos = g.pos + polar(type_of(g).player_size + sp().ball_size, g.body);
  ball_.vel = ball_.accel = Vec();
}

// ---------------------------------------------------------------- referee

void Model::announce(const std::string& word) {
  // Words that arise during a step wait until it is finished, so they go out with the clock value
  // of that step. Outside a step they are sent at once.
  if (in_step_) {
    pending_referee_.push_back(word);
    return;
  }
  for (const Player& p : players_) send(p.id, "(hear " + std::to_string(time_) + " referee " + word + ")");
}

// Restarts the count used for the pauses and the drop ball. A held ball is freed by any mode but a
// free kick, so a holder must be set after such a change and not before it.
void Model::change_mode(PlayMode m, const std::string& word) {
  mode_ = m;
  mode_steps_ = 0;
  if (m.mode != Mode::FreeKick) ball_holder_ = -1;
  // A goal is announced by its own word (with the score); a catch is announced and then
  // the free kick it gives.
  if (!word.empty()) announce(word);
  if (m.mode != Mode::Goal && word != mode_word(m)) announce(mode_word(m));
}

// Only a kick-off also arranges the ball and players; for other modes the ball stays where it is
// and has to be placed separately.
void Model::set_play_mode(PlayMode m) {
  change_mode(m);
  if (m.mode == Mode::KickOff) place_kick_off();
}

// Reads the kicking side from mode_, so the mode has to be changed before this call.
void Model::place_kick_off() {
  ball_.pos = ball_.vel = ball_.accel = Vec();
  ball_holder_ = -1;
  for (Player& p : players_) {
    double own_x = p.side == 'l' ? p.pos.x : -p.pos.x;
    if (own_x > 0.0) p.pos.x = -p.pos.x;  // back into the own half
  }
  keep_away(mode_.side, sp().offside_kick_margin);
}

void Model::kick_off() {
  if (mode_.mode != Mode::BeforeKickOff && mode_.mode != Mode::Goal) return;
  char side;
  if (mode_.mode == Mode::Goal) {
    // The scoring side must be read before change_mode below overwrites it.
    side = mode_.side == 'l' ? 'r' : 'l';  // the side that conceded
  } else {
    // Left kicks off in odd halves and right in even ones. Stamina is restored here for each half
    // but not after a goal.
    side = (half_ % 2 == 1) ? 'l' : 'r';
    for (Player& p : players_) reset_player(p);
  }
  change_mode({Mode::KickOff, side});
  place_kick_off();
}

void Model::keep_away(char kicking_side, double radius) {
  for (Player& p : players_) {
    if (!p.on_field || p.side == kicking_side) continue;
    Vec rel = p.pos - ball_.pos;
    double d = len(rel);
    if (d >= radius) continue;
    // Pushes straight away from the ball. A player exactly on it has no such direction and goes
    // towards its own goal instead.
    Vec dir = d > kEps ? rel * (1.0 / d) : Vec{p.side == 'l' ? -1.0 : 1.0, 0.0};
    p.pos = ball_.pos + dir * radius;
  }
}

void Model::referee_before_step() {
  ++mode_steps_;
  switch (mode_.mode) {
  case Mode::BeforeKickOff: {
    // In the first half a negative setting means the server's connect_wait. A wait of 0 disables
    // the automatic start, and kick_off has to be called from outside.
    int wait = half_ == 1 ? (config_.kick_off_steps < 0 ? static_cast<int>(sp().connect_wait) : config_.kick_off_steps)
               : static_cast<int>(sp().kick_off_wait);
    if (wait > 0 && mode_steps_ >= wait) kick_off();
    break;
  }
  case Mode::Goal:
    if (mode_steps_ > kAfterGoalWait) kick_off();
    break;
  // A restart nobody takes within drop_ball_time steps becomes a drop ball, the
  // kick-off included.
  case Mode::KickOff:
  case Mode::KickIn:
  case Mode::CornerKick:
  case Mode::GoalKick:
  case Mode::FreeKick:
    // The ball stays where it lies; play simply goes on, and clients hear drop_ball before
    // play_on.
    if (mode_steps_ >= sp().drop_ball_time) {
      ball_holder_ = -1;
      announce("drop_ball");
      change_mode({Mode::PlayOn, 0});
    }
    break;
  default: break;
  }
}

void Model::referee_after_step(bool advanced) {
  // Half length in steps: 300 seconds at 100 ms gives 3000, so the halves end at 3000, 6000 and so
  // on. A length of zero means no half ever ends.
  int half_cycles = static_cast<int>(sp().half_time * 1000.0 / sp().simulator_step);
  if (advanced && half_cycles > 0 && time_ == half_cycles * half_ && mode_.mode != Mode::TimeOver) {
    if (half_ < sp().nr_normal_halfs) {
      // Raised before the pause begins, so that kick_off picks the other side.
      ++half_;
      announce("half_time");
      change_mode({Mode::BeforeKickOff, 0});
      // The step that ends the half already counts towards the wait.
      mode_steps_ = 1;
      ball_.pos = ball_.vel = ball_.accel = Vec();
      ball_holder_ = -1;
    } else {
      announce("time_up");
      change_mode({Mode::TimeOver, 0});
    }
    return;
  }
  if (mode_.mode == Mode::GoalKick) {
    double own_x = mode_.side == 'l' ? -ball_.pos.x : ball_.pos.x;
    if (own_x < kPitchHalfLength - kPenaltyAreaLength || std::fabs(ball_.pos.y) > kPenaltyAreaHalfWidth)
      change_mode({Mode::PlayOn, 0});
  }
  // Not an else branch: a goal kick that has just become play_on is judged in the same step, in
  // case the ball has also crossed a line.
  if (mode_.mode == Mode::PlayOn) {
    const double bs = sp().ball_size;
    Vec b = ball_.pos;
    char toucher = last_toucher_ ? last_toucher_ : 'l';
    // The ball is out once all of it is past the line, hence the added radius.
    if (std::fabs(b.x) > kPitchHalfLength + bs) {
      char defender = b.x < 0 ? 'l' : 'r';
      char attacker = b.x < 0 ? 'r' : 'l';
      double sx = b.x < 0 ? -1.0 : 1.0, sy = b.y < 0 ? -1.0 : 1.0;
      if (std::fabs(b.y) < sp().goal_width / 2.0) {
        int& score = attacker == 'l' ? score_l_ : score_r_;
        ++score;
        change_mode({Mode::Goal, attacker}, "goal_" + std::string(1, attacker) + "_" + std::to_string(score));
        ball_holder_ = -1;
      } else if (toucher == defender) {
        // The mode changes first and the ball is placed afterwards; place_ball also clears its
        // velocity, so it does not roll on from the spot.
        change_mode({Mode::CornerKick, attacker});
        place_ball({sx * (kPitchHalfLength - sp().ckick_margin), sy * (kPitchHalfWidth - sp().ckick_margin)});
      } else {
        change_mode({Mode::GoalKick, defender});
        place_ball({sx * (kPitchHalfLength - kGoalAreaLength), sy * kGoalAreaHalfWidth});
      }
    } else if (std::fabs(b.y) > kPitchHalfWidth + bs) {
      char taker = toucher == 'l' ? 'r' : 'l';
      change_mode({Mode::KickIn, taker});
      place_ball({clampd(b.x, -kPitchHalfLength, kPitchHalfLength), b.y < 0 ? -kPitchHalfWidth : kPitchHalfWidth});
    }
  }
  // Runs after the decisions above, so opponents are moved away in the same step in which a
  // restart is given.
  switch (mode_.mode) {
  case Mode::KickIn:
  case Mode::CornerKick:
  case Mode::GoalKick:
  case Mode::FreeKick:
  case Mode::KickOff: keep_away(mode_.side, sp().offside_kick_margin); break;
  case Mode::BeforeKickOff:
    for (Player& p : players_) {
      double own_x = p.side == 'l' ? p.pos.x : -p.pos.x;
      if (p.on_field && own_x > 0.0) p.pos.x = -p.pos.x;
    }
    break;
  default: break;
  }
}

// ---------------------------------------------------------------- the step

void Model::run_until(std::int64_t us) {
  // Events run in time order, including one due exactly at us. On a tie the simulation step goes
  // first, so the vision tick sees the new state: with periods of 100000 and 37500 they meet at
  // 300000.
  for (;;) {
    std::int64_t e = std::min(next_step_, next_vis_);
    if (e > us) break;
    now_ = e;
    if (next_step_ <= next_vis_) {
      do_step();
      next_step_ += step_us_;
    } else {
      vis_tick();
      next_vis_ += vis_us_;
    }
  }
  now_ = std::max(now_, us);
}

// Vision ticks due before the step, or at the same moment, are run as well.
void Model::step() { run_until(next_step_); }

void Model::run_steps(int n) {
  for (int i = 0; i < n; ++i) step();
}

std::int64_t Model::next_event_us() const { return std::min(next_step_, next_vis_); }

void Model::move_objects() {
  // A goal pause is not listed, so the ball and players keep moving while the clock stands.
  bool moving = mode_.mode != Mode::BeforeKickOff && mode_.mode != Mode::TimeOver;
  if (!moving) {
    ball_.accel = Vec();
    if (ball_holder_ < 0) ball_.vel = Vec();
    for (Player& p : players_) p.accel = p.vel = Vec();
    return;
  }
  for (Player& p : players_) {
    if (!p.on_field) continue;
    const PlayerType& t = type_of(p);
    // The acceleration is limited before it is added and the sum is limited again, then the
    // acceleration is used up. Noise comes after both limits and scales with speed, so a standing
    // player stays still.
    p.vel = clamp_len(p.vel + clamp_len(p.accel, sp().player_accel_max), t.player_speed_max);
    p.accel = Vec();
    if (config_.noise) p.vel = p.vel + polar(uniform(0.0, sp().player_rand * len(p.vel)), uniform(-kPi, kPi));
    p.pos = p.pos + p.vel;
    p.pos.x = clampd(p.pos.x, -kPitchHalfLength - kPitchMargin, kPitchHalfLength + kPitchMargin);
    p.pos.y = clampd(p.pos.y, -kPitchHalfWidth - kPitchMargin, kPitchHalfWidth + kPitchMargin);
    // Decay follows the move, so the full speed counts for this step: at 1.0 with a decay of 0.4
    // the player travels 1.0 and keeps 0.4.
    p.vel = p.vel * t.player_decay;
  }
  if (ball_holder_ >= 0) {
    hold_ball();
    return;
  }
  ball_.vel = clamp_len(ball_.vel + clamp_len(ball_.accel, sp().ball_accel_max), sp().ball_speed_max);
  ball_.accel = Vec();
  if (config_.noise) ball_.vel = ball_.vel + polar(uniform(0.0, sp().ball_rand * len(ball_.vel)), uniform(-kPi, kPi));
  ball_.pos = ball_.pos + ball_.vel;
  ball_.vel = ball_.vel * sp().ball_decay;
}

void Model::collide() {
  std::vector<bool> hit(players_.size(), false);
  bool ball_hit = false;
  // Only a free ball in play_on gives way. Otherwise it must stay on its spot, and the players
  // alone are moved.
  bool ball_moves = mode_.mode == Mode::PlayOn && ball_holder_ < 0;
  // Separating one pair can push a player into another, so the passes repeat until one finds no
  // overlap, at most ten times.
  for (int pass = 0; pass < 10; ++pass) {
    bool any = false;
    for (Player& p : players_) {
      // The holder touches the ball by design and would otherwise be pushed off it.
      if (!p.on_field || p.id == ball_holder_) continue;
      double need = type_of(p).player_size + sp().ball_size;
      Vec rel = p.pos - ball_.pos;
      double d = len(rel);
      if (d >= need) continue;
      Vec dir = d > kEps ? rel * (1.0 / d) : Vec{-1.0, 0.0};
      if (ball_moves) {
        Vec mid = (p.pos + ball_.pos) * 0.5;
        // Each goes half the needed distance from the midpoint, so both move equally far.
        p.pos = mid + dir * (need / 2.0 + kEps);
        ball_.pos = mid - dir * (need / 2.0 + kEps);
        ball_hit = true;
      } else {
        p.pos = ball_.pos + dir * (need + kEps);
      }
      hit[static_cast<std::size_t>(p.id)] = true;
      any = true;
    }
    for (std::size_t i = 0; i < players_.size(); ++i) {
      for (std::size_t j = i + 1; j < players_.size(); ++j) {
        Player& a = players_[i];
        Player& b = players_[j];
        if (!a.on_field || !b.on_field) continue;
        double need = type_of(a).player_size + type_of(b).player_size;
        Vec rel = a.pos - b.pos;
        double d = len(rel);
        if (d >= need) continue;
        Vec dir = d > kEps ? rel * (1.0 / d) : Vec{1.0, 0.0};
        Vec mid = (a.pos + b.pos) * 0.5;
        a.pos = mid + dir * (need / 2.0 + kEps);
        b.pos = mid - dir * (need / 2.0 + kEps);
        hit[i] = hit[j] = true;
        any = true;
      }
    }
    if (!any) break;
  }
  // Applied once per call, however many contacts there were: a speed of 1.0 becomes 0.1 the other
  // way.
  for (std::size_t i = 0; i < players_.size(); ++i)
    if (hit[i]) players_[i].vel = players_[i].vel * -0.1;
  if (ball_hit) ball_.vel = ball_.vel * -0.1;
}

void Model::update_stamina(Player& p) {
  const PlayerType& t = type_of(p);
  const ServerParams& s = sp();
  // Recovery only falls here and comes back through reset_player, whereas effort below can rise
  // again once stamina is high enough.
  if (p.stamina <= s.recover_dec_thr * s.stamina_max && p.recovery > s.recover_min)
    p.recovery = std::max(s.recover_min, p.recovery - s.recover_dec);
  if (p.stamina <= s.effort_dec_thr * s.stamina_max && p.effort > t.effort_min)
    p.effort = std::max(t.effort_min, p.effort - s.effort_dec);
  if (p.stamina >= s.effort_inc_thr * s.stamina_max && p.effort < t.effort_max)
    p.effort = std::min(t.effort_max, p.effort + s.effort_inc);
  double inc = std::min(p.recovery * t.stamina_inc_max, s.stamina_max - p.stamina);
  // With a capacity of zero or more, everything regained is taken from that reserve, and recovery
  // stops when it is empty. A negative setting removes the limit.
  if (s.stamina_capacity >= 0.0) {
    inc = std::min(inc, p.capacity);
    p.capacity -= inc;
  }
  p.stamina += inc;
}

void Model::do_step() {
  in_step_ = true;
  pending_referee_.clear();
  // Remembered because the referee may kick off right away. The step that leaves before_kick_off
  // does not advance the clock, but the one that leaves a goal pause does.
  PlayMode before = mode_;
  referee_before_step();
  bool stands = mode_.mode == Mode::BeforeKickOff || mode_.mode == Mode::TimeOver || mode_.mode == Mode::Goal;
  bool advance = !stands && before.mode != Mode::BeforeKickOff;
  if (advance) {
    ++time_;
    stopped_ = 0;
  } else {
    // Counts the steps that share one value of time_, so that records and commands made while the
    // clock stands can be told apart.
    ++stopped_;
  }
  move_objects();
  collide();
  for (Player& p : players_) {
    if (!p.on_field) continue;
    update_stamina(p);
    p.body_done = p.neck_done = false;
    if (p.tackle_expires > 0) --p.tackle_expires;
    if (p.catch_ban > 0) --p.catch_ban;
  }
  // Collisions may have moved the goalie since move_objects, so the ball is set against it again
  // before the referee looks.
  hold_ball();
  referee_after_step(advance);
  in_step_ = false;

  CycleRecord rec;
  rec.time = time_;
  rec.stopped = stopped_;
  rec.mode = mode_;
  rec.score_l = score_l_;
  rec.score_r = score_r_;
  rec.ball = ball_;
  // A full copy of all players, taken after the referee's decisions and before any message goes
  // out.
  rec.players = players_;
  record_.push_back(std::move(rec));

  std::vector<std::string> words;
  // in_step_ is already false, so anything announced from a sender callback is sent directly and
  // does not join this list. Each client gets referee words first, then sense_body, then players'
  // messages.
  words.swap(pending_referee_);
  for (const std::string& w : words)
    for (const Player& p : players_) send(p.id, "(hear " + std::to_string(time_) + " referee " + w + ")");
  for (const Player& p : players_) send(p.id, sense_body_text(p));
  deliver_hears();
}

void Model::deliver_hears() {
  std::vector<Said> said;
  said.swap(said_);
  const std::string t = std::to_string(time_);
  for (Player& l : players_) {
    if (!l.on_field) continue;
    // Each listener has a separate hearing capacity per team, refilled every step up to hear_max.
    // With a maximum and cost of 2 and a refill of 1, one message per team gets through every
    // second step.
    l.hear_cap_our = std::min(sp().hear_max, l.hear_cap_our + sp().hear_inc);
    l.hear_cap_opp = std::min(sp().hear_max, l.hear_cap_opp + sp().hear_inc);
    std::vector<const Said*> ours, theirs;
    for (const Said& s : said) {
      const Player& speaker = player(s.speaker);
      // A speaker hears its own message without spending capacity.
      if (s.speaker == l.id) {
        send(l.id, "(hear " + t + " self " + s.text + ")");
        continue;
      }
      if (!speaker.on_field || len(speaker.pos - l.pos) > sp().audio_cut_dist) continue;
      (speaker.side == l.side ? ours : theirs).push_back(&s);
    }
    auto pick = [&](std::vector<const Said*>& from, double& cap) {
      // The shuffle makes the choice fair when not all messages fit. The partition then moves the
      // speaker under attention to the front and leaves the rest in random order.
      std::shuffle(from.begin(), from.end(), sense_rng_);
      std::stable_partition(from.begin(), from.end(), [&](const Said* s) {
        const Player& q = player(s->speaker);
        return q.side == l.attention_side && q.unum == l.attention_unum;
      });
      for (const Said* s : from) {
        if (cap < sp().hear_decay) break;
        cap -= sp().hear_decay;
        const Player& q = player(s->speaker);
        // Relative to the body, not the head as in see, and cut towards zero: -12.9 becomes -12.
        int dir = static_cast<int>(std::trunc(deg(norm_rad(angle_of(q.pos - l.pos) - l.body))));
        if (q.side == l.side)
          send(l.id, "(hear " + t + " " + std::to_string(dir) + " our " + std::to_string(q.unum) + " " +
                 s->text + ")");
        else
          send(l.id, "(hear " + t + " " + std::to_string(dir) + " opp " + s->text + ")");
      }
    };
    pick(ours, l.hear_cap_our);
    pick(theirs, l.hear_cap_opp);
  }
}

// ---------------------------------------------------------------- sensors

std::string Model::sense_body_text(const Player& p) const {
  static const char* const kWidth[] = {"narrow", "normal", "wide"};
  double head = p.body + p.neck;
  // This is the velocity left after decay, so it is smaller than the distance just travelled.
  double speed = len(p.vel);
  int speed_dir = static_cast<int>(std::trunc(deg(norm_rad(angle_of(p.vel) - head))));
  int head_angle = static_cast<int>(std::trunc(deg(p.neck)));
  std::string focus = "(focus (target none) (count 0))";
  if (p.attention_side)
    focus = "(focus (target " + std::string(1, p.attention_side) + " " + std::to_string(p.attention_unum) +
        ") (count 1))";
  std::string s = "(sense_body " + std::to_string(time_) + " (view_mode " + (p.high_quality ? "high " : "low ") +
          kWidth[p.view_width] + ") (stamina " + fmt(p.stamina) + " " + fmt(p.effort) + ") (speed " +
          fmt(quantize(speed, 0.01)) + " " + std::to_string(speed_dir) + ") (head_angle " +
          std::to_string(head_angle) + ") (kick " + std::to_string(p.kick_count) + ") (dash " +
          std::to_string(p.dash_count) + ") (turn " + std::to_string(p.turn_count) + ") (say " +
          std::to_string(p.say_count) + ") (turn_neck " + std::to_string(p.turn_neck_count) + ") (catch " +
          std::to_string(p.catch_count) + ") (move " + std::to_string(p.move_count) + ") (change_view " +
          std::to_string(p.change_view_count) +
          ") (arm (movable 0) (expires 0) (target 0 0) (count 0)) " + focus + " (tackle (expires " +
          std::to_string(p.tackle_expires) + ") (count " + std::to_string(p.tackle_count) + ")))";
  return s;
}

std::string Model::see_text(const Player& o) {
  const ServerParams& s = sp();
  static const double kWidthFactor[] = {0.5, 1.0, 2.0};
  const double head = o.body + o.neck;
  // With a visible angle of 90 the cone is 45, 90 or 180 degrees wide, and an object is tested
  // against half of that on either side.
  const double half_cone = rad(s.visible_angle * kWidthFactor[o.view_width] / 2.0);
  const bool high = o.high_quality;
  std::string out = "(see " + std::to_string(time_);

  // Rounding the logarithm makes the error grow with distance: with a step of 0.1, a distance of
  // 31 reads as 30 and 32 as 33.1.
  auto qdist = [&](double d, double q) { return quantize(std::exp(quantize(std::log(d + kEps), q)), 0.1); };
  // DISTCHG and DIRCHG of an object at rel with velocity vel (self velocity removed).
  auto changes = [&](Vec rel, Vec vel, double d, double D) {
    Vec v = vel - o.vel;
    Vec e = rel * (1.0 / d);
    // The radial speed is rounded relative to the true distance and scaled back by the seen one:
    // 0.33 at a distance of 10 becomes 0.4. d must not be zero, which the callers check.
    double dist_chg = D * quantize(dot(v, e) / d, 0.02);
    // Sideways speed over distance is an angle per step: 0.5 at a distance of 10 is 0.05 rad,
    // reported as 2.9 degrees.
    double dir_chg = quantize(deg((v.y * e.x - v.x * e.y) / d), 0.1);
    return " " + fmt(dist_chg) + " " + fmt(dir_chg);
  };

  for (const Landmark& f : kLandmarks) {
    Vec rel = Vec{f.x, f.y} - o.pos;
    double d = len(rel);
    double dir = norm_rad(angle_of(rel) - head);
    std::string dir_s = fmt(std::rint(deg(dir)));
    double D = qdist(d, s.quantize_step_l);
    if (std::fabs(dir) < half_cone) {
      out += std::string(" ((") + f.name + ")";
      if (!high) {
        out += " " + dir_s + ")";
        continue;
      }
      out += " " + fmt(D) + " " + dir_s;
      // The change fields are kept up to 20, dropped half the time at 30 and gone from 40 on. The
      // landmark itself does not move, so they reflect the observer's own motion.
      if (d > kEps && !chance(ramp(D, kUnumFar, kUnumTooFar))) out += changes(rel, Vec(), d, D);
      out += ")";
    } else if (d < s.visible_distance) {
      // Close objects outside the cone are sensed without identity, by kind only.
      out += std::string(" ((") + (f.goal ? "G" : "F") + ")" + (high ? " " + fmt(D) : std::string()) + " " +
         dir_s + ")";
    }
  }

  {
    Vec rel = ball_.pos - o.pos;
    double d = len(rel);
    double dir = norm_rad(angle_of(rel) - head);
    std::string dir_s = fmt(std::rint(deg(dir)));
    double D = qdist(d, s.quantize_step);
    if (std::fabs(dir) < half_cone) {
      if (!high) {
        out += " ((b) " + dir_s + ")";
      } else {
        out += " ((b) " + fmt(D) + " " + dir_s;
        if (d > kEps && !chance(ramp(D, kUnumFar, kUnumTooFar))) out += changes(rel, ball_.vel, d, D);
        out += ")";
      }
    } else if (d < s.visible_distance) {
      out += " ((B)" + (high ? " " + fmt(D) : std::string()) + " " + dir_s + ")";
    }
  }

  for (const Player& q : players_) {
    if (q.id == o.id || !q.on_field) continue;
    Vec rel = q.pos - o.pos;
    double d = len(rel);
    double dir = norm_rad(angle_of(rel) - head);
    std::string dir_s = fmt(std::rint(deg(dir)));
    double D = qdist(d, s.quantize_step);
    std::string dist_s = high ? " " + fmt(D) : std::string();
    if (std::fabs(dir) < half_cone) {
      // Detail is lost in two stages, each with its own draw: first the team name between 40 and
      // 60, then the number between 20 and 40. At 30 the team is known and the number appears
      // about half the time.
      if (chance(ramp(D, kTeamFar, kTeamTooFar))) {
        out += " ((p)" + dist_s + " " + dir_s + ")";
      } else if (chance(ramp(D, kUnumFar, kUnumTooFar))) {
        out += " ((p \"" + q.team + "\")" + dist_s + " " + dir_s + ")";
      } else {
        out += " ((p \"" + q.team + "\" " + std::to_string(q.unum) + (q.goalie ? " goalie" : "") + ")" +
           dist_s + " " + dir_s;
        if (high) {
          if (d > kEps) out += changes(rel, q.vel, d, D);
          else out += " 0 0";
          // Body and neck directions of the other player, both relative to the observer's head.
          out += " " + fmt(std::rint(deg(norm_rad(q.body - head)))) + " " +
             fmt(std::rint(deg(norm_rad(q.body + q.neck - head))));
        }
        if (q.tackle_expires > 0) out += " t";
        out += ")";
      }
    } else if (d < s.visible_distance) {
      out += " ((P)" + dist_s + " " + dir_s + ")";
    }
  }

  // Lines: l, r, t, b with their outward normals.
  struct Line {
    const char* name;
    double normal;     // angle of the outward normal
    double offset;     // signed distance from the observer to the line along the normal
    bool vertical;     // x = const
  };
  // The offset is positive while the observer is inside that line.
  const Line lines[] = {
    {"l", kPi, o.pos.x + kPitchHalfLength, true},
    {"r", 0.0, kPitchHalfLength - o.pos.x, true},
    {"t", -kPi / 2.0, o.pos.y + kPitchHalfWidth, false},
    {"b", kPi / 2.0, kPitchHalfWidth - o.pos.y, false},
  };
  for (const Line& l : lines) {
    double a = norm_rad(l.normal - head);
    // Skips lines that the view direction does not approach, and keeps the cosine below above
    // zero.
    if (std::fabs(a) >= kPi / 2.0) continue;
    double along = l.offset / std::cos(a);
    Vec hit = o.pos + polar(along, head);
    bool within = l.vertical ? std::fabs(hit.y) <= kPitchHalfWidth + kEps
                : std::fabs(hit.x) <= kPitchHalfLength + kEps;
    if (!within) continue;
    // The angle between the line of sight and the line itself, not the bearing of a point: facing
    // the line squarely gives 90, and a normal 30 degrees to one side gives -60.
    double dir = a > 0.0 ? a - kPi / 2.0 : a + kPi / 2.0;
    std::string dir_s = fmt(std::rint(deg(dir)));
    out += std::string(" ((l ") + l.name + ")";
    // An observer beyond the line has a negative distance, which the logarithm in qdist cannot
    // take.
    if (high) out += " " + fmt(qdist(std::fabs(along), s.quantize_step_l));
    out += " " + dir_s + ")";
  }
  out += ")";
  return out;
}

void Model::vis_tick() {
  // Ticks between two see messages. At 37.5 ms per tick, normal width in high quality gets one
  // every 150 ms and narrow in low quality one every tick.
  static const int kTicks[3][2] = {{1, 2}, {2, 4}, {4, 8}};  // [width][high]
  for (Player& p : players_) {
    if (!p.on_field) continue;
    ++p.vis_ticks;
    // Greater-or-equal because change_view can lower the limit below the count already reached.
    if (p.vis_ticks >= kTicks[p.view_width][p.high_quality ? 1 : 0]) {
      p.vis_ticks = 0;
      // Building the text draws from sense_rng_, so without a sender both the work and the draws
      // are skipped.
      if (sender_) send(p.id, see_text(p));
    }
  }
}

}  // namespace servermodel
