#pragma once
// Passes every result on to the usual display and keeps each benchmark's
// fastest time per item, so the ratios of figures to their references, all from
// one run, can be printed at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// How a run ended: measured, skipped for want of what it measures (see
// skip.h), or failed.
enum class Outcome { measured, skipped, failed };
Outcome outcomeOf(const benchmark::BenchmarkReporter::Run& run);
// Why a run was skipped or failed, as the benchmark said it.
std::string reasonOf(const benchmark::BenchmarkReporter::Run& run);

// One figure against its reference: time(figure) / time(reference), per item.
struct Ratio {
    const char* figure;
    const char* reference;
    double target;          // 0: no target, shown for information
    bool targetIsMinimum;   // the ratio must be at least (true) or at most (false) the target
};

class RatioReporter final : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> display);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Whether the display prints plain text, so the ratios may follow it.
    bool displayIsConsole() const;
    // Runs that failed; skipped ones are no failure.
    int errors() const { return errors_; }
    // The table of ratios whose figure and reference both ran.
    void printRatios(std::ostream& out, const std::vector<Ratio>& ratios) const;

private:
    // The runs the console shows: with repetitions only their median and
    // coefficient of variation, which say enough in a third of the lines, and
    // a benchmark that did not run once, not once a repetition.
    std::vector<Run> shown(const std::vector<Run>& runs) const;
    void printSkipped(const Run& run) const;

    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    std::vector<Run> held_;  // for the console, shown together at the end
    // CPU seconds per item: the fastest repetition, or the median when only
    // aggregates are reported. Load elsewhere on the machine only ever slows a
    // repetition down, so the fastest is the steadiest estimate.
    std::map<std::string, double> perItem_;
    std::map<std::string, bool> fromRepetition_;
    int errors_ = 0;
    std::size_t nameWidth_ = 0;
};

}  // namespace bench
