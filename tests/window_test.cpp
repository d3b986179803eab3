// The window driver as a person uses it: the built program in a window on an X
// server of the test's own (Xvfb), keys typed with xdotool, the window captured
// with ImageMagick's import and compared pixel for pixel with the png driver's
// frames of the same screens. Skipped where those tools are missing.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/display.h"
#include "child_process.h"
#include "platform/window_layout.h"
#include "png_reader.h"
#include "process.h"
#include "window_x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;
using platform::Placement;
using testing_support::readFramePng;
using testing_support::Child;
using testing_support::Ending;
using testing_support::findInPath;
using testing_support::readText;
using testing_support::runProgram;
using testing_support::VirtualScreen;

namespace {

using Clock = std::chrono::steady_clock;

class WindowDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
        dir_ = fs::temp_directory_path() / ("vgademo-window-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);

        const auto run = runProgram({VGADEMO_PATH}, {"VGADEMO_DRIVER=png:" + (dir_ / "png").string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        for (const char* name : {"frame-1.png", "frame-2.png", "frame-3.png"}) {
            auto frame = readFramePng((dir_ / "png" / name).string());
            ASSERT_TRUE(frame) << name;
            frames_.push_back(std::move(*frame));
        }
        screen_.emplace(dir_, "1280x1024x24");
        ASSERT_FALSE(screen_->name().empty()) << "Xvfb did not start: " << readText(dir_ / "xvfb.log");
    }

    void TearDown() override
    {
        demo_.reset();
        screen_.reset();
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    // The demo in a window; returns its window's id once the first frame is up.
    std::string startDemo()
    {
        demo_.emplace(std::vector<std::string>{VGADEMO_PATH},
                      std::vector<std::string>{"VGADEMO_DRIVER=window", "DISPLAY=" + screen_->name(),
                                               "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                      dir_ / "demo.out", dir_ / "demo.err");
        const auto deadline = Clock::now() + 20s;
        std::string id;
        while (id.empty() && Clock::now() < deadline) {
            std::istringstream(tool({"xdotool", "search", "--onlyvisible", "--name", "^vgademo$"})) >> id;
            if (id.empty())
                std::this_thread::sleep_for(50ms);
        }
        if (!id.empty())
            tool({"xdotool", "windowfocus", id});
        return id;
    }

    // One of the X tools on the test's screen, bounded in time; its output.
    std::string tool(std::vector<std::string> argv)
    {
        argv[0] = findInPath(argv[0]);
        Child child(argv, {"DISPLAY=" + screen_->name()}, dir_ / "tool.out", dir_ / "tool.err");
        const Ending ending = child.wait(10s);
        return ending.exited && ending.status == 0 ? readText(dir_ / "tool.out") : "";
    }

    void press(const std::string& keys) { tool({"xdotool", "key", keys}); }

    // Why the window does not show the frame at the place given in a window of
    // the size given ("" when it does): the first pixel that differs.
    std::string differenceFrom(const std::string& id, const Frame& frame, int width, int height,
                               Placement place)
    {
        const std::string shot = (dir_ / "shot.png").string();
        fs::remove(shot);
        tool({"import", "-window", id, "PNG24:" + shot});
        const auto seen = readFramePng(shot);
        if (!seen)
            return "no capture in the palette's colours";
        if (seen->width != width || seen->height != height)
            return "window is " + std::to_string(seen->width) + " x " + std::to_string(seen->height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= place.x && x < place.x + place.width && y >= place.y &&
                                    y < place.y + place.height;
                const int expected = inside ? frame.at((x - place.x) * frame.width / place.width,
                                                       (y - place.y) * frame.height / place.height)
                                            : 0;
                if (seen->at(x, y) != expected)
                    return "at " + std::to_string(x) + "," + std::to_string(y) + " colour " +
                           std::to_string(seen->at(x, y)) + ", expected " + std::to_string(expected);
            }
        return "";
    }

    // Waits until the window shows the frame; the last difference if it never does.
    std::string waitForScreen(const std::string& id, const Frame& frame, int width = 1280,
                              int height = 960, Placement place = {0, 0, 1280, 960})
    {
        const auto deadline = Clock::now() + 5s;
        std::string difference;
        do {
            difference = differenceFrom(id, frame, width, height, place);
            if (difference.empty())
                break;
            std::this_thread::sleep_for(50ms);
        } while (Clock::now() < deadline);
        return difference;
    }

    void expectCleanExit(int status)
    {
        const Ending ending = demo_->wait(15s);
        EXPECT_FALSE(ending.timedOut);
        EXPECT_TRUE(ending.exited) << "killed by signal " << ending.signal;
        EXPECT_EQ(ending.status, status) << readText(dir_ / "demo.err");
        EXPECT_EQ(readText(dir_ / "demo.out"), "");
    }

    fs::path dir_;
    std::vector<Frame> frames_;  // the png driver's Sin, Cos and Lines
    std::optional<VirtualScreen> screen_;
    std::optional<Child> demo_;
};

// Opened on a 1280 x 1024 screen, the window is twice the frame's size. Each key
// shows the next screen; a shifted letter is one key, not two.
TEST_F(WindowDemo, ShowsEachScreenExactlyAndKeepsItsShapeWhenResized)
{
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    press("shift+a");
    ASSERT_EQ(waitForScreen(id, frames_[1]), "") << "Cos";
    press("Return");
    ASSERT_EQ(waitForScreen(id, frames_[2]), "") << "Lines";

    tool({"xdotool", "windowsize", id, "1000", "600"});
    ASSERT_EQ(waitForScreen(id, frames_[2], 1000, 600, {180, 60, 640, 480}), "") << "1000 x 600";
    tool({"xdotool", "windowsize", id, "1280", "990"});
    ASSERT_EQ(waitForScreen(id, frames_[2], 1280, 990, {0, 15, 1280, 960}), "") << "1280 x 990";

    press("Escape");
    expectCleanExit(0);
}

// An extended key gives two codes, which satisfy two key reads: Sin, then Lines.
TEST_F(WindowDemo, RightArrowAnswersTwoKeyReads)
{
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    press("Right");
    ASSERT_EQ(waitForScreen(id, frames_[2]), "") << "Lines";
    press("space");
    expectCleanExit(0);
}

// The second key arrives while the program still draws after the first: kept.
TEST_F(WindowDemo, KeysTypedAheadAreKept)
{
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    tool({"xdotool", "key", "space", "space"});
    ASSERT_EQ(waitForScreen(id, frames_[2]), "") << "Lines";
    press("space");
    expectCleanExit(0);
}

// What a window manager sends when the close button is clicked.
TEST_F(WindowDemo, CloseButtonEndsWithStatusZero)
{
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    ASSERT_TRUE(testing_support::requestWindowClose(screen_->name(), std::stoul(id)));
    expectCleanExit(0);
}

// How often each thread of a process has gone to sleep so far (the kernel's
// count of voluntary context switches), by thread id.
std::map<std::string, long> sleepsByThread(pid_t pid)
{
    std::map<std::string, long> sleeps;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::istringstream status(readText(task.path() / "status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                sleeps[task.path().filename().string()] = std::stol(line.substr(line.find(':') + 1));
    }
    return sleeps;
}

// Each time a sleeping thread wakes it has slept once more: the wake-ups
// between two counts, with the threads that woke.
long wakeUpsBetween(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                    std::string& which)
{
    long total = 0;
    for (const auto& [thread, count] : after) {
        const auto earlier = before.find(thread);
        const long woke = count - (earlier == before.end() ? 0 : earlier->second);
        if (woke > 0)
            which += " thread " + thread + ": " + std::to_string(woke);
        total += woke;
    }
    return total;
}

// Waiting for a key, the window sleeps until something happens: no thread of
// the program wakes over two idle seconds (a wait that looked for Ctrl-C every
// 100 ms woke 20 times). Ctrl-C still wakes it, at once.
TEST_F(WindowDemo, SleepsWhileIdleAndWakesForCtrlC)
{
    if (!fs::exists("/proc/self/task"))
        GTEST_SKIP() << "no /proc to count wake-ups in";
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    std::this_thread::sleep_for(200ms);  // the focus and capture's events handled

    const auto before = sleepsByThread(demo_->pid());
    ASSERT_FALSE(before.empty());
    std::this_thread::sleep_for(2s);
    std::string which;
    EXPECT_LE(wakeUpsBetween(before, sleepsByThread(demo_->pid()), which), 1) << which;

    demo_->signal(SIGINT);
    expectCleanExit(130);
}

TEST_F(WindowDemo, CtrlCEndsWithStatus130)
{
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    demo_->signal(SIGINT);
    expectCleanExit(130);
}

// Without a display server the window does not open, and the program says so
// the usual way: one line on standard output, status 10, no key waited for.
TEST(WindowWithoutDisplay, ReportsHardwareNotDetected)
{
    const std::vector<std::string> unset = {"VGADEMO_DRIVER=window", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                            "XDG_RUNTIME_DIR"};
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"no DISPLAY", {"DISPLAY"}},
        {"DISPLAY empty", {"DISPLAY="}},
        {"no server at DISPLAY", {"DISPLAY=:64999"}},
    };
    for (const auto& [name, env] : cases) {
        std::vector<std::string> all = unset;
        all.insert(all.end(), env.begin(), env.end());
        const auto run = runProgram({VGADEMO_PATH}, all, 20);
        EXPECT_FALSE(run.timedOut) << name;
        EXPECT_EQ(run.exitStatus, 10) << name << ": " << run.err;
        EXPECT_EQ(run.out, "Error: Graphics hardware not detected\n") << name;
    }
}

}  // namespace
