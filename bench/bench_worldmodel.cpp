// Accuracy of the world model against the server model's ground truth, with the
// server's realistic seeded noise: the agent, the ball and 21 other players moving, the
// view width changing. The agent's messages go through its own dispatch and world
// update as on the live link. Prints the figures once, then times nothing further.
//
//   build/bench/bench_worldmodel [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "perception/perceptron.h"
#include "skills/skill.h"
#include "support/wm_accuracy.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

// ---------------------------------------------------------------------------------------
// Heap allocations while the world update runs.
// ---------------------------------------------------------------------------------------

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void BM_WorldModelAccuracy(benchmark::State& state) {
  bool first = true;
  for (auto _ : state) {
    allocations = 0;
    const testsupport::AccuracyFigures f = testsupport::RunAccuracyScene(
        static_cast<int>(state.range(0)), 1, true, [] { counting = true; }, [] { counting = false; });
    if (first) {
      std::printf("%s", f.Report(1).c_str());
      std::printf("  heap allocations in the world updates after start-up: %ld\n\n", allocations.load());
    }
    first = false;
  }
}
BENCHMARK(BM_WorldModelAccuracy)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
