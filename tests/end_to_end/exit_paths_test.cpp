// The ways the headless program ends, beyond the plain run: every failure to
// enter graphics mode, runs into a directory that already holds files, a
// frame that cannot be written, a full disk, and runs ended from outside at
// random moments. Whatever happens, the program ends by itself
// (standard input stays open and silent, so a wait for a key would time out),
// says only what it must, and leaves no half-written file behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "png_reader.h"
#include "process.h"
#include "small_filesystem.h"

namespace fs = std::filesystem;
using testing_support::contentsOf;
using testing_support::namesIn;
using testing_support::readFramePng;
using testing_support::runProgram;
using testing_support::writeFile;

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

// Writes bytes into a new file, or as many as fit.
void fillDisk(const fs::path& file, std::size_t bytes)
{
    std::ofstream out(file, std::ios::binary);
    const std::string block(4096, 'x');
    for (std::size_t done = 0; done < bytes && out; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - done))).flush();
}

// Every name below dir, as paths relative to it, sorted and joined by spaces.
std::string allNamesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(entry.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

class ExitPaths : public ::testing::Test {
protected:
    testing_support::ScratchDir scratch_{"exit"};
    const fs::path dir_ = scratch_.path();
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
        // Two new folders made, the third's name too long: the two are taken away again.
        {"png:" + (dir_ / "new" / "deeper" / std::string(300, 'x')).string(), "Error: Graphics I/O error\n"},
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
// written, and no temporary file is left. The folder's name is shown with
// every byte a terminal could act on as '?'.
TEST_F(ExitPaths, AFrameThatCannotBeWrittenEndsTheRunWithStatusOne)
{
    const struct {
        std::string folder;
        std::string shown;
    } cases[] = {
        {"plain", "plain"},
        {"title\x1b]0;owned\x07", "title?]0;owned?"},    // an escape sequence and a bell
        {"red\x1b[31m\r\n", "red?[31m??"},
        {"csi\xc2\x9b" "2J\x9b" "2J", "csi?2J?2J"},          // C1 controls, in UTF-8 and raw
        {"\xe6\x97\xa5\xe6\x9c\xac-\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac-\xc3\xa9"},  // printable UTF-8 stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const fs::path dir = dir_ / c.folder;
        fs::create_directories(dir / "frame-2.png" / "in-the-way");  // a directory where the frame goes
        const auto run = runWith({"VGADEMO_DRIVER=png:" + dir.string()});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "vgademo: cannot write " + (dir_ / c.shown / "frame-2.png").string() +
                               ": Is a directory\n");
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"frame-1.png", "frame-2.png"}));
        EXPECT_TRUE(fs::is_directory(dir / "frame-2.png" / "in-the-way"));
        EXPECT_TRUE(readFramePng((dir / "frame-1.png").string()));
    }
}

// On a filesystem that is full or out of inodes from the start, the open fails
// as for any folder that cannot be written: the one line, status 10, and
// nothing left of the run, not even the folders it made. A disk that fills up
// after the first frame ends the run with status 1, leaving that frame alone.
TEST_F(ExitPaths, AFullDiskIsFoundOutWhenTheDisplayOpens)
{
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    const std::string ioError = "status 10\nout: Error: Graphics I/O error\n\nerr: \n";
    constexpr std::size_t kAll = SIZE_MAX;  // fill the disk to the last byte
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));  // what tmpfs counts in
    const struct {
        const char* what;
        std::string options;  // the tmpfs's size and inodes
        std::size_t fill;     // bytes taken before the run
        std::string folder;   // VGADEMO_DRIVER=png:disk/FOLDER, made before the run if it is "old"
        std::string report;
    } cases[] = {
        {"full, new folders", "size=64k", kAll, "new/a/b", ioError + "left: fill\n"},
        {"full, an existing folder", "size=64k", kAll, "old", ioError + "left: fill old\n"},
        {"no inode for the third folder", "size=1m,nr_inodes=4", 0, "a/b/c/d", ioError + "left: \n"},
        {"no inode for the probe", "size=1m,nr_inodes=4", 0, "a/b/c", ioError + "left: \n"},
        // One page free: room for the probe (4 KiB, a page at least), then for the first frame (3 KB).
        {"room for one frame", "size=" + std::to_string(4 * page), 3 * page, "old",
         "status 1\nout: \nerr: vgademo: cannot write " + (disk / "old" / "frame-2.png").string() +
             ": No space left on device\n\nleft: fill old old/frame-1.png\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string whyNot;
        const auto report = testing_support::inSmallFilesystem(disk, c.options, [&] {
            if (c.folder == "old")
                fs::create_directory(disk / "old");
            if (c.fill > 0)
                fillDisk(disk / "fill", c.fill);
            const auto run = runWith({"VGADEMO_DRIVER=png:" + (disk / c.folder).string()});
            return "status " + std::to_string(run.exitStatus) + "\nout: " + run.out + "\nerr: " + run.err +
                   "\nleft: " + allNamesIn(disk) + "\n";
        }, whyNot);
        if (!report)
            GTEST_SKIP() << "no tmpfs can be mounted here: " << whyNot;
        EXPECT_EQ(*report, c.report);
    }
}

// Runs the demo into out again and again, each run ended by SIGTERM after a
// random delay up to the length of a whole run, half of the runs into a new
// folder and half over earlier frames; with sigkillInNewFolders every other
// run into a new folder gets SIGKILL instead. Returns the first thing found in
// out after a run that is not a whole frame, or "" if there was none.
std::string endRunsAtRandomMoments(const fs::path& out, const std::vector<std::string>& env, int runs,
                                   bool sigkillInNewFolders)
{
    std::vector<std::string> all = kHeadless;
    all.push_back("VGADEMO_DRIVER=png:" + out.string());
    all.insert(all.end(), env.begin(), env.end());
    const auto start = std::chrono::steady_clock::now();
    if (runProgram({VGADEMO_PATH}, all, 20).exitStatus != 0)
        return "(a whole run failed)";
    const auto runTime = std::chrono::steady_clock::now() - start;

    std::mt19937 random(12345);
    const long longest = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
    std::uniform_int_distribution<long> delay(0, longest);
    const std::set<std::string> frames = {"frame-1.png", "frame-2.png", "frame-3.png"};
    for (int run = 0; run < runs; ++run) {
        const bool newFolder = run % 2 == 0;
        if (newFolder)
            fs::remove_all(out);
        testing_support::Child demo({VGADEMO_PATH}, all, out.parent_path() / "output");
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        demo.signal(sigkillInNewFolders && newFolder && run % 4 == 0 ? SIGKILL : SIGTERM);
        if (demo.wait(std::chrono::seconds(20)).timedOut)
            return "(run " + std::to_string(run) + " did not end)";
        if (!fs::exists(out))
            continue;  // ended before it made its folder
        for (const std::string& name : namesIn(out))
            if (!frames.count(name) || !readFramePng((out / name).string()))
                return name + " (run " + std::to_string(run) + ")";
    }
    return "";
}

// Ends a run into the existing, empty folder dir by a file size limit of 0:
// the system ends it by SIGXFSZ. Returns its status.
int runPastAFileSizeLimit(const fs::path& dir, const std::vector<std::string>& env)
{
    std::vector<std::string> all = kHeadless;
    all.push_back("VGADEMO_DRIVER=png:" + dir.string());
    all.insert(all.end(), env.begin(), env.end());
    return runProgram({"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\"", VGADEMO_PATH}, all, 20).exitStatus;
}

// Only the frames themselves ever appear in the folder, whenever the run is
// ended: by a signal at any moment, over earlier frames or into a new folder
// (there even by SIGKILL, as no frame is ever named before it is whole), or by
// a file size limit. Each frame there is complete.
TEST_F(ExitPaths, ARunEndedAtAnyMomentLeavesNoTemporaryFile)
{
    EXPECT_EQ(endRunsAtRandomMoments(dir_ / "out", {}, 300, true), "");

    fs::create_directories(dir_ / "limited");
    EXPECT_EQ(runPastAFileSizeLimit(dir_ / "limited", {}), 128 + SIGXFSZ);
    EXPECT_TRUE(namesIn(dir_ / "limited").empty());
}

// The same where the filesystem cannot make nameless files (FAT, NFS): the
// frames are written under temporary names, and a signal that comes while
// one exists waits until it is gone.
TEST_F(ExitPaths, WithoutNamelessFilesARunEndedAtAnyMomentLeavesNoTemporaryFileEither)
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> env = {
        std::string("LD_PRELOAD=") + NO_NAMELESS_FILES_PATH,
        // A sanitized program insists on its runtime coming before any preloaded library.
        std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer + std::string(":") : "") +
            "verify_asan_link_order=0",
    };
    EXPECT_EQ(endRunsAtRandomMoments(dir_ / "out", env, 200, false), "");

    fs::create_directories(dir_ / "limited");
    EXPECT_EQ(runPastAFileSizeLimit(dir_ / "limited", env), 128 + SIGXFSZ);
    EXPECT_TRUE(namesIn(dir_ / "limited").empty());
}

// Where only SIGKILL can leave a frame's temporary file behind (without
// nameless files), the next run into the folder removes it: runs are killed
// at random moments until some have left one, then a whole run leaves the
// three frames alone.
TEST_F(ExitPaths, ARunRemovesTheTemporaryFilesThatKilledRunsLeft)
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env = kHeadless;
    env.push_back("VGADEMO_DRIVER=png:" + (dir_ / "out").string());
    env.push_back(std::string("LD_PRELOAD=") + NO_NAMELESS_FILES_PATH);
    env.push_back(std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer + std::string(":") : "") +
                  "verify_asan_link_order=0");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runProgram({VGADEMO_PATH}, env, 20).exitStatus, 0);
    const long runTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();

    std::mt19937 random(54321);
    std::uniform_int_distribution<long> delay(0, runTime);
    std::set<std::string> left;
    for (int run = 0; run < 300 && left.size() < 3; ++run) {
        testing_support::Child demo({VGADEMO_PATH}, env, dir_ / "output");
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        demo.signal(SIGKILL);
        ASSERT_FALSE(demo.wait(std::chrono::seconds(20)).timedOut);
        for (const std::string& name : namesIn(dir_ / "out"))
            if (name.starts_with(".frame-"))
                left.insert(name);
    }
    ASSERT_FALSE(left.empty()) << "no killed run left a temporary file to remove";

    EXPECT_EQ(runProgram({VGADEMO_PATH}, env, 20).exitStatus, 0);
    EXPECT_EQ(namesIn(dir_ / "out"), (std::vector<std::string>{"frame-1.png", "frame-2.png", "frame-3.png"}));
}

}  // namespace
