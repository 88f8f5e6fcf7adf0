// Keeps the benchmark program building before the first real benchmark.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

static void BM_Accumulate(benchmark::State &state) {
  std::vector<int> values(state.range(0), 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(std::accumulate(values.begin(), values.end(), 0));
}
BENCHMARK(BM_Accumulate)->Arg(1 << 16);
