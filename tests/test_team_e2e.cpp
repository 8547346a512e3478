// End to end: a team of eleven player processes against the server model over UDP on
// loopback, started the way scripts/start-team starts them (the repository root as the
// working directory, data/team.conf then data/playerN.conf, the goalkeeper first).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "servermodel/udp_server.h"
#include "support/team_processes.h"
#include "support/temp_dir.h"
#include "worldmodel/formationset.h"
#include "worldmodel/playertype.h"
#include "worldmodel/worldmodel.h"

namespace {

using servermodel::Mode;
using testsupport::LetPlayGoOn;
using testsupport::Launch;
using testsupport::Process;
using testsupport::ReadFile;
using testsupport::Reap;

bool IsBodyCommand(const std::string& group) {
  for (const char* k : {"(dash", "(turn ", "(kick", "(catch", "(tackle", "(move"})
    if (group.rfind(k, 0) == 0) return true;
  return false;
}

// The kick-off positions the team should take, worked out from the same data files.
std::map<int, TVector<float>> KickOffPositions() {
  wm::playertypelib.SetPlayerTypes(SOURCE_DIR "/data/roletypes.conf");
  wm::formationset.SetFormation(SOURCE_DIR "/data/formation.conf");
  wm::situation.KickOffMode = KO_Mine;
  BeforeKickOff placement;
  placement.set_roles();
  std::map<int, TVector<float>> out;
  for (int n = 1; n <= 11; ++n) out[n] = placement.GetSetPlayPos(n);
  return out;
}

TEST(TeamEndToEnd, ElevenPlayersConnectLineUpAndEndAtTimeOver) {
  if (access(BINARY_DIR "/player", X_OK) != 0) GTEST_SKIP() << "no player program built";
  const int kick_off_cycles = 40;  // stopped steps before kick-off: connect and line up
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizers every process runs several times slower: a longer step keeps
  // eleven players and the server in real time, as a real match at 100 ms does.
  const int step_ms = 200;
#else
  const int step_ms = 100;
#endif
  servermodel::UdpConfig config;
  config.step_ms = step_ms;
  config.model.kick_off_steps = kick_off_cycles;
  // 50 cycles of play in one half, whatever the step.
  config.model.params = {{"half_time", std::to_string(step_ms / 20)}, {"nr_normal_halfs", "1"},
                         {"simulator_step", std::to_string(step_ms)},
                         {"sense_body_step", std::to_string(step_ms)},
                         {"send_step", std::to_string(step_ms * 3 / 2)}};
  config.stop_at_time_over = true;
  config.steps_after_time_over = 5;
  servermodel::UdpServer server(config);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;

  const testsupport::TempDir outputs("team-e2e");
  std::vector<Process> team;
  for (int n = 1; n <= 11; ++n) {
    team.push_back(Launch(n, server.port(), outputs.dir()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int play_on_from = LetPlayGoOn(server);
  const bool finished = server.wait_finished(60000);
  for (Process& p : team) Reap(p, std::chrono::milliseconds(8000));
  ASSERT_TRUE(finished);

  const std::vector<servermodel::CycleRecord> record = server.record();
  const std::vector<servermodel::CommandRecord> commands = server.commands();
  ASSERT_FALSE(record.empty());

  // All eleven connected, on the left.
  int connected = 0;
  for (const servermodel::Player& p : record.back().players) connected += p.side == 'l';
  EXPECT_EQ(connected, 11);

  // They stand on the kick-off spots when the kick-off comes, one player on each. A
  // process plays the role its own file asks for, whatever uniform number the server
  // gave it, so the spots are matched as a set.
  const servermodel::CycleRecord* before = nullptr;
  for (const servermodel::CycleRecord& r : record)
    if (r.mode.mode == Mode::BeforeKickOff) before = &r;
  ASSERT_NE(before, nullptr);
  const std::map<int, TVector<float>> expected = KickOffPositions();
  std::map<int, int> taken;    // spot (by number) -> players on it
  std::map<int, int> role_of;  // the server's uniform number -> the role whose spot it took
  for (const servermodel::Player& p : before->players) {
    if (p.side != 'l') continue;
    int spot = -1;
    for (const auto& e : expected)
      if (std::hypot(p.pos.x - e.second.x, p.pos.y - e.second.y) < 0.05) spot = e.first;
    EXPECT_NE(spot, -1) << "player " << p.unum << " at (" << p.pos.x << ", " << p.pos.y << ")";
    ++taken[spot];
    role_of[p.unum] = spot;
  }
  for (int n = 1; n <= 11; ++n) EXPECT_EQ(taken[n], 1) << "spot of role " << n;

  // Once play is on, the players leave their kick-off spots for their positions: each
  // field player that stands more than 5 m from its strategic position for the ball
  // (offensive or defensive, whichever is nearer, as the formation file gives them) at
  // some cycle within 40 of play on stands at least 1.5 m closer to the position than its
  // kick-off spot does. (The backs move up at the defence's formation speed, not at a
  // sprint; without opponents the ball may stay on the centre spot, and the midfielders
  // then stop some 5 m short of these positions, having run about 2.5-3 m.)
  ASSERT_GE(play_on_from, 0) << "the kick-off never came";
  const auto at_time = [&](int time) -> const servermodel::CycleRecord* {
    for (const servermodel::CycleRecord& r : record)
      if (r.time == time) return &r;
    return nullptr;
  };
  const servermodel::CycleRecord* start = at_time(play_on_from);
  const servermodel::CycleRecord* later = at_time(play_on_from + 40);
  ASSERT_TRUE(start != nullptr && later != nullptr);  // the window lies inside the half
  std::vector<const servermodel::CycleRecord*> window;
  for (int t = play_on_from + 1; t <= play_on_from + 40; ++t)
    if (const servermodel::CycleRecord* r = at_time(t)) window.push_back(r);
  const auto off_position = [&](const servermodel::Player& p, const servermodel::Vec& ball) {
    const TVector<float> b(static_cast<float>(ball.x), static_cast<float>(ball.y));
    float d = 1e9f;
    for (int kind : {SBP_OFFENSIVE, SBP_DEFENSIVE}) {
      const TVector<float> s = wm::formationset.GetStrategicPosition(kind, b, role_of[p.unum]);
      d = std::fmin(d, std::hypot(static_cast<float>(p.pos.x) - s.x, static_cast<float>(p.pos.y) - s.y));
    }
    return d;
  };
  // Each player is measured from its kick-off spot (where it stood before the kick-off),
  // not from where play went on: the referee's call comes a cycle or two earlier or later,
  // and the players have begun to run by then.
  int runners = 0;
  for (const servermodel::Player& p : before->players) {
    if (p.side != 'l' || role_of[p.unum] <= 1) continue;
    const float before_run = off_position(p, start->ball.pos);
    if (before_run <= 5.0f) continue;
    ++runners;
    float gain = -1e9f;
    for (const servermodel::CycleRecord* r : window)
      for (const servermodel::Player& q : r->players)
        if (q.side == 'l' && q.unum == p.unum)
          gain = std::fmax(gain, off_position(p, r->ball.pos) - off_position(q, r->ball.pos));
    EXPECT_GE(gain, 1.5f) << "role " << role_of[p.unum] << " from its kick-off spot (" << p.pos.x << ", "
                          << p.pos.y << "), " << before_run << " m off its position, came no nearer than "
                          << before_run - gain << " m";
  }
  EXPECT_GE(runners, 4) << "the kick-off spots lie on the strategic positions: nothing to check";

  // The goalkeeper keeps to its penalty area throughout the play.
  for (const servermodel::CycleRecord& r : record) {
    if (r.time < play_on_from || r.mode.mode != Mode::PlayOn) continue;
    for (const servermodel::Player& p : r.players)
      if (p.side == 'l' && role_of[p.unum] == 1) {
        EXPECT_LE(p.pos.x, -ServerParam::semi_pitch_length + ServerParam::penalty_area_length) << "at " << r.time;
        EXPECT_LE(std::fabs(p.pos.y), ServerParam::penalty_area_width / 2) << "at " << r.time;
      }
  }

  // A real formation: no two players share a spot.
  for (int a = 1; a <= 11; ++a)
    for (int b = a + 1; b <= 11; ++b)
      EXPECT_GT((expected.at(a) - expected.at(b)).mod(), 2.0f) << a << " and " << b;

  // How many of the cycles each player answered with at least one command (reported: a
  // player standing on its spot before the kick-off, or in its position, sends nothing).
  std::map<int, std::map<int, bool>> answered;
  for (const servermodel::CommandRecord& c : commands)
    if (c.side == 'l') answered[c.unum][c.time * 1000 + c.stopped] = true;
  std::string shares;
  for (const auto& entry : answered)
    shares += " " + std::to_string(entry.first) + ":" + std::to_string(entry.second.size());
  RecordProperty("cycles_answered", shares);
  std::printf("cycles answered (of %zu):%s\n", record.size(), shares.c_str());

  // No player sends more than one body command in a cycle. The server counts a command
  // in the cycle it arrives in, and a decision that ends after the step has passed
  // lands in the next one, so a cycle may hold two when the one before held none: each
  // body command must go to a cycle of its own, its arrival cycle or the one before.
  std::map<std::pair<int, int>, int> cycle_index;  // (time, stopped) -> index in the record
  for (std::size_t k = 0; k < record.size(); ++k) cycle_index[{record[k].time, record[k].stopped}] = static_cast<int>(k);
  std::map<int, std::map<int, std::string>> body;  // player -> cycle index -> its body commands
  for (const servermodel::CommandRecord& c : commands)
    if (c.side == 'l' && IsBodyCommand(c.text) && cycle_index.count({c.time, c.stopped}))
      body[c.unum][cycle_index[{c.time, c.stopped}]] += c.text;
  for (const auto& player : body) {
    int free_before = -1;  // the cycle before, when no command has taken it
    for (const auto& cycle : player.second) {
      const int k = cycle.first;
      const auto n = std::count(cycle.second.begin(), cycle.second.end(), '(');
      const bool previous_free = free_before == k - 1 || player.second.count(k - 1) == 0;
      EXPECT_TRUE(n == 1 || (n == 2 && previous_free))
          << "player " << player.first << " at " << record[k].time << ": " << cycle.second;
      free_before = n == 1 && previous_free ? k : -1;
    }
  }

  // Every process ends by itself once the match is over, having run its decision in at
  // least 95 % of the cycles (the control thread reports each gap as "Miss %d cycles?").
  const int cycles = record.back().time + kick_off_cycles;
  for (std::size_t k = 0; k < team.size(); ++k) {
    const std::string out = ReadFile(team[k].output_file);
    int missed = 0;
    for (std::size_t at = out.find("): Miss "); at != std::string::npos; at = out.find("): Miss ", at + 1)) {
      int n = 0;
      if (std::sscanf(out.c_str() + at, "): Miss %d cycles?", &n) == 1) missed += n;
    }
    EXPECT_LE(missed * 20, cycles) << "player " << k + 1 << " missed " << missed << " of " << cycles;
    EXPECT_TRUE(team[k].exited && team[k].status == 0) << "player " << k + 1 << ":\n" << out;
    EXPECT_NE(out.find("ByeBye..."), std::string::npos) << "player " << k + 1 << ":\n" << out;
  }
}

}  // namespace
