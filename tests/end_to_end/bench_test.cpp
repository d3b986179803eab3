// The benchmark program as a reader and CI run it: a benchmark that cannot run
// on this machine is reported as skipped, once, and the run still succeeds; a
// benchmark that fails is an error and fails the run; the terminal's image
// modes measure the images they are named after, with nothing on the side.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "process.h"

using testing_support::runProgram;

namespace {

std::size_t occurrences(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

testing_support::RunResult runBench(const std::string& filter, const std::vector<std::string>& env,
                                    const char* repetitions = "3")
{
    return runProgram({VGADEMO_BENCH_PATH, "--benchmark_filter=" + filter, "--benchmark_min_time=0.01",
                       std::string("--benchmark_repetitions=") + repetitions},
                      env, 60);
}

struct NotRunCase {
    const char* name;
    const char* filter;
    std::vector<std::string> env;
    int status;
    const char* line;  // said once, however many repetitions
};

class BenchNotRun : public testing::TestWithParam<NotRunCase> {};

TEST_P(BenchNotRun, IsReportedOnceAsWhatItIs)
{
    const NotRunCase& c = GetParam();
    const auto run = runBench(c.filter, c.env);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, c.status) << run.out << run.err;
    EXPECT_EQ(occurrences(run.out, c.line), 1u) << run.out;
    const std::string_view other = c.status == 0 ? "ERROR OCCURRED" : "SKIPPED";
    EXPECT_EQ(run.out.find(other), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BenchNotRun,
    testing::Values(
        NotRunCase{"WindowWithoutADisplayIsSkipped", "^BM_window_present$", {"DISPLAY", "WAYLAND_DISPLAY"}, 0,
                   "SKIPPED: 'no display: DISPLAY and WAYLAND_DISPLAY are unset'"},
        NotRunCase{"NoTemporaryDirectoryIsAFailure", "^BM_png_encode$", {"TMPDIR=/nonexistent/vgademo-bench"}, 1,
                   "ERROR OCCURRED: 'cannot create a temporary directory'"}),
    [](const testing::TestParamInfo<NotRunCase>& info) { return std::string(info.param.name); });

#if VGADEMO_BENCH_TERMINAL
// Each image mode's bytes are checked by the benchmark itself, which is
// skipped if the driver took another path; so measured means measured there.
TEST(BenchTerminal, EveryModeIsMeasuredInItsOwnPathWithoutANote)
{
    const auto run = runBench("^BM_terminal_(frame|redraw)/", {}, "1");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("SKIPPED"), std::string::npos) << run.out;
    for (const char* name : {"frame", "redraw"})
        for (const char* mode : {"truecolor", "256", "16", "sixel", "kitty", "iterm2"})
            EXPECT_NE(run.out.find(std::string("BM_terminal_") + name + "/" + mode + " "), std::string::npos)
                << name << "/" << mode << " not measured:\n" << run.out;
    EXPECT_EQ(run.err.find("Note:"), std::string::npos) << run.err;
}
#endif

}  // namespace
