// The ways the headless program ends, beyond the plain run: every failure to
// enter graphics mode, runs into a directory that already holds files, and a
// frame that cannot be written. Whatever happens, the program ends by itself
// (standard input stays open and silent, so a wait for a key would time out),
// says only what it must, and leaves no half-written file behind.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files.h"
#include "png_reader.h"
#include "process.h"

namespace fs = std::filesystem;
using testing_support::contentsOf;
using testing_support::namesIn;
using testing_support::readFramePng;
using testing_support::runProgram;

namespace {

// No display server, so no test can open a window by accident.
const std::vector<std::string> kHeadless = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

testing_support::RunResult runWith(const std::vector<std::string>& env,
                                   const std::vector<std::string>& args = {})
{
    std::vector<std::string> all = kHeadless;
    all.insert(all.end(), env.begin(), env.end());
    std::vector<std::string> argv = {VGADEMO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, all, 20);
}

void writeFile(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

class ExitPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = fs::temp_directory_path() / ("vgademo-exit-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Each way into graphics mode can fail; each ends the same way: the one line
// on standard output, status 10, nothing on standard error, nothing written.
// (A window without a display server and a terminal driver without a terminal
// are the window and terminal tests' own.)
TEST_F(ExitPaths, EveryFailureToEnterGraphicsModeEndsWithOneLineAndStatusTen)
{
    const fs::path file = dir_ / "a-file";
    writeFile(file, "keep me");
    const std::string longName(100, 'x');
    const struct {
        std::string driver;  // the VGADEMO_DRIVER value
        std::string line;
    } cases[] = {
#ifdef VGADEMO_TERMINAL_DRIVER
        // No terminal to open: found before the mode is looked at.
        {"terminal:nosuchmode", "Error: Graphics hardware not detected\n"},
#else
        // A driver this build left out is not there to be found.
        {"terminal", "Error: Device driver file not found (terminal)\n"},
#endif
        {"", "Error: Graphics hardware not detected\n"},           // empty: neither automatic driver opens
        {"png", "Error: Graphics I/O error\n"},                    // no directory given
        {"png:", "Error: Graphics I/O error\n"},
        {"png:" + file.string(), "Error: Graphics I/O error\n"},   // a file, not a directory
        {"png:" + (file / "sub").string(), "Error: Graphics I/O error\n"},
        {":", "Error: Device driver file not found ()\n"},
        {":" + (dir_ / "out").string(), "Error: Device driver file not found ()\n"},
        {"PNG:" + (dir_ / "out").string(), "Error: Device driver file not found (PNG)\n"},
        {"nosuch:" + (dir_ / "out").string(), "Error: Device driver file not found (nosuch)\n"},
        {" png:" + (dir_ / "out").string(), "Error: Device driver file not found ( png)\n"},
        {longName, "Error: Device driver file not found (" + longName.substr(0, 40) + "...)\n"},
        {"\xff\xfe\x07:x", "Error: Device driver file not found (\?\?\?)\n"},  // each byte a ?
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("VGADEMO_DRIVER=" + c.driver);
        const auto run = runWith({"VGADEMO_DRIVER=" + c.driver});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 10);
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"a-file"});
        EXPECT_EQ(contentsOf(file), "keep me");
    }
}

// Arguments are ignored; a directory of earlier frames gets its three frames
// replaced whole and everything else in it left alone.
TEST_F(ExitPaths, ARunOverEarlierFramesReplacesThemAndTouchesNothingElse)
{
    const fs::path fresh = dir_ / "fresh";
    const auto first = runWith({"VGADEMO_DRIVER=png:" + fresh.string()});
    ASSERT_EQ(first.exitStatus, 0);

    const fs::path reused = dir_ / "reused";
    fs::create_directories(reused);
    writeFile(reused / "frame-1.png", "not a picture");
    writeFile(reused / "frame-4.png", "from a longer run");
    writeFile(reused / "notes.txt", "mine");
    const auto again = runWith({"VGADEMO_DRIVER=png:" + reused.string()}, {"--help", "-x", ""});
    EXPECT_FALSE(again.timedOut);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(namesIn(reused), (std::vector<std::string>{"frame-1.png", "frame-2.png", "frame-3.png",
                                                         "frame-4.png", "notes.txt"}));
    EXPECT_EQ(contentsOf(reused / "frame-4.png"), "from a longer run");
    EXPECT_EQ(contentsOf(reused / "notes.txt"), "mine");
    for (const char* name : {"frame-1.png", "frame-2.png", "frame-3.png"}) {
        const auto before = readFramePng((fresh / name).string());
        const auto after = readFramePng((reused / name).string());
        ASSERT_TRUE(before && after) << name;
        EXPECT_EQ(before->pixels, after->pixels) << name;  // every run draws the same
    }
}

// The png driver makes the directories it is given, however deep.
TEST_F(ExitPaths, ARunIntoANewNestedDirectoryCreatesIt)
{
    const fs::path nested = dir_ / "a" / "b" / "c";
    const auto run = runWith({"VGADEMO_DRIVER=png:" + nested.string() + "/"});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(namesIn(nested), (std::vector<std::string>{"frame-1.png", "frame-2.png", "frame-3.png"}));
}

// A frame that cannot be put in place is reported on standard error, once, and
// ends the run with status 1: the frames before it stand, none after it is
// written, and no temporary file is left.
TEST_F(ExitPaths, AFrameThatCannotBeWrittenEndsTheRunWithStatusOne)
{
    fs::create_directories(dir_ / "frame-2.png" / "in-the-way");  // a directory where the frame goes
    const auto run = runWith({"VGADEMO_DRIVER=png:" + dir_.string()});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vgademo: cannot write " + (dir_ / "frame-2.png").string() + ": Is a directory\n");
    EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"frame-1.png", "frame-2.png"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "frame-2.png" / "in-the-way"));
    EXPECT_TRUE(readFramePng((dir_ / "frame-1.png").string()));
}

}  // namespace
