// Reading the simulation server's game and message logs and judging a match from them:
// real excerpts of matches on the server (tests/fixtures/match/, trimmed to the players
// that matter) and small scenes written in the same line format.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "match/matchlog.h"

namespace {

using matchlog::MatchRecord;

const std::string kFixtures = SOURCE_DIR "/tests/fixtures/match/";

std::string FirstLine(const std::string& path, const std::string& prefix) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

bool Mentions(const std::vector<std::string>& lines, const std::string& what) {
  for (const std::string& l : lines)
    if (l.find(what) != std::string::npos) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A player of a scene: its counters are given as totals so far.
struct ScenePlayer {
  char side;
  int unum;
  long kick = 0, dash = 0, tackle = 0;
  unsigned state = 1;  // 0x9 for a goalkeeper, 0 not connected
  double x = -10, y = 5;
};

// One show line in the server's format (game log version 6).
std::string ShowLine(int time, const std::vector<ScenePlayer>& players, double bx = 0,
                     double by = 0, double bvx = 0, double bvy = 0) {
  std::ostringstream o;
  o << "(show " << time << " ((b) " << bx << ' ' << by << ' ' << bvx << ' ' << bvy << ')';
  for (const ScenePlayer& p : players)
    o << " ((" << p.side << ' ' << p.unum << ") 0 0x" << std::hex << p.state << std::dec
      << ' ' << p.x << ' ' << p.y << " 0 0 0 0 (v h 90) (fp 0 0) (s 8000 1 1 130600) (c " << p.kick << ' ' << p.dash
      << " 0 0 0 0 0 0 " << p.tackle << " 0 0 0))";
  o << ")\n";
  return o.str();
}

MatchRecord Read(const std::string& rcg, const std::string& rcl) {
  std::istringstream g(rcg), m(rcl);
  return matchlog::ReadMatch(g, m);
}

MatchRecord ReadFixture(const std::string& rcg, const std::string& rcl) {
  MatchRecord m;
  std::string error;
  EXPECT_TRUE(matchlog::ReadMatchFiles(kFixtures + rcg, rcl.empty() ? "/dev/null" : kFixtures + rcl,
                                       &m, &error))
      << error;
  return m;
}

TEST(MatchLogLines, ShowLineOfTheServer) {
  const std::string line = FirstLine(kFixtures + "play.rcg", "(show ");
  matchlog::Show s;
  ASSERT_TRUE(matchlog::ParseShow(line, &s)) << line;
  EXPECT_EQ(s.time, 1913);
  EXPECT_DOUBLE_EQ(s.ball_x, 38.379);
  EXPECT_DOUBLE_EQ(s.ball_vy, 0.1313);
  ASSERT_EQ(s.players.size(), 3u);
  EXPECT_EQ(s.players[0].side, 0);
  EXPECT_EQ(s.players[0].unum, 1);
  EXPECT_EQ(s.players[0].state, 0x9u);  // connected goalkeeper
  EXPECT_EQ(s.players[2].side, 1);
  ASSERT_EQ(s.players[1].counters.size(), 12u);
  EXPECT_EQ(s.players[1].counters[0], 66);   // kicks
  EXPECT_EQ(s.players[1].counters[1], 756);  // dashes
  EXPECT_EQ(matchlog::BodyCommands(s.players[1].counters), 66 + 756 + 1194 + 0 + 2 + 0);
}

TEST(MatchLogLines, MalformedShowLinesAreRefused) {
  const std::string good = ShowLine(5, {{'l', 1}});
  matchlog::Show s;
  ASSERT_TRUE(matchlog::ParseShow(good, &s)) << good;
  const char* const bad[] = {
      "(show 5 ((b) 0 0 0 0) ((l 1) 0 0x1 1 2 0 0 0 0 (c 1 2 3 4 5 6 7 8 9 0 0 0))",  // open
      "(show 5 ((l 1) 0 0x1 1 2 0 0 0 0 (c 1 2 3 4 5 6 7 8 9 0 0 0)))",          // no ball
      "(show x ((b) 0 0 0 0))",                                                 // time
      "(show 5 ((b) 0 0 0))",                                                   // short ball
      "(show 5 ((b) 0 nan 0 0))",                                               // not finite
      "(show 5 ((b) 0 0 0 0) ((l 12) 0 0x1 1 2 0 0 0 0 (c 1 2 3 4 5 6 7 8 9 0 0 0)))",
      "(show 5 ((b) 0 0 0 0) ((x 1) 0 0x1 1 2 0 0 0 0 (c 1 2 3 4 5 6 7 8 9 0 0 0)))",
      "(show 5 ((b) 0 0 0 0) ((l 1) 0 0x1 1 2 0 0 0 0 (c 1 -2 3 4 5 6 7 8 9 0 0 0)))",
      "(show 5 ((b) 0 0 0 0) ((l 1) 0 0x1 1 2 0 0 0 0 (c 1 2 3)))",              // few counters
      "(show 5 ((b) 0 0 0 0) ((l 1) 0 0x1 1 2 0 0 0 0 (v h 90)))",               // none
      "(playmode 5 play_on)",
  };
  for (const char* line : bad) EXPECT_FALSE(matchlog::ParseShow(line, &s)) << line;
}

TEST(MatchLogLines, RefereeLines) {
  struct Case {
    const char* line;
    bool ok;
    int time, stopped;
    const char* word;
  };
  const Case cases[] = {
      {"0,300\t(referee kick_off_l)", true, 0, 300, "kick_off_l"},
      {"1000,99\t(referee kick_off_r)", true, 1000, 99, "kick_off_r"},
      {"847,0\t(referee) free_kick_r", true, 847, 0, "free_kick_r"},
      {"847,0\tRecv Left_10: (kick 47.25 89.47)", false, 0, 0, ""},
      {"847\t(referee play_on)", false, 0, 0, ""},
      {"x,0\t(referee play_on)", false, 0, 0, ""},
      {"12,0\t(referee play_on", false, 0, 0, ""},
      {"12,0\t(referee )", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    matchlog::RefereeCall call;
    ASSERT_EQ(matchlog::ParseReferee(c.line, &call), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(call.time, c.time) << c.line;
    EXPECT_EQ(call.stopped, c.stopped) << c.line;
    EXPECT_EQ(call.word, c.word) << c.line;
  }
}

TEST(MatchLogPlay, KicksPassesAndShotsOfARealExcerpt) {
  // Kestrel's 10 shoots (1915) and dribbles on (1916); its 8 kicks three times, its 9 once
  // and then Mirror's 6 wins the ball (1987).
  const MatchRecord m = ReadFixture("play.rcg", "");
  EXPECT_EQ(m.sides[0].team, "Kestrel");
  EXPECT_EQ(m.sides[1].team, "Mirror");
  ASSERT_EQ(m.kicks.size(), 7u);
  EXPECT_EQ(m.kicks[0].time, 1915);
  EXPECT_EQ(m.kicks[0].unum, 10);
  EXPECT_TRUE(m.kicks[0].shot);
  for (size_t i = 1; i < m.kicks.size(); ++i) EXPECT_FALSE(m.kicks[i].shot) << m.kicks[i].time;
  EXPECT_EQ(m.sides[0].kicks, 6);
  EXPECT_EQ(m.sides[0].shots, 1);
  EXPECT_EQ(m.sides[0].passes, 2);  // 10 to 8, 8 to 9
  EXPECT_EQ(m.sides[0].passes_lost, 1);
  EXPECT_EQ(m.sides[1].kicks, 1);
  EXPECT_EQ(m.sides[1].passes, 0);
  EXPECT_EQ(m.skipped_lines, 0);
}

TEST(MatchLogPlay, ShotNeedsPaceDirectionAndTheGoalMouth) {
  struct Case {
    char side;
    double x, y, vx, vy;
    bool shot;
  };
  const Case cases[] = {
      {'l', 40, 0, 2, 0, true},      // straight at the right goal
      {'l', 40, 0, 1.4, 0, false},   // too slow
      {'l', 10, 0, 2.5, 0, false},   // too far out
      {'l', 40, 0, -2, 0, false},    // the wrong way
      {'l', 40, 0, 2, 1.2, false},   // wide of the post
      {'r', -40, 3, -2, 0, true},    // the right side attacks the left goal
      {'r', -40, 3, 2, 0, false},
  };
  for (const Case& c : cases) {
    const std::string rcg = ShowLine(1, {{c.side, 9}}) +
                            ShowLine(2, {{c.side, 9, 1}}, c.x, c.y, c.vx, c.vy);
    const MatchRecord m = Read(rcg, "");
    ASSERT_EQ(m.kicks.size(), 1u);
    EXPECT_EQ(m.kicks[0].shot, c.shot) << c.side << ' ' << c.x << ' ' << c.vx << ' ' << c.vy;
  }
}

TEST(MatchLogRestarts, OtherSidesKickInTheCatchsCycleIsNotTheTaker) {
  // Real excerpts of a goalkeeper's catch and the free kick it is awarded, trimmed to the
  // keeper and one opponent.
  struct Case {
    const char* rcg;
    const char* rcl;
    int kicked_at;
    const char* what;
  } cases[] = {
      // Left's 10 kicks in the cycle in which Right's keeper catches the ball (847),
      // logged before the award: the server applies it in the catch's step, the ball
      // stopped by the catch. The keeper takes the free kick at 900.
      {"restart.rcg", "restart.rcl", 900, "kick logged before the award"},
      // Kestrel's 10 kicks at 182 and 183 (the second shows at 184), Mirror's keeper
      // catches in cycle 184, and Kestrel's 10 sends a kick into the same cycle that the
      // server takes after the award and refuses. The keeper moves twice and kicks at 237;
      // the ball leaves him in the show of 238.
      {"restart-catch.rcg", "restart-catch.rcl", 237, "kick logged after the award"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MatchRecord m = ReadFixture(c.rcg, c.rcl);
    ASSERT_EQ(m.restarts.size(), 1u);
    const matchlog::Restart& r = m.restarts[0];
    EXPECT_EQ(r.word, "free_kick_r");
    EXPECT_EQ(r.next, "play_on");
    EXPECT_EQ(r.next_time, c.kicked_at);
    EXPECT_EQ(r.taker_side, 1);
    EXPECT_TRUE(r.Taken());
    EXPECT_EQ(m.sides[1].catches, 1);
    EXPECT_TRUE(matchlog::CheckRestartsTaken(m).empty()) << Joined(matchlog::CheckRestartsTaken(m));
  }
}

TEST(MatchLogRestarts, EachRestartNotTakenIsNamed) {
  const std::string rcl =
      "0,300\t(referee kick_off_l)\n"
      "100,0\t(referee drop_ball)\n"
      "100,0\t(referee play_on)\n"
      "200,0\t(referee kick_in_r)\n"
      "230,0\t(referee play_on)\n"
      "400,0\t(referee goal_kick_l)\n"
      "420,0\t(referee free_kick_fault_l)\n"
      "420,0\t(referee free_kick_r)\n"
      "450,0\t(referee play_on)\n"
      "880,0\t(referee corner_kick_r)\n"
      "1000,0\t(referee half_time)\n"
      "1000,99\t(referee kick_off_r)\n"
      "1020,0\t(referee play_on)\n"
      "1500,0\t(referee offside_l)\n"
      "1500,0\t(referee free_kick_fault_r)\n"
      "1990,0\t(referee indirect_free_kick_l)\n";
  const MatchRecord m = Read("", rcl);
  ASSERT_EQ(m.restarts.size(), 7u);
  const std::vector<std::string> failures = matchlog::CheckRestartsTaken(m);
  EXPECT_EQ(failures.size(), 5u) << Joined(failures);
  EXPECT_TRUE(Mentions(failures, "kick_off_l at cycle 0 for left (left): not taken, drop_ball at cycle 100"))
      << Joined(failures);
  EXPECT_TRUE(Mentions(failures, "goal_kick_l at cycle 400 for left (left): free_kick_fault_l at cycle 420"))
      << Joined(failures);
  EXPECT_TRUE(Mentions(failures, "corner_kick_r at cycle 880 for right (right): not taken, half_time at cycle 1000 "
                                 "(120 cycles after the award)"))
      << Joined(failures);
  EXPECT_TRUE(Mentions(failures, "free_kick_fault_r at cycle 1500 (right (right))")) << Joined(failures);
  EXPECT_TRUE(Mentions(failures, "indirect_free_kick_l at cycle 1990 for left (left): never taken"))
      << Joined(failures);
  EXPECT_FALSE(Mentions(failures, "kick_in_r")) << Joined(failures);
  EXPECT_FALSE(Mentions(failures, "kick_off_r")) << Joined(failures);
  const std::string summary = matchlog::Summary(m);
  EXPECT_NE(summary.find("restarts not taken: 4"), std::string::npos) << summary;
}

TEST(MatchLogRestarts, AwardTheHalfEndCutsShortIsExcusedButListed) {
  // The server gives a side drop_ball_time cycles (here 100) to take a restart before it
  // drops the ball. A kick-in 120 cycles before the half's end, 14 m from the left's
  // nearest player, was not taken in that time: it fails. A corner 35 cycles before the
  // end is excused, and so, with drop_ball_time 0, is one that no player 28.5 m away
  // could reach in time; without the game log's show of its cycle the second counts as
  // reachable from anywhere.
  const std::vector<ScenePlayer> first = {{'l', 7, 0, 0, 0, 1, 0, -20}, {'r', 7, 0, 0, 0, 1, 0, -10}};
  const std::vector<ScenePlayer> second = {{'l', 2, 0, 0, 0, 1, -51.5, -20},
                                           {'r', 11, 0, 0, 0, 1, -51.5, -4.5}};
  const std::string rcl =
      "0,300\t(referee kick_off_l)\n"
      "5,0\t(referee play_on)\n"
      "880,0\t(referee kick_in_l)\n"
      "1000,0\t(referee half_time)\n"
      "1000,99\t(referee kick_off_r)\n"
      "1005,0\t(referee play_on)\n"
      "1965,0\t(referee corner_kick_r)\n"
      "2000,0\t(referee time_up)\n";
  struct Case {
    const char* params;
    bool shows;
    size_t failures;
  } cases[] = {
      {"(server_param (drop_ball_time 100))\n", true, 1},
      {"(server_param (drop_ball_time 0))\n", true, 1},
      {"(server_param (drop_ball_time 0))\n", false, 2},
      {"", false, 1},  // the server's default, 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.params) + (c.shows ? "shows" : "no shows"));
    const std::string rcg = c.params + std::string("(team 1 Kestrel Mirror 0 0)\n") +
                            (c.shows ? ShowLine(880, first, 0, -34) + ShowLine(1965, second, -51.5, -33) : "");
    const MatchRecord m = Read(rcg, rcl);
    ASSERT_EQ(m.restarts.size(), 4u);
    if (c.shows) {
      EXPECT_NEAR(m.restarts[1].reach, 14.0, 1e-6);
      EXPECT_NEAR(m.restarts[3].reach, 28.5, 1e-6);
    }
    const std::vector<std::string> failures = matchlog::CheckRestartsTaken(m);
    ASSERT_EQ(failures.size(), c.failures) << Joined(failures);
    EXPECT_TRUE(Mentions(failures, "kick_in_l at cycle 880 for Kestrel (left): not taken, half_time at cycle 1000"))
        << Joined(failures);
    EXPECT_NE(matchlog::Summary(m).find("restarts not taken: 2"), std::string::npos) << matchlog::Summary(m);
  }
}

TEST(MatchLogRestarts, AKickTheServerRefusedIsNotTheTaker) {
  // Mirror's 10 kicks at the ball Kestrel's keeper has just caught: the command is logged
  // after the award but its kick counter never grows; the keeper's kick 50 cycles later
  // moves the ball and puts the free kick in play.
  const ScenePlayer keeper{'l', 1, 0, 0, 0, 0x9, -40, 5};
  ScenePlayer kicked = keeper;
  kicked.kick = 1;
  const ScenePlayer mirror10{'r', 10, 0, 0, 0, 1, -39.5, 5};
  const std::string rcg = "(team 1 Kestrel Mirror 0 0)\n" +
                          ShowLine(118, {keeper, mirror10}, -39, 5, -0.8, 0) +
                          ShowLine(119, {keeper, mirror10}, -39.7, 5) +
                          ShowLine(170, {keeper, mirror10}, -39.7, 5) +
                          ShowLine(171, {kicked, mirror10}, -38.2, 5, 1.4, 0);
  const std::string rcl =
      "118,0\t(referee goalie_catch_ball_l)\n"
      "118,0\t(referee free_kick_l)\n"
      "118,0\tRecv Mirror_10: (kick 56.70 49.35)\n"
      "170,0\tRecv Kestrel_1: (kick 63.30 5.62)\n"
      "170,0\t(referee play_on)\n";
  const MatchRecord m = Read(rcg, rcl);
  ASSERT_EQ(m.restarts.size(), 1u);
  EXPECT_EQ(m.restarts[0].taker_side, 0);
  EXPECT_TRUE(matchlog::CheckRestartsTaken(m).empty()) << Joined(matchlog::CheckRestartsTaken(m));
}

TEST(MatchLogRestarts, TakenByTheOtherSide) {
  // A kick-in for Kestrel at cycle 10. In the step to 13 Kestrel's 7 (1.2 m from the
  // ball) and Mirror's 5 (0.5 m) both kick and the ball moves: the nearer, Mirror, put it
  // in play. Kestrel's 9 kicked at 12 from 6 m away, a kick that touched nothing, and the
  // ball that stood still at 11 only kept its decay.
  ScenePlayer k7{'l', 7, 0, 0, 0, 1, 10, 33.2}, k9{'l', 9, 0, 0, 0, 1, 10, 28}, m5{'r', 5, 0, 0, 0, 1, 10.5, 34};
  std::string rcg = "(team 1 Kestrel Mirror 0 0)\n" + ShowLine(10, {k7, k9, m5}, 10, 34) +
                    ShowLine(11, {k7, k9, m5}, 10, 34);
  ++k9.kick;
  rcg += ShowLine(12, {k7, k9, m5}, 10, 34);
  ++k7.kick;
  ++m5.kick;
  rcg += ShowLine(13, {k7, k9, m5}, 8.2, 34, -1.7, 0);
  const std::string rcl =
      "10,0\t(referee kick_in_l)\n"
      "11,0\tRecv Kestrel_9: (kick 100 0)\n"
      "12,0\tRecv Mirror_5: (kick 100 180)\n"
      "12,0\tRecv Kestrel_7: (kick 100 0)\n"
      "12,0\t(referee play_on)\n";
  const MatchRecord m = Read(rcg, rcl);
  const std::vector<std::string> failures = matchlog::CheckRestartsTaken(m);
  ASSERT_EQ(failures.size(), 1u) << Joined(failures);
  EXPECT_EQ(failures[0],
            "kick_in_l at cycle 10 for Kestrel (left): put in play by Mirror (right) at cycle 12");
}

TEST(MatchLogRestarts, BallPushedBeyondDecayAndNoise) {
  struct Case {
    double vx0, vy0, vx1, vy1;
    bool pushed;
  } cases[] = {
      {0, 0, 0, 0, false},              // a still ball
      {0, 0, 1.2, 0.9, true},           // kicked from rest
      {2.0, 0, 1.88, 0, false},         // 2.0 x 0.94
      {2.0, 0, 1.88 + 0.18, 0, false},  // noise: under 0.02 + 0.2
      {2.0, 0, 1.88, 0.25, true},       // turned aside
      {-0.18, 0.106, 0, 0, true},       // caught: stopped dead
      {1.0, 0, -0.094, 0, true},        // bounced off a player
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchlog::BallPushed(c.vx0, c.vy0, c.vx1, c.vy1, 0.94), c.pushed)
        << c.vx0 << ' ' << c.vy0 << " -> " << c.vx1 << ' ' << c.vy1;
}

// 22 players acting in every cycle from 1 to `last`, unless `idle` says otherwise; the
// right's 1 is a goalkeeper.
std::string Scene(int last, bool (*idle)(char side, int unum, int time),
                  bool (*tackles)(char side, int unum, int time) = nullptr) {
  std::vector<ScenePlayer> players;
  for (char side : {'l', 'r'})
    for (int n = 1; n <= 11; ++n) {
      ScenePlayer p{side, n};
      if (n == 1) p.state = 0x9;
      players.push_back(p);
    }
  std::string rcg;
  for (int t = 1; t <= last; ++t) {
    for (ScenePlayer& p : players) {
      const bool connected = !(p.side == 'l' && p.unum == 3 && t < 10);
      p.state = connected ? (p.unum == 1 ? 0x9 : 0x1) : 0;
      if (connected && tackles && tackles(p.side, p.unum, t))
        ++p.tackle;
      else if (connected && !idle(p.side, p.unum, t))
        ++p.dash;
    }
    rcg += ShowLine(t, players);
  }
  return rcg;
}

TEST(MatchLogPlayers, ShareOfCyclesWithABodyCommand) {
  const std::string rcg = Scene(100, [](char side, int unum, int t) {
    if (side == 'l' && unum == 5) return t >= 50 && t < 60;  // 10 of 99 cycles idle
    if (side == 'l' && unum == 6) return t >= 50 && t < 55;  // 5 idle: 94.9 %, enough at 90 %
    if (side == 'r' && (unum == 1 || unum == 2)) return t >= 31 && t <= 61;  // hold the ball
    if (side == 'l' && unum == 1) return t >= 72 && t <= 91;  // wait at the goal kick
    return false;
  });
  // The right's goalkeeper catches at 29 and puts the ball in play at 60; the left's
  // waits at its goal kick from 70 to 90.
  const std::string rcl =
      "29,0\t(referee goalie_catch_ball_r)\n29,0\t(referee free_kick_r)\n60,0\t(referee play_on)\n"
      "70,0\t(referee goal_kick_l)\n90,0\t(referee play_on)\n";
  const MatchRecord m = Read(rcg, rcl);
  EXPECT_EQ(m.players.at({1, 1}).cycles_holding, 31);
  EXPECT_EQ(m.players.at({1, 1}).cycles_with_body, m.players.at({1, 1}).cycles);
  EXPECT_EQ(m.players.at({0, 1}).cycles_holding, 20);
  EXPECT_EQ(m.players.at({0, 1}).cycles_with_body, m.players.at({0, 1}).cycles);
  EXPECT_EQ(m.players.at({1, 2}).cycles_holding, 0);  // only the goalkeeper may wait

  const std::vector<std::string> strict = matchlog::CheckPlayersAct(m, 0.95);
  EXPECT_TRUE(Mentions(strict, "left (left) player 5: a body command in 89 of 99 cycles (at least 95 % needed)"))
      << Joined(strict);
  EXPECT_TRUE(Mentions(strict, "left (left) player 6: a body command in 94 of 99 cycles")) << Joined(strict);
  EXPECT_TRUE(Mentions(strict, "right (right) player 2: a body command in 68 of 99 cycles")) << Joined(strict);
  EXPECT_TRUE(Mentions(strict, "left (left) player 3: connected only at cycle 10, after the kick-off"))
      << Joined(strict);
  EXPECT_EQ(strict.size(), 4u) << Joined(strict);

  const std::vector<std::string> loose = matchlog::CheckPlayersAct(m, 0.9);
  EXPECT_FALSE(Mentions(loose, "player 6")) << Joined(loose);
  EXPECT_TRUE(Mentions(loose, "player 5")) << Joined(loose);
  const std::string summary = matchlog::Summary(m);
  EXPECT_NE(summary.find("fewest cycles with a body command: right (right) player 2, 68 of 99 (68.7 %)"),
            std::string::npos)
      << summary;
}

TEST(MatchLogPlayers, CyclesHeldByTheOwnTackleAreNotCounted) {
  // The left's 7 tackles at 20, 40, 60 and 80 and sends nothing the server counts in the
  // 9 steps after each (a tackle holds a player 10 steps); the left's 8 idles as long
  // without a tackle. A step beyond the hold with no command still counts.
  const std::string rcg = Scene(
      100,
      [](char side, int unum, int t) {
        const bool after = t > 20 && t % 20 >= 1 && t % 20 <= 9;
        if (side == 'l' && unum == 7) return after || t == 90;
        if (side == 'l' && unum == 8) return after;
        return false;
      },
      [](char side, int unum, int t) { return side == 'l' && unum == 7 && t % 20 == 0 && t <= 80; });
  const MatchRecord m = Read(rcg, "");
  const matchlog::PlayerFigures& tackler = m.players.at({0, 7});
  EXPECT_EQ(tackler.cycles_frozen, 36);
  EXPECT_EQ(tackler.cycles, 99 - 36);
  EXPECT_EQ(tackler.cycles_with_body, 99 - 36 - 1);
  EXPECT_EQ(m.sides[0].tackles, 4);
  const std::vector<std::string> failures = matchlog::CheckPlayersAct(m, 0.95);
  EXPECT_FALSE(Mentions(failures, "player 7")) << Joined(failures);
  EXPECT_TRUE(Mentions(failures, "left (left) player 8: a body command in 63 of 99 cycles")) << Joined(failures);
}

TEST(MatchLogPlayers, PlayerThatNeverConnects) {
  std::vector<ScenePlayer> players;
  for (int n = 1; n <= 11; ++n) players.push_back({'l', n});
  for (int n = 1; n <= 11; ++n) players.push_back({'r', n, 0, 0, 0, n == 11 ? 0u : 1u});
  std::string rcg;
  for (int t = 1; t <= 10; ++t) {
    for (ScenePlayer& p : players) p.dash += p.state != 0;
    rcg += ShowLine(t, players);
  }
  const std::vector<std::string> failures = matchlog::CheckPlayersAct(Read(rcg, ""), 0.95);
  ASSERT_EQ(failures.size(), 1u) << Joined(failures);
  EXPECT_EQ(failures[0], "right (right) player 11: never connected");
}

TEST(MatchLogPlay, BallPlayedNamesWhatEachSideLacks) {
  MatchRecord m = ReadFixture("play.rcg", "");
  std::vector<std::string> failures = matchlog::CheckBallPlayed(m);
  EXPECT_EQ(Joined(failures),
            "Kestrel (left): no tackle\n"
            "Kestrel (left): no goalkeeper catch\n"
            "Mirror (right): no completed pass\n"
            "Mirror (right): no shot\n"
            "Mirror (right): no tackle\n"
            "Mirror (right): no goalkeeper catch\n");
  EXPECT_EQ(Joined(matchlog::CheckBallPlayed(m, false)), "Mirror (right): no completed pass\n");
  // Tackles come from the tackle counter, catches from the referee.
  const std::string rcg = ShowLine(1, {{'l', 4}, {'r', 4}}) +
                          ShowLine(2, {{'l', 4, 0, 0, 1}, {'r', 4, 0, 0, 2}});
  m = Read(rcg, "5,0\t(referee goalie_catch_ball_l)\n5,0\t(referee free_kick_l)\n");
  EXPECT_EQ(m.sides[0].tackles, 1);
  EXPECT_EQ(m.sides[1].tackles, 2);
  EXPECT_EQ(m.sides[0].catches, 1);
  EXPECT_EQ(m.sides[1].catches, 0);
}

TEST(MatchLogProcesses, EachWayOfEndingBadly) {
  auto end = [](const char* name, bool ended, bool exited, int status, double after,
                const char* output) {
    matchlog::ProcessEnd e;
    e.name = name;
    e.ended = ended;
    e.exited = exited;
    e.status = status;
    e.seconds_after_time_over = after;
    e.output = output;
    return e;
  };
  const std::vector<matchlog::ProcessEnd> ends = {
      end("A 1", true, true, 0, 0.5, "Kestrel (player 1,time 2000): ByeBye...\n"),
      end("A 2", false, false, -1, 0, ""),
      end("A 3", true, false, 6, 0.4, "ByeBye...\n"),
      end("A 4", true, true, 1, 0.4, "ByeBye...\n"),
      end("A 5", true, true, 0, 7.5, "ByeBye...\n"),
      end("A 6", true, true, 0, 0.4, "bye\n"),
      end("A 7", true, true, 0, 0.4,
          "ByeBye...\nruntime/x.cpp:3:5: runtime error: signed integer overflow\n"),
      end("A 8", true, true, 0, 0.4, "==12==ERROR: AddressSanitizer: heap-use-after-free\nByeBye...\n"),
  };
  const std::vector<std::string> failures = matchlog::CheckProcessesEnd(ends, 5);
  EXPECT_EQ(Joined(failures),
            "A 2: still running 5 s after time over, killed\n"
            "A 3: ended by signal 6\n"
            "A 4: exit status 1\n"
            "A 5: ended 7.5 s after time over\n"
            "A 6: ended without \"ByeBye...\"\n"
            "A 7: sanitizer report: runtime/x.cpp:3:5: runtime error: signed integer overflow\n"
            "A 8: sanitizer report: ==12==ERROR: AddressSanitizer: heap-use-after-free\n");
}

TEST(MatchLogProcesses, SanitizerReports) {
  EXPECT_EQ(matchlog::SanitizerReport("ByeBye...\n"), "");
  EXPECT_EQ(matchlog::SanitizerReport("x\n==7==ERROR: LeakSanitizer: detected memory leaks\n"),
            "==7==ERROR: LeakSanitizer: detected memory leaks");
  EXPECT_EQ(matchlog::SanitizerReport("SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior a.cpp:1:2\n"),
            "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior a.cpp:1:2");
}

TEST(MatchLogLines, MalformedLinesAreCountedAndTheRestRead) {
  const std::string rcg = ShowLine(1, {{'l', 2}}) + "(show 2 ((b) 0 0\n" + ShowLine(3, {{'l', 2, 1}});
  const MatchRecord m = Read(rcg, "5,0\t(referee\n7,0\t(referee play_on)\n");
  EXPECT_EQ(m.skipped_lines, 2);
  EXPECT_EQ(m.shows, 2);
  EXPECT_EQ(m.sides[0].kicks, 1);
  EXPECT_EQ(m.referee.size(), 1u);
  const std::string summary = matchlog::Summary(m);
  EXPECT_NE(summary.find("malformed lines skipped: 2"), std::string::npos) << summary;
  EXPECT_NE(summary.find("game log line 2"), std::string::npos) << summary;
}

}  // namespace
