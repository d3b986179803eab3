#pragma once
// What the DOS tests share: where the DOS build put its programs, the Linux
// program's frames to compare with, and the rule for a missing tool.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/display.h"
#include "reference_frames.h"

namespace dos_testing {

namespace fs = std::filesystem;

// The DOS build of tests/dos/build-dos.
inline fs::path dosBuild(const std::string& file)
{
    return fs::path(VGADEMO_DOS_BUILD) / file;
}

// CI installs every tool the DOS tests use (tools/install-deps --test), so
// there a missing one is a failure; elsewhere the test is skipped.
inline bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::string(ci) != "false";
}

// Empty if every tool is installed and the DOS build's file is there; else why not.
inline std::string whatIsMissing(std::initializer_list<const char*> tools, const std::string& builtFile)
{
    for (const char* tool : tools)
        if (testing_support::findInPath(tool).empty())
            return std::string(tool) + " is not installed (tools/install-deps --test installs it)";
    if (!fs::exists(dosBuild(builtFile)))
        return "the DOS build has no " + builtFile + " (see the test dos_build)";
    return "";
}

#define VGADEMO_REQUIRE(builtFile, ...)                                              \
    do {                                                                              \
        const std::string missing = dos_testing::whatIsMissing({__VA_ARGS__}, builtFile); \
        if (!missing.empty()) {                                                       \
            if (dos_testing::inCi())                                                  \
                FAIL() << missing;                                                    \
            GTEST_SKIP() << missing;                                                  \
        }                                                                             \
    } while (false)

// The Linux program's three frames (the png driver), made once per test program.
inline const platform::Frame& linuxFrame(int n)
{
    static const std::vector<platform::Frame> frames = [] {
        std::string error;
        std::vector<platform::Frame> made = testing_support::renderReferenceFrames(VGADEMO_PATH, error);
        EXPECT_EQ(made.size(), 3u) << error;
        made.resize(3, platform::Frame(640, 480));
        return made;
    }();
    return frames[static_cast<std::size_t>(n - 1)];
}

}  // namespace dos_testing
