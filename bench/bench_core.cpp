#include "runtime/bpn.h"
#include "runtime/smp_func.h"

#include <benchmark/benchmark.h>

#include <cmath>

static void BM_NormalizeAngle(benchmark::State& state) {
  float a = -1234.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NormalizeAngle(a, -180.0f));
    a += 37.3f;
    if (a > 2000.0f) a = -2000.0f;
  }
}
BENCHMARK(BM_NormalizeAngle);

// One evaluation of a 4-10-2 network (tansig hidden layer, logsig outputs), the shape of
// the small networks the player evaluates each cycle.
static void BM_BpnSimulateNet_4_10_2(benchmark::State& state) {
  BPN net;
  const int sizes[3] = {4, 10, 2};
  net.Initialize(3, sizes);
  net.SetFunctype(1, BPN::FUNC_TANSIG);
  net.SetFunctype(2, BPN::FUNC_LOGSIG);
  net.RandomWeights(-1.0, 1.0);
  double in[4] = {0.1, -0.4, 0.7, 0.25};
  double out[2];
  for (auto _ : state) {
    net.SimulateNet(in, out);
    benchmark::DoNotOptimize(out);
    in[0] = std::fmod(in[0] + 0.013, 1.0);
  }
}
BENCHMARK(BM_BpnSimulateNet_4_10_2);
