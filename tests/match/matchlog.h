// Reading a finished match from the simulation server's own logs: the game log (.rcg,
// text "ULG" versions 5 and 6: one "(show T ...)" line per step with the ball, every
// player's position and its command counters) and the message log (.rcl: every command a
// player sent and every referee decision, "T,S\t(referee kick_off_l)"). From them it
// counts what each side did and judges the match test's checks; every check returns the
// list of what failed, each entry naming the side, the player or restart and the cycle.
#ifndef TESTS_MATCH_MATCHLOG_H
#define TESTS_MATCH_MATCHLOG_H

#include <array>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace matchlog {

// Index 0 is the left side ('l'), 1 the right ('r').
int SideIndex(char side);

// One player as a show line gives it.
struct PlayerShow {
  int side = 0;
  int unum = 0;
  unsigned state = 0;  // 0: not connected (disabled)
  double x = 0, y = 0;
  std::vector<long> counters;  // kick dash turn catch move turn_neck change_view say tackle ...
};

// One "(show T ...)" line.
struct Show {
  int time = 0;
  double ball_x = 0, ball_y = 0, ball_vx = 0, ball_vy = 0;
  std::vector<PlayerShow> players;
};

// Parses a show line; false (and out untouched in meaning) when it is not one or is malformed.
bool ParseShow(const std::string& line, Show* out);

// One referee decision of the message log: "T,S\t(referee WORD)".
struct RefereeCall {
  int time = 0;
  int stopped = 0;
  std::string word;
};
bool ParseReferee(const std::string& line, RefereeCall* out);

// The body commands whose counters show that a player acted in a cycle: kick, dash, turn,
// catch, move and tackle.
long BodyCommands(const std::vector<long>& counters);

// A kick seen in the game log: the kicker's kick counter grew in the step to `time`.
struct Kick {
  int time = 0;
  int side = 0;
  int unum = 0;
  bool shot = false;         // sends the ball fast toward the goal mouth it attacks
  bool moved_ball = false;   // the ball's velocity changed in that step beyond its decay
  double distance = -1;      // from the kicker to the ball at the show before the step
};

// A ball whose velocity went from `before` to `after` in one step was pushed (kicked,
// caught, bounced) rather than left to its decay and its noise.
bool BallPushed(double vx_before, double vy_before, double vx_after, double vy_after, double decay);

// A restart the referee awarded and what came of it.
struct Restart {
  int time = 0;
  int stopped = 0;
  std::string word;   // e.g. "kick_in_l"
  int side = 0;       // the side it belongs to
  std::string next;   // the next referee decision ("play_on" when taken), "" if none
  int next_time = -1;
  int taker_side = -1;  // side of the kick that put the ball in play, -1 if none seen
  double reach = -1;    // the entitled side's nearest player's distance to the ball at the
                        // award, -1 when the game log has no show of that cycle
  bool Taken() const;   // the entitled side put the ball in play
};

struct SideFigures {
  std::string team;
  int goals = 0;
  int kicks = 0;
  int passes = 0;       // a kick followed by a teammate's kick
  int passes_lost = 0;  // a kick followed by an opponent's kick
  int shots = 0;
  int tackles = 0;
  int catches = 0;      // the referee's goalie_catch_ball for this side
};

struct PlayerFigures {
  int first_cycle = -1;       // first show in which it is connected
  bool goalie = false;
  int cycles = 0;             // steps looked at after its first show
  int cycles_with_body = 0;   // of them, steps in which a body counter grew
  int cycles_holding = 0;     // steps not looked at: the goalkeeper holds a caught ball
  int cycles_frozen = 0;      // steps not looked at: its own tackle holds it (the server
                              // carries out and counts no body command meanwhile)
};

struct MatchRecord {
  std::array<SideFigures, 2> sides;
  std::map<std::pair<int, int>, PlayerFigures> players;  // (side, unum)
  std::vector<Kick> kicks;
  std::vector<Restart> restarts;
  std::vector<RefereeCall> referee;
  int first_cycle = -1;  // of the first show
  int last_cycle = 0;
  int shows = 0;
  bool time_over = false;
  int drop_ball_time = 100;  // the server's, from the game log's parameters
  int tackle_cycles = 10;     // likewise: a tackle holds the player this many steps
  int skipped_lines = 0;              // malformed lines
  std::vector<std::string> skipped;  // the first of them, with their line numbers
};

// Reads a game log and a message log into one record.
MatchRecord ReadMatch(std::istream& rcg, std::istream& rcl);
bool ReadMatchFiles(const std::string& rcg_path, const std::string& rcl_path, MatchRecord* out,
                    std::string* error);

// "Kestrel (left)" for messages.
std::string SideName(const MatchRecord& match, int side);

// Check 1: all 22 players connected before the first cycle of play and each grew a body
// counter in at least `min_share` of the cycles after it connected.
std::vector<std::string> CheckPlayersAct(const MatchRecord& match, double min_share);

// A restart that the end of the half cuts short is excused when the entitled side could
// not have taken it: its nearest player, running kRunPerCycle metres a cycle, needed
// more cycles than the half left, on top of kLateAwardCycles to turn, start and kick.
constexpr double kRunPerCycle = 1.0;
constexpr int kLateAwardCycles = 10;

// Check 2: every restart was taken by the side it belongs to; no free_kick_fault.
// Restarts cut short by the end of the half are excused when the half left the side less
// time than the server gives it to take a restart (drop_ball_time, after which it drops
// the ball), or when no player could reach the ball in time.
std::vector<std::string> CheckRestartsTaken(const MatchRecord& match);

// Check 3: each side kicks, completes a pass, shoots and tackles, and its goalkeeper catches.
// Without `chances` only the kicks and the completed passes are asked for: check 3a, the
// form the match test makes (it only prints the shots, tackles and catches).
std::vector<std::string> CheckBallPlayed(const MatchRecord& match, bool chances = true);

// How one player process ended.
struct ProcessEnd {
  std::string name;      // e.g. "Kestrel 3"
  bool ended = false;    // ended by itself (not killed by the runner)
  bool exited = false;   // ended through exit(), not a signal
  int status = -1;       // exit status, or the signal number when !exited
  double seconds_after_time_over = 0;  // when it ended, counted from time over
  std::string output;    // what it printed (stdout and stderr)
};

// Check 4: every process ended by itself within `max_seconds` of time over, with status 0
// and "ByeBye..." in its output, and printed no sanitizer report.
std::vector<std::string> CheckProcessesEnd(const std::vector<ProcessEnd>& ends, double max_seconds);

// The first line of a sanitizer report in a process's output, "" if there is none.
std::string SanitizerReport(const std::string& output);

// A few lines on the match: score, per-side kicks, passes, shots, tackles, catches, the
// referee's decisions by count and every restart not taken.
std::string Summary(const MatchRecord& match);

}  // namespace matchlog

#endif  // TESTS_MATCH_MATCHLOG_H
