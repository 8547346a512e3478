// A whole match on the real simulation server: the team against a second copy of itself
// under another name, two halves of 1000 cycles with a short cycle, judged from the
// server's own logs. Skipped when no server is installed (RCSSSERVER names the binary, or
// rcssserver is on PATH). The logs and every process's output stay in the build folder's
// match-test/ (or the folder MATCH_TEST_DIR names), for a look after a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "match/matchlog.h"
#include "match/matchrun.h"

namespace {

// What the match is judged on; every check must hold:
//   1  players act: 22 players connect, and each sends a body command in 95 % of its cycles;
//   2  restarts taken: every restart is taken by the side it belongs to, no free_kick_fault;
//   3a ball moved: each side kicks and completes a pass;
//   4  processes end: every player ends by itself with status 0 and "ByeBye...".
// Shots, tackles and goalkeeper catches are only printed, in the summary: the team shoots
// only along a direction it sees open, and from beyond about 12 m a goalkeeper in place
// leaves none, so a match of 2000 cycles often holds no shot, and the tackles and catches
// depend on the other side's chances.

// A player must grow a body-command counter in this share of its cycles.
constexpr double kMinActingShare = 0.95;

// The cycle is shortened to play faster than real time, but not so far that a busy machine
// (a compiler or a second match beside the test) makes the players miss cycles: at 20 ms a
// delay of a few milliseconds shared by all processes cost every player 5-8 % of its cycles.
#if defined(__SANITIZE_ADDRESS__)
// The instrumented players run several times slower: a longer cycle keeps them in step.
constexpr int kStepMs = 80;
constexpr double kEndSeconds = 12;  // leak checking at exit takes a while
#else
constexpr int kStepMs = 40;
constexpr double kEndSeconds = 8;
#endif
constexpr int kCycles = 2000;

// Prints a check's findings; returns whether it failed.
bool Report(const char* name, const std::vector<std::string>& failures) {
  std::cout << name << ": " << (failures.empty() ? "holds" : "FAILS") << '\n';
  for (const std::string& f : failures) std::cout << "    " << f << '\n';
  return !failures.empty();
}

TEST(MatchOnServer, TwoCopiesOfTheTeamPlayTwoHalves) {
  std::string why;
  const std::string server = matchrun::FindServer(&why);
  // A server that is named but not there is a broken set-up, not a missing server.
  const char* named = std::getenv("RCSSSERVER");
  ASSERT_FALSE(server.empty() && named != nullptr && *named != '\0') << why;
  if (server.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(access(BINARY_DIR "/player", X_OK), 0) << "no player program in " BINARY_DIR;

  matchrun::Config config;
  config.server = server;
  config.player = BINARY_DIR "/player";
  config.root = SOURCE_DIR;
  const char* dir = std::getenv("MATCH_TEST_DIR");
  config.out_dir = dir != nullptr && *dir != '\0' ? dir : BINARY_DIR "/match-test";
  config.step_ms = kStepMs;
  config.cycles = kCycles;
  // The left team keeps the name of data/team.conf, the right one is renamed.
  config.team_names = {"", "Mirror"};
  config.end_seconds = kEndSeconds;
  // Connecting, two halves, the pauses after goals and at half time, and the end.
  config.wall_seconds = 120 + kCycles * kStepMs * 1.5 / 1000;
  if (!matchrun::EnterPrivateNetwork(&why)) {
    config.port = matchrun::FreePorts();
    ASSERT_NE(config.port, 0) << "no free ports";
    std::cout << "match on port " << config.port << " of the host (" << why << ")\n";
  }

  const matchrun::Result result = matchrun::Play(config);
  std::cout << "logs: " << config.out_dir << "  (" << result.seconds << " s to time over, "
            << kStepMs << " ms a cycle)\n";
  ASSERT_TRUE(result.error.empty()) << result.error;

  matchlog::MatchRecord match;
  ASSERT_TRUE(matchlog::ReadMatchFiles(result.rcg, result.rcl, &match, &why)) << why;
  std::cout << matchlog::Summary(match);
  ASSERT_TRUE(match.time_over) << "the message log holds no time_over";

  double last_end = 0;
  for (const matchlog::ProcessEnd& e : result.players)
    if (e.ended && e.seconds_after_time_over > last_end) last_end = e.seconds_after_time_over;
  std::cout << "  the last player ended " << last_end << " s after time over\n";

  bool failed = false;
  failed |= Report("1 players act", matchlog::CheckPlayersAct(match, kMinActingShare));
  failed |= Report("2 restarts taken", matchlog::CheckRestartsTaken(match));
  failed |= Report("3a ball moved", matchlog::CheckBallPlayed(match, false));
  failed |= Report("4 processes end", matchlog::CheckProcessesEnd(result.players, kEndSeconds));
  std::cout << "not checked, only printed above: shots, tackles, goalkeeper catches\n";
  std::cout.flush();
  EXPECT_FALSE(failed) << "a check failed (see above)";
}

}  // namespace
