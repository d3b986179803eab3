/*
 * Sits between the benchmark library and the real display: results go on to that display, while
 * one CPU time per item is kept for each benchmark function name. For a console display,
 * ReportRuns holds back a reduced set of runs, which Finalize sorts and prints together; other
 * displays get the runs at once. printRatios then divides the kept times, so it has figures only
 * after the runs have been reported.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace bench {

namespace {

// CPU seconds per item (by the items_per_second counter), else per iteration.
double secondsPerItem(const benchmark::BenchmarkReporter::Run& run)
{
    // The counter is a rate, so its inverse is the time: 200,000,000 items per second give 5 ns an
    // item. A missing or zero counter falls through to time per iteration, and zero iterations
    // give 0.
    const auto items = run.counters.find("items_per_second");
    if (items != run.counters.end() && items->second.value > 0)
        return 1.0 / items->second.value;
    return run.iterations > 0 ? run.cpu_accumulated_time / static_cast<double>(run.iterations) : 0.0;
}

std::string nanoseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, seconds < 1e-6 ? "%.2f ns" : "%.0f ns", seconds * 1e9);
    return text;
}

// Whether a run ended by a skip or an error, and its message. Google
// Benchmark 1.8 renamed Run::error_occurred and error_message to skipped and
// skip_message; both are read, so the benchmarks build against either.
template <typename R>
bool skipped(const R& run)
{
    // The test depends on R, so the branch naming the absent member is discarded uncompiled;
    // outside a template it would not build.
    if constexpr (requires { run.skipped; })
        return run.skipped;
    else
        return run.error_occurred;
}

template <typename R>
const std::string& skipMessage(const R& run)
{
    if constexpr (requires { run.skip_message; })
        return run.skip_message;
    else
        return run.error_message;
}

}  // namespace

bool isUnavailable(const std::string& errorMessage)
{
    return errorMessage.starts_with("no display: ") || errorMessage.starts_with("no pseudo-terminal: ");
}

RatioReporter::RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> display)
    : display_(std::move(display))
{
}

bool RatioReporter::ReportContext(const Context& context)
{
    return display_->ReportContext(context);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    if (displayIsConsole()) {
        const std::vector<Run> kept = shown(runs);
        held_.insert(held_.end(), kept.begin(), kept.end());
    } else {
        display_->ReportRuns(runs);
    }
    // This goes through the full list, including repetitions the console leaves out, because the
    // fastest time comes from them.
    for (const Run& run : runs) {
        if (skipped(run)) {
            errors_ += isUnavailable(skipMessage(run)) ? 0 : 1;
            continue;
        }
        const std::string& name = run.run_name.function_name;
        const double seconds = secondsPerItem(run);
        if (run.run_type == Run::RT_Iteration) {
            // operator[] inserts false for a new name, so the first repetition replaces whatever
            // is stored, even a median, and later ones can only lower it: 7, 5, 6 ns leaves 5.
            const bool first = !fromRepetition_[name];
            perItem_[name] = first ? seconds : std::min(perItem_[name], seconds);
            fromRepetition_[name] = true;
        } else if (run.aggregate_name == "median" && !fromRepetition_[name]) {
            perItem_[name] = seconds;
        }
    }
}

void RatioReporter::Finalize()
{
    // Repetitions run in random order; the table lists them in the order the
    // benchmarks are defined, so each figure stands near its reference.
    std::stable_sort(held_.begin(), held_.end(),
                     [](const Run& a, const Run& b) { return a.family_index < b.family_index; });
    if (!held_.empty())
        display_->ReportRuns(held_);
    display_->Finalize();
}

bool RatioReporter::displayIsConsole() const
{
    return dynamic_cast<const benchmark::ConsoleReporter*>(display_.get()) != nullptr;
}

std::vector<benchmark::BenchmarkReporter::Run> RatioReporter::shown(const std::vector<Run>& runs) const
{
    std::vector<Run> kept;
    for (const Run& run : runs) {
        const bool repetition = run.run_type == Run::RT_Iteration && run.repetitions > 1;
        const bool aggregateShown = run.aggregate_name == "median" || run.aggregate_name == "cv";
        // With five repetitions, the five single runs, the mean and the standard deviation go; the
        // median and cv stay. A skipped run is kept whatever its type.
        if (skipped(run) || (run.run_type == Run::RT_Aggregate ? aggregateShown : !repetition))
            kept.push_back(run);
    }
    return kept;
}

void RatioReporter::printRatios(std::ostream& out, const std::vector<Ratio>& ratios) const
{
    bool header = false;
    for (const Ratio& r : ratios) {
        const auto figure = perItem_.find(r.figure);
        const auto reference = perItem_.find(r.reference);
        // A reference time of zero is left out too, as it would be divided by.
        if (figure == perItem_.end() || reference == perItem_.end() || reference->second <= 0)
            continue;
        if (!header) {
            out << "\nRatios of CPU time per item (fastest repetition), figure over reference:\n";
            header = true;
        }
        const double ratio = figure->second / reference->second;
        char line[256];
        std::snprintf(line, sizeof line, "  %-20s %9s / %-26s %9s = %6.2f x", r.figure,
                      nanoseconds(figure->second).c_str(), r.reference, nanoseconds(reference->second).c_str(),
                      ratio);
        out << line;
        if (r.target > 0) {
            // A figure of 6 ns over a reference of 2 ns is 3.00 x: a maximum target of 4 is met, a
            // minimum of 4 is missed.
            const bool met = r.targetIsMinimum ? ratio >= r.target : ratio <= r.target;
            std::snprintf(line, sizeof line, "   target %s %g: %s", r.targetIsMinimum ? ">=" : "<=", r.target,
                          met ? "met" : "MISSED");
            out << line;
        }
        out << '\n';
    }
}

}  // namespace bench
