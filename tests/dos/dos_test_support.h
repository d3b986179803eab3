#pragma once
// What the DOS tests share: where the DOS build put its programs, the Linux
// program's frames to compare with, and the rule for a missing tool.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "child_process.h"
#include "platform/display.h"
#include "png_reader.h"
#include "process.h"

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
class LinuxFrames {
public:
    static const platform::Frame& frame(int n)
    {
        static LinuxFrames frames;
        return frames.frames_[n - 1];
    }

private:
    LinuxFrames()
    {
        const fs::path dir = fs::temp_directory_path() / ("vgademo-dos-linux-frames-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        const auto run = testing_support::runProgram({VGADEMO_PATH}, {"DISPLAY", "WAYLAND_DISPLAY",
                                                                      "VGADEMO_DRIVER=png:" + dir.string()});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        for (int n = 1; n <= 3; ++n) {
            const auto frame = testing_support::readFramePng((dir / ("frame-" + std::to_string(n) + ".png")).string());
            EXPECT_TRUE(frame.has_value());
            frames_[n - 1] = frame.value_or(platform::Frame(640, 480));
        }
        fs::remove_all(dir);
    }
    platform::Frame frames_[3];
};

// A folder of the test's own, named after it, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '-';
        path_ = fs::temp_directory_path() / ("vgademo-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace dos_testing
