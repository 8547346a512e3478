// Plays one match on the real simulation server: starts the server with a short cycle and
// its logs in a folder of the caller's, then both teams, each player the way a user starts
// it (from the repository root, data/team.conf then data/playerN.conf, -goalie on for
// number 1, an optional team name), waits for time over and for every process to end, and
// reports how each ended. The caller reads the logs with matchlog.
#ifndef TESTS_MATCH_MATCHRUN_H
#define TESTS_MATCH_MATCHRUN_H

#include <array>
#include <string>
#include <vector>

#include "match/matchlog.h"

namespace matchrun {

// The server binary: the one RCSSSERVER names, else "rcssserver" on PATH; "" with the
// reason in *why when there is none.
std::string FindServer(std::string* why);

// Moves this process (and the children it starts later) into a network namespace of its
// own with only loopback up, so that the match cannot meet another one on the same ports.
// False, with the reason, when the system does not allow it.
bool EnterPrivateNetwork(std::string* why);

// A player port whose two following ports (the coaches') are free as well, for when no
// private namespace can be had; 0 when none is found.
int FreePorts();

struct Config {
  std::string server;        // server binary
  std::string player;        // player binary
  std::string root;          // repository root: the players' working directory
  std::string out_dir;       // logs and every process's output go here
  int step_ms = 20;          // the server's cycle
  int cycles = 2000;         // two halves
  int port = 6000;
  // Team names; "" keeps the one of data/team.conf. The two must differ.
  std::array<std::string, 2> team_names;
  double end_seconds = 5;    // a player must end this long after time over
  double wall_seconds = 300; // the whole match, start to end
};

struct Result {
  std::string error;        // why the match did not reach time over ("" when it did)
  std::vector<matchlog::ProcessEnd> players;  // left 1..11, then right 1..11
  std::string rcg, rcl;     // the server's logs
  double seconds = 0;       // wall time from the server's start to time over
};

Result Play(const Config& config);

}  // namespace matchrun

#endif  // TESTS_MATCH_MATCHRUN_H
