// The replay program on a record the live player wrote in a match on the real server:
// it sends the commands the player sent live, cycle by cycle; it refuses what is no match
// record and ends a damaged one as the record allows, without crashing. And the world
// dump's comparison with the server's game log, on real excerpts, gives known figures.
//
// The fixtures (tests/fixtures/replay/) come from self-play matches on the real server
// (20 ms cycles): kestrel7.mat is the match record of the left side's player 7 up to
// cycle 200, kestrel7.rcl the lines of that player in the server's message log of the
// same match; kestrel7-117-122.dump and other9-117-122.dump are the replay's world dumps
// of the left player 7 and the right player 9 for cycles 117-122 of an earlier match,
// match-117-122.rcg those cycles of its game log (they measure the comparison tool, which
// the player's decisions do not touch). A change of the decision changes the commands a record
// replays to: then record the fixture again (README, "Replaying a match").
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_server.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/text_file.h"

namespace {

using testsupport::ReadFile;
using testsupport::Lines;
using testsupport::TempDir;

using namespace std::chrono_literals;

const std::string kFixtures = std::string(SOURCE_DIR) + "/tests/fixtures/replay/";

struct Sent {
  int cycle;
  std::string text;
};

// The commands of the player in the server's message log: "T,S<tab>Recv Team_N: text".
// The init and clang commands of the start-up come before any recorded cycle.
std::vector<Sent> LiveCommands(const std::string& rcl, const std::string& player) {
  std::vector<Sent> sent;
  const std::string mark = "\tRecv " + player + ": ";
  for (const std::string& line : Lines(rcl)) {
    const std::size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    const std::string text = line.substr(at + mark.size());
    if (text.rfind("(init ", 0) == 0 || text.rfind("(clang ", 0) == 0) continue;
    sent.push_back({std::atoi(line.c_str()), text});
  }
  return sent;
}

// The replay program's command list: "cycle<tab>text".
std::vector<Sent> ReplayedCommands(const std::string& list) {
  std::vector<Sent> sent;
  for (const std::string& line : Lines(list)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    sent.push_back({std::atoi(line.c_str()), line.substr(tab + 1)});
  }
  return sent;
}

struct Replayed {
  testsupport::PlayerRun run;
  std::vector<Sent> commands;
};

// Replays the record as the left side's player 7, with the team's option files.
Replayed Replay(const std::string& record) {
  const TempDir dir("replay");
  const std::string list = dir.Path("commands");
  Replayed r;
  r.run = testsupport::RunProgram(std::string(BINARY_DIR) + "/replay",
                                  {"-record", record, "-commands", list, "-file", "data/team.conf", "-file",
                                   "data/player7.conf"},
                                  60s, SOURCE_DIR);
  r.commands = ReplayedCommands(ReadFile(list));
  return r;
}

// The replayed commands are the live ones, in the same order, each in its cycle; the
// server stamps a command with the cycle in which it arrived, which is one later when it
// came after the server's step.
void ExpectSameCommands(const std::vector<Sent>& live, const std::vector<Sent>& replayed) {
  ASSERT_EQ(replayed.size(), live.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    ASSERT_EQ(replayed[i].text, live[i].text) << "command " << i << " of cycle " << live[i].cycle;
    ASSERT_TRUE(live[i].cycle == replayed[i].cycle || live[i].cycle == replayed[i].cycle + 1)
        << live[i].text << ": live in cycle " << live[i].cycle << ", replayed in cycle " << replayed[i].cycle;
  }
}

std::vector<Sent> UpTo(const std::vector<Sent>& commands, int last_cycle) {
  std::vector<Sent> out;
  for (const Sent& s : commands)
    if (s.cycle <= last_cycle) out.push_back(s);
  return out;
}

// ---- The replay of a real record -------------------------------------------------------

TEST(ReplayProgram, RealServerRecordGivesTheCommandsSentLive) {
  const std::vector<Sent> live = LiveCommands(ReadFile(kFixtures + "kestrel7.rcl"), "Kestrel_7");
  ASSERT_GE(live.size(), 900u);
  const Replayed r = Replay(kFixtures + "kestrel7.mat");
  ASSERT_EQ(r.run.exit_status, 0) << r.run.output;
  ExpectSameCommands(live, r.commands);
  // The record reaches into play on: kick-off, the player's moves and dashes.
  EXPECT_EQ(r.commands.back().cycle, 200);
}

// ---- Damaged records -----------------------------------------------------------------

TEST(ReplayProgram, RefusesWhatIsNoMatchRecord) {
  const TempDir dir("replay");
  const std::string record = ReadFile(kFixtures + "kestrel7.mat");
  const std::vector<std::string> lines = Lines(record);
  std::string without_team, start_only;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) without_team += lines[i] + "\n";
    if (i < 5) start_only += lines[i] + "\n";
  }
  struct Case {
    const char* name;
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {"missing", dir.Path("no-such-record"), "Cannot open the match record"},
      {"empty", dir.Write("empty", ""), "is empty"},
      {"not a record", dir.Write("game-log", "ULG6\n(show 1 ((b) 0 0 0 0))\n"), "does not begin with the team name"},
      {"no team line", dir.Write("no-team", without_team), "does not begin with the team name"},
      {"team line only", dir.Write("team-only", lines[0] + "\n"), "holds no init reply after the team name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Replayed r = Replay(c.path);
    EXPECT_EQ(r.run.exit_status, 1) << r.run.output;
    // One console line, which says what is wrong.
    EXPECT_EQ(Lines(r.run.output).size(), 1u) << r.run.output;
    EXPECT_NE(r.run.output.find(c.says), std::string::npos) << r.run.output;
    EXPECT_TRUE(r.commands.empty());
  }
  // A record that ends after its start-up replays nothing, and that is no failure.
  const Replayed r = Replay(dir.Write("start-only", start_only));
  EXPECT_EQ(r.run.exit_status, 0) << r.run.output;
  EXPECT_TRUE(r.commands.empty());
}

// A record cut short, even inside a line, replays to where it ends; a line of an unknown
// label ends the replay there. Up to that point the commands are the live ones.
TEST(ReplayProgram, DamagedRecordEndsWhereTheDamageIs) {
  const TempDir dir("replay");
  const std::string record = ReadFile(kFixtures + "kestrel7.mat");
  const std::vector<Sent> live = LiveCommands(ReadFile(kFixtures + "kestrel7.rcl"), "Kestrel_7");
  // The cut: in the middle of the sense_body of cycle 121, which has no decision then.
  const std::size_t sense = record.find("[Info](sense_body 121 ");
  ASSERT_NE(sense, std::string::npos);
  const std::string cut = record.substr(0, sense + 40);
  // The unknown label: after the decision of cycle 100 and its commands.
  const std::size_t after = record.find("[Exec]", record.find("(p7,t101)"));
  ASSERT_NE(after, std::string::npos);
  const std::size_t line_start = record.rfind('\n', after) + 1;
  const std::string labelled = record.substr(0, line_start) + "(p7,t101)[Bogus]text\n" + record.substr(line_start);

  struct Case {
    const char* name;
    std::string record;
    int last_cycle;  // the last cycle whose decision is replayed
  };
  const Case cases[] = {{"cut inside a line", cut, 120}, {"unknown label", labelled, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Replayed r = Replay(dir.Write("record", c.record));
    ASSERT_EQ(r.run.exit_status, 0) << r.run.output;
    ASSERT_FALSE(r.commands.empty());
    EXPECT_EQ(r.commands.back().cycle, c.last_cycle);
    ExpectSameCommands(UpTo(live, c.last_cycle), r.commands);
  }
}

TEST(ReplayProgram, WrongCommandLine) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-record"}, {"-record", std::string(120, 'x')}}) {
    const auto run = testsupport::RunProgram(std::string(BINARY_DIR) + "/replay", args, 30s, SOURCE_DIR);
    EXPECT_EQ(run.exit_status, 2);
  }
}

// ---- The comparison with the game log ------------------------------------------------------

struct Checked {
  testsupport::PlayerRun run;
  std::vector<std::string> lines;
};

Checked CheckDump(const std::vector<std::string>& args) {
  Checked c;
  c.run = testsupport::RunProgram(std::string(BINARY_DIR) + "/tools/checkdump", args, 30s);
  c.lines = Lines(c.run.output);
  return c;
}

bool HasLine(const Checked& c, const std::string& line) {
  for (const std::string& l : c.lines)
    if (l == line) return true;
  return false;
}

// The figures were worked out from the excerpts by hand (a separate script): the true
// positions of the game log, turned into the right player's frame for player 9.
TEST(CheckDump, RealDumpAgainstTheGameLogGivesKnownFigures) {
  struct Case {
    const char* dump;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"kestrel7-117-122.dump",
       {"player 7 (left): 6 dump blocks measured (0 of them while the clock stood still), 0 without a "
        "picture in the game log",
        "self position           6 values  mean    0.03  p95    0.05  max    0.05 m at cycle 118",
        "self body facing        6 values  mean    2.32  p95    7.76  max    7.76 deg at cycle 118",
        "ball 0-10 m             4 values  mean    5.51  p95   10.81  max   10.81 m at cycle 118",
        "ball 10-20 m            2 values  mean    4.96  p95    5.86  max    5.86 m at cycle 122",
        "ball 20-40 m            0 values",
        "numbered players       91 values  mean    0.96  p95    2.76  max    3.33 m at cycle 122",
        "without number         10 values  mean    1.32  p95    1.41  max    1.41 m at cycle 119",
        "  118     0.05       7.8        7.0   10.81          13  1.19  3.24           1  1.40  1.40"}},
      {"other9-117-122.dump",
       {"player 9 (right): 6 dump blocks measured (0 of them while the clock stood still), 0 without a "
        "picture in the game log",
        "self position           6 values  mean    0.01  p95    0.02  max    0.02 m at cycle 120",
        "self body facing        6 values  mean    1.01  p95    3.97  max    3.97 deg at cycle 121",
        "ball 0-10 m             6 values  mean    0.54  p95    2.12  max    2.12 m at cycle 119",
        "numbered players       91 values  mean    1.02  p95    3.10  max    3.53 m at cycle 121",
        "without number          5 values  mean    1.86  p95    1.87  max    1.87 m at cycle 118"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dump);
    const Checked checked = CheckDump({kFixtures + c.dump, kFixtures + "match-117-122.rcg"});
    ASSERT_EQ(checked.run.exit_status, 0) << checked.run.output;
    for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(checked, line)) << line << "\n" << checked.run.output;
  }
}

// The server may write its game log gzipped; the figures are the same. With -sum no line
// of a cycle.
TEST(CheckDump, GzippedGameLogAndSumsOnly) {
  const TempDir dir("checkdump");
  const std::string gz = dir.Path("match.rcg.gz");
  const std::string command =
      "gzip -c " + testsupport::ShellQuoted(kFixtures + "match-117-122.rcg") + " > " + testsupport::ShellQuoted(gz);
  if (!testsupport::HasProgram("gzip")) GTEST_SKIP() << "no gzip here";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Checked plain = CheckDump({kFixtures + "kestrel7-117-122.dump", kFixtures + "match-117-122.rcg", "-sum"});
  const Checked packed = CheckDump({kFixtures + "kestrel7-117-122.dump", gz, "-sum"});
  ASSERT_EQ(packed.run.exit_status, 0) << packed.run.output;
  EXPECT_EQ(packed.run.output, plain.run.output);
  EXPECT_EQ(plain.lines.size(), 8u) << plain.run.output;
}

TEST(CheckDump, RefusesFilesThatAreNotWhatTheyShouldBe) {
  const TempDir dir("checkdump");
  const std::string dump = kFixtures + "kestrel7-117-122.dump";
  const std::string rcg = kFixtures + "match-117-122.rcg";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"game log given as the dump", {rcg, rcg}, 1},
      {"dump given as the game log", {dump, dump}, 1},
      {"game log without pictures", {dump, dir.Write("no-pictures.rcg", "ULG6\n(team 1 A B 0 0)\n")}, 1},
      {"missing game log", {dump, dir.Path("none.rcg")}, 1},
      {"one file", {dump}, 2},
      {"confidence out of range", {dump, rcg, "-conf", "2"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckDump(c.args).run.exit_status, c.status);
  }
  // Malformed lines of a dump are skipped; the rest is measured.
  std::string damaged = ReadFile(dump);
  damaged.insert(damaged.find("[players]\n") + 10, "7 (x y) 1 2\n");
  const Checked checked = CheckDump({dir.Write("damaged.dump", damaged), rcg, "-sum"});
  EXPECT_EQ(checked.run.exit_status, 0);
  EXPECT_NE(checked.run.output.find("6 dump blocks measured"), std::string::npos) << checked.run.output;
}

}  // namespace
