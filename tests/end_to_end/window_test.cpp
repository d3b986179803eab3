// The SDL window driver as a person uses it: the built program in a window on
// an X server of the test's own (Xvfb), keys typed with xdotool, the window
// captured with ImageMagick's import and compared pixel for pixel with the png
// driver's frames of the same screens. Skipped where those tools are missing.
// The key scenarios every window shares are in window_key_scenarios.cpp; here
// they run on this window, beside what is the SDL window's own: resizing, and
// sleeping while idle.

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

#include "child_process.h"
#include "demo_window.h"
#include "platform/display.h"
#include "platform/window_placement.h"
#include "files.h"
#include "png_reader.h"
#include "process.h"
#include "reference_frames.h"
#include "window_key_scenarios.h"
#include "window_x11.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;
using platform::Placement;
using testing_support::contentsOf;
using testing_support::readFramePng;
using testing_support::renderReferenceFrames;
using testing_support::Child;
using testing_support::expectDemoExit;
using testing_support::firstDifference;
using testing_support::runProgram;
using testing_support::VirtualScreen;
using testing_support::waitForNoDifference;

namespace {

// The demo in an SDL window on an X screen of 1280 x 1024, where it opens at
// twice the frame's size.
class SdlWindow final : public testing_support::DemoWindow {
public:
    std::string missing() override
    {
        const std::string tool = VirtualScreen::missingTool();
        return tool.empty() ? "" : tool + " is not installed";
    }

    std::string start() override
    {
        screen_.emplace(dir_, "1280x1024x24");
        if (screen_->name().empty())
            return "Xvfb did not start: " + contentsOf(dir_ / "xvfb.log");
        demo_.emplace(std::vector<std::string>{VGADEMO_PATH},
                      std::vector<std::string>{"VGADEMO_DRIVER=window", "DISPLAY=" + screen_->name(),
                                               "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                      dir_ / "demo.out", dir_ / "demo.err");
        id_ = screen_->findWindow("vgademo", 20s, 50ms);
        if (id_.empty())
            return "no window: " + contentsOf(dir_ / "demo.err");
        tool({"xdotool", "windowfocus", id_});
        return "";
    }

    std::string waitForScreen(const Frame& frame) override { return waitForScreen(frame, 1280, 960, {0, 0, 1280, 960}); }

    // Waits until the window, of the size given, shows the frame at the place
    // given; the last difference if it never does.
    std::string waitForScreen(const Frame& frame, int width, int height, Placement place)
    {
        return waitForNoDifference(5s, 50ms, [&] { return differenceFrom(frame, width, height, place); });
    }

    void press(const std::vector<std::string>& keys) override
    {
        if (keys.size() == 1) {
            screen_->press(keys[0]);
            return;
        }
        std::vector<std::string> argv = {"xdotool", "key"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        tool(argv);
    }

    bool requestClose() override { return testing_support::requestWindowClose(screen_->name(), std::stoul(id_)); }
    void interrupt() override { demo_->signal(SIGINT); }
    void expectExit(int status) override { expectDemoExit(*demo_, status, 15s, dir_ / "demo.out", dir_ / "demo.err"); }

    ~SdlWindow() override
    {
        demo_.reset();
        screen_.reset();
    }

    std::string tool(const std::vector<std::string>& argv) { return screen_->tool(argv); }
    const std::string& id() const { return id_; }
    pid_t pid() const { return demo_->pid(); }

private:
    // Why the window does not show the frame at the place given in a window of
    // the size given ("" when it does): the first pixel that differs.
    std::string differenceFrom(const Frame& frame, int width, int height, Placement place)
    {
        const fs::path shot = dir_ / "shot.png";
        screen_->capture(id_, "PNG24", shot);
        const auto seen = readFramePng(shot.string());
        if (!seen)
            return "no capture in the palette's colours";
        if (seen->width != width || seen->height != height)
            return "window is " + std::to_string(seen->width) + " x " + std::to_string(seen->height);
        return firstDifference(*seen, frame, place);
    }

    testing_support::ScratchDir scratch_{"window"};
    const fs::path dir_ = scratch_.path();
    std::optional<VirtualScreen> screen_;
    std::optional<Child> demo_;
    std::string id_;
};

INSTANTIATE_TEST_SUITE_P(Sdl, WindowKeyScenarios,
                         ::testing::Values(testing_support::WindowKind{
                             "SdlWindow", [] { return std::make_unique<SdlWindow>(); }}),
                         windowKindName);

// What is the SDL window's own, on the same window.
class WindowDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = window_.missing(); !missing.empty())
            GTEST_SKIP() << missing;
        std::string error;
        frames_ = renderReferenceFrames(VGADEMO_PATH, error);
        ASSERT_EQ(frames_.size(), 3u) << error;
        ASSERT_EQ(window_.start(), "");
    }

    SdlWindow window_;
    std::vector<Frame> frames_;  // the png driver's Sin, Cos and Lines
};

// Opened on a 1280 x 1024 screen, the window is twice the frame's size and
// shows each screen exactly. Resized, the picture keeps its shape with black
// bars, at a whole scale where one fits.
TEST_F(WindowDemo, ShowsEachScreenExactlyAndKeepsItsShapeWhenResized)
{
    ASSERT_EQ(window_.waitForScreen(frames_[0]), "") << "Sin";
    window_.press({"space"});
    ASSERT_EQ(window_.waitForScreen(frames_[1]), "") << "Cos";
    window_.press({"Return"});
    ASSERT_EQ(window_.waitForScreen(frames_[2]), "") << "Lines";

    const std::string& id = window_.id();
    window_.tool({"xdotool", "windowsize", id, "1000", "600"});
    ASSERT_EQ(window_.waitForScreen(frames_[2], 1000, 600, {180, 60, 640, 480}), "") << "1000 x 600";
    window_.tool({"xdotool", "windowsize", id, "1280", "990"});
    ASSERT_EQ(window_.waitForScreen(frames_[2], 1280, 990, {0, 15, 1280, 960}), "") << "1280 x 990";

    window_.press({"Escape"});
    window_.expectExit(0);
}

// How often each thread of a process has gone to sleep so far (the kernel's
// count of voluntary context switches), by thread id.
std::map<std::string, long> sleepsByThread(pid_t pid)
{
    std::map<std::string, long> sleeps;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::istringstream status(contentsOf(task.path() / "status"));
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
    ASSERT_EQ(window_.waitForScreen(frames_[0]), "") << "Sin";
    std::this_thread::sleep_for(200ms);  // the focus and capture's events handled

    const auto before = sleepsByThread(window_.pid());
    ASSERT_FALSE(before.empty());
    std::this_thread::sleep_for(2s);
    std::string which;
    EXPECT_LE(wakeUpsBetween(before, sleepsByThread(window_.pid()), which), 1) << which;

    window_.interrupt();
    window_.expectExit(130);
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
