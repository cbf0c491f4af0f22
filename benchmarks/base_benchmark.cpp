#include "base/error.h"

#include <benchmark/benchmark.h>

static void BM_ResultRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    zuvo::base::Result<int> r = 42;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ResultRoundTrip);
