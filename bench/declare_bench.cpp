// Declarations: the cost of one RiDeclare as a job's list of declarations
// grows. With the name index the time per declaration stays flat (the
// complexity fit reports O(N) for N declarations); a plain walk of the list
// would make it grow with N.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ri.h"

namespace {

void BM_Declare(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<std::string> names(n);
    for (size_t i = 0; i < n; ++i)
        names[i] = "decl" + std::to_string(i);
    for (auto _ : state) {
        RiBegin("/dev/null");
        for (const std::string& name : names)
            benchmark::DoNotOptimize(RiDeclare(name.c_str(), "uniform float"));
        state.PauseTiming();
        RiEnd();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Declare)->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::oN);

} // namespace
