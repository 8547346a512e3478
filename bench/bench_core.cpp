#include "runtime/smp_func.h"

#include <benchmark/benchmark.h>

static void BM_NormalizeAngle(benchmark::State& state) {
  float a = -1234.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NormalizeAngle(a, -180.0f));
    a += 37.3f;
    if (a > 2000.0f) a = -2000.0f;
  }
}
BENCHMARK(BM_NormalizeAngle);
