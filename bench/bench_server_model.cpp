// Cost of the server model: one step of a full pitch with every player's sensors.
#include "servermodel/model.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_ServerModelFullPitchStep(benchmark::State& state) {
  servermodel::Config c;
  c.kick_off_steps = 0;
  c.noise = true;
  c.params = {{"half_time", "100000"}};
  servermodel::Model m(c);
  std::size_t bytes = 0;
  // The sender only adds up text sizes, so delivery costs next to nothing in the timing.
  m.set_sender([&bytes](int, const std::string& text) { bytes += text.size(); });
  for (int i = 0; i < 22; ++i) m.add_player(i < 11 ? "Alpha" : "Beta", i % 11 == 0);
  // Spreads the players out: x runs from -50 to 44.5, y cycles through -12, -6, 0, 6 and 12.
  for (int i = 0; i < 22; ++i) m.place_player(i, {-50.0 + 4.5 * i, (i % 5) * 6.0 - 12.0}, i * 30.0);
  m.set_play_mode({servermodel::Mode::PlayOn, 0});
  for (auto _ : state) {
    // Each step gets one fresh command per player: even indices turn, odd ones dash.
    for (int i = 0; i < 22; ++i) m.receive(i, i % 2 ? "(dash 80)" : "(turn 20)");
    m.step();
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_ServerModelFullPitchStep);
