// The control thread's decision time over a long run: a team of eleven player processes
// against the server model at five times real speed (20 ms a cycle), long enough for
// each player to print its decision-time statistics at cycle 2000 ("AI MAX=%.2f/
// Average=%.2f||..."). One iteration is one whole run; the counters are the largest
// and the mean of the players' figures, and each player's line is printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "servermodel/udp_server.h"
#include "support/team_processes.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Process;

void BM_TeamDecisionTimeOverALongRun(benchmark::State& state) {
  if (access(BINARY_DIR "/player", X_OK) != 0) {
    state.SkipWithError("no player program built");
    return;
  }
  double max_ms = 0.0, average_sum = 0.0;
  int reporting = 0;
  for (auto _ : state) {
    servermodel::UdpConfig config;
    config.step_ms = 20;
    config.model.kick_off_steps = 40;
    config.model.params = {{"simulator_step", "20"}, {"send_step", "30"}, {"sense_body_step", "20"},
                           {"half_time", "42"}, {"nr_normal_halfs", "1"}};
    config.steps_after_time_over = 5;
    servermodel::UdpServer server(config);
    if (!server.start()) {
      state.SkipWithError("the server model did not start");
      return;
    }
    const testsupport::TempDir outputs("bench-team");
    std::vector<Process> team;
    for (int n = 1; n <= 11; ++n) team.push_back(testsupport::Launch(n, server.port(), outputs.dir()));
    testsupport::LetPlayGoOn(server);
    server.wait_finished(120000);
    for (Process& p : team) testsupport::Reap(p, std::chrono::milliseconds(8000));
    for (std::size_t k = 0; k < team.size(); ++k) {
      const std::string out = testsupport::ReadFile(team[k].output_file);
      const std::size_t at = out.find("AI MAX=");
      double max = 0.0, average = 0.0;
      if (at == std::string::npos ||
          std::sscanf(out.c_str() + at, "AI MAX=%lf/Average=%lf", &max, &average) != 2) {
        std::printf("player %zu: no statistics\n", k + 1);
        continue;
      }
      std::printf("player %zu: %s\n", k + 1, out.substr(at, out.find('\n', at) - at).c_str());
      max_ms = std::max(max_ms, max);
      average_sum += average;
      ++reporting;
    }
  }
  state.counters["players_reporting"] = reporting;
  state.counters["decision_max_ms"] = max_ms;
  state.counters["decision_average_ms"] = reporting > 0 ? average_sum / reporting : 0.0;
}
BENCHMARK(BM_TeamDecisionTimeOverALongRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
