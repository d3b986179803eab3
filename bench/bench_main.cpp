// Runs the benchmarks, then prints each figure's ratio to its reference and
// whether it meets its target. Takes Google Benchmark's usual flags; those
// given override the defaults below. Exits 1 if a benchmark failed; one
// skipped because the machine has no display (or no pseudo-terminal) is
// reported but is no failure, so the benchmarks run in CI without a desktop.

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <vector>

#include "ratio_reporter.h"

namespace {

// Ten short repetitions of each benchmark in random order: a figure and its
// reference are sampled through the same stretch of time, and a burst of load
// elsewhere on the machine slows a few samples, not a whole figure.
const char* const kDefaultFlags[] = {
    "--benchmark_repetitions=10",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_min_time=0.05",
};

const std::vector<bench::Ratio> kRatios = {
    // std::cos on doubles takes at least 5 times as long as the table cosine.
    {"BM_std_cos_double", "BM_cosine_table", 5, true},
    {"BM_std_cos_float", "BM_cosine_table", 0, false},
    {"BM_sine_table", "BM_cosine_table", 0, false},
    // The layer's putpixel takes at most twice as long as a bare store.
    {"BM_putpixel", "BM_raw_store", 2, false},
    {"BM_putpixel_clipped", "BM_raw_store", 0, false},
    // A whole waveform screen at most 3 times the same work without the layer
    // (the sine in the loop, the same clipping, a bare array): the layer's cost.
    {"BM_waveform_screen", "BM_waveform_reference", 3, false},
    // Against a clear and bare stores at precomputed positions, no sine: a
    // figure that moves with the CPU, kept for comparison, no target.
    {"BM_waveform_screen", "BM_raw_waveform_reference", 0, false},
    // Per pixel plotted.
    {"BM_FloatingPointLine", "BM_IterativeLine", 0, false},
    {"BM_FixedPointLine", "BM_IterativeLine", 0, false},
};

}  // namespace

int main(int argc, char** argv)
{
    // The defaults go first, so the flags given, parsed after them, win.
    std::vector<char*> args{argv[0]};
    for (const char* flag : kDefaultFlags)
        args.push_back(const_cast<char*>(flag));
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    bench::RatioReporter reporter{std::unique_ptr<benchmark::BenchmarkReporter>(
        benchmark::CreateDefaultDisplayReporter())};
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // After plain text the ratios follow on standard output; JSON or CSV stays clean.
    reporter.printRatios(reporter.displayIsConsole() ? std::cout : std::cerr, kRatios);
    benchmark::Shutdown();
    return reporter.errors() == 0 ? 0 : 1;
}
