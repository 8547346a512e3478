// Cost of one cycle's arbitration: twenty body proposals and up to fifty look requests,
// the window search for both widths and the sends (to no link, so only the formatting).
#include <benchmark/benchmark.h>

#include "decision/agent.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

void BM_Mediation(benchmark::State& state) {
  const int looks = static_cast<int>(state.range(0));
  wm::Self.SetDefaultType();
  wm::Self.stamina = ServerParam::stamina_max;
  wm::Self.effort = 1.0f;
  Mediator& m = Agent::mediator;
  int cycle = 1;
  for (auto _ : state) {
    wm::SetCurrentCycle(++cycle);
    Skill::action.PreProcess();
    m.ResetBuffer();
    for (int k = 0; k < Mediator::kMaxCommands; ++k) {
      Command c;
      c.dash(static_cast<float>(k * 5));
      m.enroll(c, static_cast<ActionType>(1 + k % 19), 0.05f * static_cast<float>(k));
    }
    for (int k = 0; k < looks; ++k) m.enroll(0.1f + 0.017f * static_cast<float>(k), -180.0f + 7.3f * static_cast<float>(k));
    m.SetViewRange();
    m.mediation();
    benchmark::DoNotOptimize(m.WindowCount());
  }
}
BENCHMARK(BM_Mediation)->Arg(0)->Arg(5)->Arg(20)->Arg(50);

}  // namespace
