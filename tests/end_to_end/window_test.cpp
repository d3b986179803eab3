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
#include "platform/window_placement.h"
#include "png_reader.h"
#include "process.h"
#include "window_x11.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;
using platform::Placement;
using testing_support::readFramePng;
using testing_support::Child;
using testing_support::expectDemoExit;
using testing_support::firstDifference;
using testing_support::readText;
using testing_support::runProgram;
using testing_support::VirtualScreen;
using testing_support::waitForNoDifference;

namespace {

class WindowDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string tool = VirtualScreen::missingTool(); !tool.empty())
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
        const std::string id = screen_->findWindow("vgademo", 20s, 50ms);
        if (!id.empty())
            tool({"xdotool", "windowfocus", id});
        return id;
    }

    std::string tool(const std::vector<std::string>& argv) { return screen_->tool(argv); }
    void press(const std::string& keys) { screen_->press(keys); }

    // Why the window does not show the frame at the place given in a window of
    // the size given ("" when it does): the first pixel that differs.
    std::string differenceFrom(const std::string& id, const Frame& frame, int width, int height,
                               Placement place)
    {
        const fs::path shot = dir_ / "shot.png";
        screen_->capture(id, "PNG24", shot);
        const auto seen = readFramePng(shot.string());
        if (!seen)
            return "no capture in the palette's colours";
        if (seen->width != width || seen->height != height)
            return "window is " + std::to_string(seen->width) + " x " + std::to_string(seen->height);
        return firstDifference(*seen, frame, place);
    }

    // Waits until the window shows the frame; the last difference if it never does.
    std::string waitForScreen(const std::string& id, const Frame& frame, int width = 1280,
                              int height = 960, Placement place = {0, 0, 1280, 960})
    {
        return waitForNoDifference(5s, 50ms, [&] { return differenceFrom(id, frame, width, height, place); });
    }

    void expectCleanExit(int status) { expectDemoExit(*demo_, status, 15s, dir_ / "demo.out", dir_ / "demo.err"); }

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
