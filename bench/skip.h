#pragma once
// A benchmark that cannot run here (no display, no pseudo-terminal, a driver
// this build left out, a terminal path not taken) is skipped with its reason:
// reported as skipped, and no failure of the run. Google Benchmark 1.8 has
// SkipWithMessage for that; 1.7 has only SkipWithError, so there the reason
// carries kSkippedPrefix, by which the ratio reporter tells it from a failure.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace bench {

inline constexpr std::string_view kSkippedPrefix = "skipped: ";

inline void skip(benchmark::State& state, const std::string& reason)
{
#if VGADEMO_BENCHMARK_SKIP_WITH_MESSAGE
    state.SkipWithMessage(reason);
#else
    state.SkipWithError((std::string(kSkippedPrefix) + reason).c_str());
#endif
}

}  // namespace bench
