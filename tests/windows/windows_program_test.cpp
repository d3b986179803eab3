// The Windows program, vgademo.exe, run under Wine as a user runs it, with
// the png driver: its frames equal to the Linux program's, pixel for pixel and
// in the palette as stored; folders written with either separator and named
// in any script; earlier frames replaced; the same error lines (with Windows'
// \r\n) and statuses as on Linux, also through cmd and vgademo.com. Skipped
// where the Windows build or Wine is missing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files.h"
#include "png_chunks.h"
#include "png_reader.h"
#include "process.h"

namespace fs = std::filesystem;
using testing_support::contentsOf;
using testing_support::namesIn;
using testing_support::readFramePng;
using testing_support::RunResult;
using testing_support::runProgram;

namespace {

// No display server, so Wine opens no window and the program none either.
const std::vector<std::string> kHeadless = {"DISPLAY", "WAYLAND_DISPLAY"};

// The Windows name of a Linux path: Wine's drive Z: is the root.
std::string windowsPath(const fs::path& path)
{
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// Wine reads the environment in the locale's encoding: UTF-8, so any name
// reaches the program whole.
RunResult runUnderWine(const std::vector<std::string>& command, const std::string& driver)
{
    std::vector<std::string> env = kHeadless;
    env.push_back("LC_ALL=C.UTF-8");
    env.push_back("VGADEMO_DRIVER=" + driver);
    std::vector<std::string> argv = {VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "wine"};
    argv.insert(argv.end(), command.begin(), command.end());
    return runProgram(argv, env, 60);
}

RunResult runWindowsProgram(const std::string& driver) { return runUnderWine({VGADEMO_WINDOWS_EXE}, driver); }

// vgademo typed in cmd: the console finds vgademo.com beside vgademo.exe.
RunResult runFromCmd(const std::string& driver)
{
    const std::string typed = windowsPath(fs::path(VGADEMO_WINDOWS_EXE).replace_extension());
    return runUnderWine({"cmd", "/c", typed}, driver);
}

class WindowsProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        linuxDir_.emplace("linux-frames");
        linuxFrames_ = linuxDir_->path();
        std::vector<std::string> env = kHeadless;
        env.push_back("VGADEMO_DRIVER=png:" + linuxFrames_.string());
        linuxStatus_ = runProgram({VGADEMO_PATH}, env).exitStatus;
    }
    static void TearDownTestSuite() { linuxDir_.reset(); }

    void SetUp() override
    {
        if (!fs::exists(VGADEMO_WINDOWS_EXE))
            GTEST_SKIP() << "no Windows build (mingw-w64 missing): " << VGADEMO_WINDOWS_EXE;
        if (runProgram({VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "true"}, {}).exitStatus == 77)
            GTEST_SKIP() << "Wine is not installed";
        ASSERT_EQ(linuxStatus_, 0);
    }

    // The frames in dir equal to the Linux program's: the pixels, and the palette as stored.
    static void expectLinuxFrames(const fs::path& dir)
    {
        for (const char* name : {"frame-1.png", "frame-2.png", "frame-3.png"}) {
            SCOPED_TRACE(name);
            const auto fromLinux = readFramePng((linuxFrames_ / name).string());
            const auto fromWindows = readFramePng((dir / name).string());
            ASSERT_TRUE(fromLinux && fromWindows);
            EXPECT_EQ(fromWindows->width, 640);
            EXPECT_EQ(fromWindows->height, 480);
            EXPECT_TRUE(fromWindows->pixels == fromLinux->pixels);
            const std::string linuxPng = contentsOf(linuxFrames_ / name);
            const std::string windowsPng = contentsOf(dir / name);
            EXPECT_EQ(testing_support::pngChunk(windowsPng, "PLTE"), testing_support::pngChunk(linuxPng, "PLTE"));
            EXPECT_EQ(testing_support::pngChunk(windowsPng, "IHDR")[8], 4);  // 4 bits a pixel
        }
    }

    static inline std::optional<testing_support::ScratchDir> linuxDir_;
    static fs::path linuxFrames_;
    static int linuxStatus_;
    testing_support::ScratchDir scratch_{"windows"};
    const fs::path dir_ = scratch_.path();
};

fs::path WindowsProgram::linuxFrames_;
int WindowsProgram::linuxStatus_ = -1;

// Windows takes \ and / alike between folders; the folders are made, however deep.
TEST_F(WindowsProgram, FramesEqualTheLinuxProgramsWhicheverSeparatorNamesTheFolder)
{
    const struct {
        std::string driver;
        fs::path frames;
    } cases[] = {
        {"png:" + windowsPath(dir_ / "back" / "slash"), dir_ / "back" / "slash"},
        {"png:Z:" + (dir_ / "forward" / "slash").string() + "/", dir_ / "forward" / "slash"},
        {"png:" + (dir_ / "unix").string(), dir_ / "unix"},  // no drive: the current one, Z:
        // Outside the ANSI code page (1252 here): the name is read and opened as Unicode.
        {"png:" + windowsPath(dir_ / "日本" / "été"), dir_ / "日本" / "été"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("VGADEMO_DRIVER=" + c.driver);
        const RunResult run = runWindowsProgram(c.driver);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        ASSERT_TRUE(fs::is_directory(c.frames));
        EXPECT_EQ(namesIn(c.frames), (std::vector<std::string>{"frame-1.png", "frame-2.png", "frame-3.png"}));
        expectLinuxFrames(c.frames);
    }
}

// Earlier frames are replaced whole (MoveFileExW over them); nothing else in
// the folder is touched and no temporary file is left.
TEST_F(WindowsProgram, ARunOverEarlierFramesReplacesThemAndTouchesNothingElse)
{
    std::ofstream(dir_ / "frame-1.png") << "not a picture, and longer than none";
    std::ofstream(dir_ / "frame-3.png") << "x";
    std::ofstream(dir_ / "frame-4.png") << "from a longer run";
    std::ofstream(dir_ / "notes.txt") << "mine";
    const RunResult run = runWindowsProgram("png:" + windowsPath(dir_));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"frame-1.png", "frame-2.png", "frame-3.png",
                                                       "frame-4.png", "notes.txt"}));
    EXPECT_EQ(contentsOf(dir_ / "frame-4.png"), "from a longer run");
    EXPECT_EQ(contentsOf(dir_ / "notes.txt"), "mine");
    expectLinuxFrames(dir_);
}

// Each failure to enter graphics mode: the one line on standard output, in
// Windows' text mode, status 10, nothing written.
TEST_F(WindowsProgram, EveryFailureToEnterGraphicsModeEndsWithOneLineAndStatusTen)
{
    const fs::path file = dir_ / "a-file";
    std::ofstream(file) << "keep me";
    const struct {
        std::string driver;
        std::string line;
    } cases[] = {
        {"terminal", "Error: Device driver file not found (terminal)\r\n"},  // not built for Windows
        {"terminal:sixel", "Error: Device driver file not found (terminal)\r\n"},
        {"nosuch:" + windowsPath(dir_ / "out"), "Error: Device driver file not found (nosuch)\r\n"},
        {"png", "Error: Graphics I/O error\r\n"},
        {"png:", "Error: Graphics I/O error\r\n"},
        {"png:" + windowsPath(file), "Error: Graphics I/O error\r\n"},  // a file, not a folder
        {"png:" + windowsPath(file / "sub"), "Error: Graphics I/O error\r\n"},
        {"png:Z:\\proc\\vgademo-cannot-exist", "Error: Graphics I/O error\r\n"},  // cannot be made
        {"png:Z:\\proc", "Error: Graphics I/O error\r\n"},  // a folder no file can be made in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("VGADEMO_DRIVER=" + c.driver);
        const RunResult run = runWindowsProgram(c.driver);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 10);
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"a-file"});
        EXPECT_EQ(contentsOf(file), "keep me");
    }
}

// Typed in cmd, "vgademo" is vgademo.com, a console program cmd waits for: it
// runs vgademo.exe (a GUI program, which cmd would not wait for) on the same
// console, so the error line and the status arrive as from a console program.
TEST_F(WindowsProgram, FromCmdTheErrorLineAndTheStatusReachTheConsole)
{
    const struct {
        std::string driver;
        std::string line;
        int status;
    } cases[] = {
        {"nosuch", "Error: Device driver file not found (nosuch)\r\n", 10},
        {"window", "Error: Graphics hardware not detected\r\n", 10},  // no display
        {"png:" + windowsPath(dir_ / "日本"), "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("VGADEMO_DRIVER=" + c.driver);
        const RunResult run = runFromCmd(c.driver);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.err, "");
    }
    expectLinuxFrames(dir_ / "日本");
}

// A frame that cannot be put in place is reported on standard error and ends
// the run with status 1; the frame before it stands, no temporary is left.
TEST_F(WindowsProgram, AFrameThatCannotBeWrittenEndsTheRunWithStatusOne)
{
    fs::create_directories(dir_ / "frame-2.png" / "in-the-way");  // a folder where the frame goes
    const RunResult run = runWindowsProgram("png:" + windowsPath(dir_));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    const std::string start = "vgademo: cannot write " + windowsPath(dir_ / "frame-2.png") + ": ";
    EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"frame-1.png", "frame-2.png"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "frame-2.png" / "in-the-way"));
    EXPECT_TRUE(readFramePng((dir_ / "frame-1.png").string()));
}

}  // namespace
