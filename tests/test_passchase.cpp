// The intercepted-pass chase (build/tools/passchase) on a hand-made game log
// (tests/fixtures/passchase/): one picture per case, with default player types (speed
// at most 1.05, decay 0.4, inertia 5, dash rate 0.006, effort 1: 0.6 m a cycle from
// rest; kickable reach 0.3 + 0.7 + 0.085 = 1.085) and the ball's decay 0.94. The
// figures were worked out by hand, for instance:
//   l3 at (2, 1.5) faces the ball's line at rest; the ball runs from (0, 0) at 2 m a
//      cycle along y = 0: one full dash puts him at (2, 0.9), 0.9 from the ball: 1.
//   l6 at rest at (0, 0), the ball one cycle on at (0.3, 1.05): a full dash ends 1.09
//      from it, a half dash (0.3 m) 1.05: 1 with the half dash, 2 with full dashes.
//   r1, a goalkeeper, sees the ball pass 1.15 beside him: within the catch reach
//      (1.2), not the kickable one; r2 stands mirrored to him as a field player: 25.
//   r5 runs at 0.4 m a cycle away from a ball behind him: the inertia lets him turn 60
//      degrees, then 100, then the rest: 7 cycles (5 were the turn unlimited).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/text_file.h"
#include "tools/gamelog/chase.h"
#include "tools/gamelog/gamelog.h"

namespace {

using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::ShellQuoted;
using testsupport::TempDir;

const std::string kFixtures = std::string(SOURCE_DIR) + "/tests/fixtures/passchase/";
const std::string kTool = std::string(BINARY_DIR) + "/tools/passchase";

struct ToolRun {
  int status = -1;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

// Runs the tool through the shell: `arguments` as they stand (quoted by the caller),
// with standard input from `input` when it is given.
ToolRun Chase(const std::string& arguments, const std::string& input = "") {
  const TempDir dir("passchase");
  std::string command =
      ShellQuoted(kTool) + " " + arguments + " > " + ShellQuoted(dir.Path("out")) + " 2> " + ShellQuoted(dir.Path("err"));
  if (!input.empty()) command += " < " + ShellQuoted(input);
  ToolRun run;
  run.status = testsupport::ExitStatus(std::system(command.c_str()));
  run.out = Lines(ReadFile(dir.Path("out")));
  run.err = Lines(ReadFile(dir.Path("err")));
  return run;
}

const std::vector<std::string> kExpected = {
    // (a) l3 at rest facing the ball's line: one dash; l4 two; the opponent r9 four. The
    // passer l2, next to the ball, is left out; r10's type lacks a parameter. The second
    // picture of cycle 100 (the ball elsewhere) is not the one chased.
    "l 100 -> r9 106 (6)  tool l3 1, r9 4  chase l3 1, l4 2 | r9 4, -  taker 4  teammate first",
    // (e) the same picture, but the taker had the ball after two cycles: faster than the model.
    "l 100 -> r9 102 (2)  tool l3 1, r9 4  chase l3 1, l4 2 | r9 4, -  taker 4  teammate first  taker faster "
    "than the model",
    // (c) l6 reaches the ball with a half dash, where a full dash would take him past it.
    "l 300 -> r7 308 (8)  tool -, r7 3  chase l6 1, - | r7 6, -  taker 6  teammate first",
    // (d) the goalkeeper r1 with the catch reach; l11's slot has no player (state 0).
    "l 400 -> r1 402 (2)  tool l10 9, -  chase l10 40, - | r1 1, r2 25  taker 1  opponent first",
    // (b) r5, moving fast, turns in steps his inertia allows.
    "r 200 -> l7 208 (8)  tool r5 7, l7 6  chase r5 7, - | l7 6, -  taker 6  opponent first",
    // Mirrored players: level.
    "r 600 -> l4 602 (2)  tool r3 1, l4 1  chase r3 1, - | l4 1, -  taker 1  level",
    "side l: 4 cases, teammate first 3, level 0, opponent first 1, taker faster than the model 1",
    "side r: 2 cases, teammate first 0, level 1, opponent first 1, taker faster than the model 0",
    "both: 6 cases, teammate first 3, level 1, opponent first 2, taker faster than the model 1",
};

TEST(PassChase, HandWorkedCasesGiveTheirFigures) {
  const ToolRun run = Chase(ShellQuoted(kFixtures + "match.rcg") + " " + ShellQuoted(kFixtures + "list.txt"));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kExpected);
  // The other lines of the list pass silently; the damaged intercepted passes, the one
  // without a picture and the incomplete player type get one line each.
  EXPECT_EQ(run.err, (std::vector<std::string>{
                         "passchase: player type 1 lacks effort_max: its players are left out",
                         "passchase: list line 11: the game log has no picture of cycle 500: skipped",
                         "passchase: list line 12: cannot read the intercepted pass: skipped",
                         "passchase: list line 13: cannot read the intercepted pass: skipped",
                     }));
}

// The list from standard input, omitted or "-"; the game log gzipped.
TEST(PassChase, ListFromStandardInputAndGzippedLog) {
  const std::string list = kFixtures + "list.txt";
  EXPECT_EQ(Chase(ShellQuoted(kFixtures + "match.rcg"), list).out, kExpected);
  EXPECT_EQ(Chase(ShellQuoted(kFixtures + "match.rcg") + " -", list).out, kExpected);
  const TempDir dir("passchase");
  const std::string gz = dir.Path("match.rcg.gz");
  if (!testsupport::HasProgram("gzip")) GTEST_SKIP() << "no gzip here";
  ASSERT_EQ(std::system(("gzip -c " + ShellQuoted(kFixtures + "match.rcg") + " > " + ShellQuoted(gz)).c_str()), 0);
  EXPECT_EQ(Chase(ShellQuoted(gz) + " " + ShellQuoted(list)).out, kExpected);
}

TEST(PassChase, RefusesWhatItCannotRead) {
  const TempDir dir("passchase");
  const std::string rcg = ShellQuoted(kFixtures + "match.rcg");
  const std::string list = ShellQuoted(kFixtures + "list.txt");
  std::string no_params = ReadFile(kFixtures + "match.rcg");
  no_params.erase(no_params.find("(server_param"), no_params.find("(player_param") - no_params.find("(server_param"));
  std::string no_decay = ReadFile(kFixtures + "match.rcg");
  no_decay.erase(no_decay.find("(ball_decay 0.94)"), 17);
  struct Case {
    const char* name;
    std::string arguments;
    int status;
  };
  const Case cases[] = {
      {"missing game log", ShellQuoted(dir.Path("none.rcg")) + " " + list, 1},
      {"the list given as the game log", list + " " + list, 1},
      {"game log without pictures", ShellQuoted(dir.Write("no-pictures.rcg", "ULG6\n(team 1 A B 0 0)\n")) + " " + list, 1},
      {"game log without server parameters", ShellQuoted(dir.Write("no-params.rcg", no_params)) + " " + list, 1},
      {"server parameters without the ball's decay", ShellQuoted(dir.Write("no-decay.rcg", no_decay)) + " " + list, 1},
      {"missing list", rcg + " " + ShellQuoted(dir.Path("none.txt")), 1},
      {"no arguments", "", 2},
      {"three arguments", rcg + " " + list + " " + list, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = Chase(c.arguments, kFixtures + "list.txt");
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.empty());
    EXPECT_FALSE(run.err.empty());
  }
}

// ---- The reader and the model, unit by unit ------------------------------------------------

TEST(GameLogReader, ReadsPicturesAndParameters) {
  gamelog::GameLog log;
  ASSERT_TRUE(gamelog::ReadGameLog(kFixtures + "match.rcg", log, "test"));
  EXPECT_EQ(log.pictures.size(), 5u);
  ASSERT_EQ(log.pictures[100].size(), 2u);  // both pictures of a cycle, in order
  EXPECT_EQ(log.pictures[100][0].ball.vel.x, 2.0);
  EXPECT_EQ(log.pictures[100][1].ball.pos.x, 40.0);
  const gamelog::Player& goalie = log.pictures[400][0].players[1][1];
  EXPECT_TRUE(goalie.present);
  EXPECT_EQ(goalie.state, 0x9u);
  const gamelog::Player& runner = log.pictures[200][0].players[1][5];
  EXPECT_EQ(runner.vel.x, 0.4);
  EXPECT_FALSE(log.pictures[200][0].players[1][4].present);
  // Text values are passed over.
  EXPECT_EQ(log.server_params.count("coach_msg_file"), 0u);
  EXPECT_EQ(log.server_params.at("maxmoment"), 180.0);
  gamelog::PlayerType type;
  std::string missing;
  ASSERT_TRUE(gamelog::GetPlayerType(log.type_params.at(0), type, missing));
  EXPECT_EQ(type.dash_power_rate, 0.006);
  EXPECT_FALSE(gamelog::GetPlayerType(log.type_params.at(1), type, missing));
  EXPECT_EQ(missing, "effort_max");
}

TEST(GameLogReader, ShowLines) {
  struct Case {
    const char* line;
    bool read;
    double ball_vx;
    bool player;
  };
  const Case cases[] = {
      {"(show 7 ((b) 1 2 0.5 -0.5) ((l 3) 0 0x1 1 2 0.1 0.2 30 -10))", true, 0.5, true},
      {"(show 7 ((b) 1 2) ((l 3) 0 0x1 1 2 0.1 0.2 30 -10))", true, 0.0, true},  // no ball velocity
      {"(show 7 ((b) 1 2 0 0) ((l 12) 0 0x1 1 2 0.1 0.2 30 -10))", true, 0.0, false},
      {"(show 7 ((b) 1 2 0 0) ((l 3) 0 0x1 1 2 0.1))", true, 0.0, false},
      {"(show 7 ((l 3) 0 0x1 1 2 0.1 0.2 30 -10))", false, 0.0, false},  // no ball
      {"(show x ((b) 1 2 0 0))", false, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int cycle = 0;
    gamelog::Picture picture;
    ASSERT_EQ(gamelog::ParseShow(c.line, cycle, picture), c.read);
    if (!c.read) continue;
    EXPECT_EQ(cycle, 7);
    EXPECT_EQ(picture.ball.vel.x, c.ball_vx);
    EXPECT_EQ(picture.players[0][3].present, c.player);
    if (c.player) {
      EXPECT_EQ(picture.players[0][3].neck, -10.0);
    }
  }
}

// speed max, decay, inertia, dash rate, size, kickable margin, effort max
const gamelog::PlayerType kDefaultType{1.05, 0.4, 5, 0.006, 0.3, 0.7, 1};

TEST(ChaseModel, BallPathAndFigures) {
  const gamelog::ServerParams server{0.94, 0.085, 1.2, 180};
  const std::vector<gamelog::Vec> path = gamelog::BallPath({{0, 0}, {2, 0}}, 0.94, 3);
  ASSERT_EQ(path.size(), 4u);
  EXPECT_DOUBLE_EQ(path[2].x, 3.88);
  EXPECT_DOUBLE_EQ(path[3].x, 3.88 + 2 * 0.94 * 0.94);

  struct Case {
    const char* name;
    gamelog::Ball ball;
    gamelog::Vec pos, vel;
    double body;
    bool goalie;
    int cycles;
  };
  const Case cases[] = {
      {"within reach now", {{1, 0}, {2, 0}}, {0, 0}, {0, 0}, 0, false, 0},
      {"one dash to the ball's line", {{0, 0}, {2, 0}}, {2, 1.5}, {0, 0}, -90, false, 1},
      {"half dash where a full one passes it", {{0.3, 2.55}, {0, -1.5}}, {0, 0}, {0, 0}, 0, false, 1},
      {"beside the ball's line: catch reach", {{-2, 1.15}, {2, 0}}, {0, 0}, {0, 0}, 0, true, 1},
      {"beside the ball's line: kick reach", {{-2, 1.15}, {2, 0}}, {0, 0}, {0, 0}, 0, false, 25},
      {"turning while running", {{-2, 0}, {-0.3, 0}}, {0, 0}, {0.4, 0}, 0, false, 7},
      {"a ball far too fast", {{0, 0}, {30, 0}}, {0, 5}, {0, 0}, 0, false, gamelog::kNeverReached},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gamelog::Player p;
    p.present = true;
    p.state = 0x1;
    p.pos = c.pos;
    p.vel = c.vel;
    p.body = c.body;
    EXPECT_EQ(gamelog::ChaseCycles(p, kDefaultType, server, gamelog::BallPath(c.ball, 0.94, gamelog::kChaseTargets),
                                   c.goalie),
              c.cycles);
  }
}

}  // namespace
