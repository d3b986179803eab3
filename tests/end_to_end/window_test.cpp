// The SDL window driver as a person uses it: the built program in a window on
// an X server of the test's own (Xvfb), keys typed with xdotool, the window
// captured with ImageMagick's import and compared pixel for pixel with the png
// driver's frames of the same screens. Skipped where those tools are missing.
// The key scenarios every window shares are in window_key_scenarios.cpp; here
// they run on this window, beside what is the SDL window's own: resizing, and
// sleeping while idle.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "demo_window.h"
#include "platform/display.h"
#include "platform/frame_reduction.h"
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
using testing_support::hasUnbrokenColumn;
using testing_support::hasUnbrokenRow;
using testing_support::SilentXDisplay;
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
// twice the frame's size, or of the geometry given. The driver is asked for by
// name, or with "VGADEMO_DRIVER" chosen automatically.
class SdlWindow final : public testing_support::DemoWindow {
public:
    explicit SdlWindow(std::string driver = "VGADEMO_DRIVER=window", std::string geometry = "1280x1024x24")
        : driver_(std::move(driver)), geometry_(std::move(geometry))
    {
    }

    // A work area the desktop keeps, set on the screen before the demo starts.
    void keepWorkArea(Placement area) { workArea_ = area; }

    std::string missing() override
    {
        const std::string tool = VirtualScreen::missingTool();
        return tool.empty() ? "" : tool + " is not installed";
    }

    std::string start() override
    {
        screen_.emplace(dir_, geometry_);
        if (screen_->name().empty())
            return "Xvfb did not start: " + contentsOf(dir_ / "xvfb.log");
        if (workArea_ && !testing_support::setWorkArea(screen_->name(), workArea_->x, workArea_->y,
                                                       workArea_->width, workArea_->height))
            return "no work area set";
        demo_.emplace(std::vector<std::string>{VGADEMO_PATH},
                      std::vector<std::string>{driver_, "DISPLAY=" + screen_->name(),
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

    void press(const std::vector<std::string>& keys) override { screen_->press(keys); }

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
    // Where the window is on the screen and its size, as xdotool tells it.
    Placement geometry()
    {
        std::istringstream shell(tool({"xdotool", "getwindowgeometry", "--shell", id_}));
        Placement place{-1, -1, -1, -1};
        for (std::string line; std::getline(shell, line);) {
            const auto equals = line.find('=');
            const std::string key = line.substr(0, equals);
            int* field = key == "X" ? &place.x : key == "Y" ? &place.y : key == "WIDTH" ? &place.width
                       : key == "HEIGHT" ? &place.height : nullptr;
            if (field != nullptr && equals != std::string::npos)
                *field = std::stoi(line.substr(equals + 1));
        }
        return place;
    }
    pid_t pid() const { return demo_->pid(); }
    const std::string& screenName() const { return screen_->name(); }
    // The X server ends, under the running demo.
    void stopScreen() { screen_.reset(); }
    // The picture waitForScreen saw last.
    std::optional<Frame> lastCapture() const { return readFramePng((dir_ / "shot.png").string()); }
    std::string errors() const { return contentsOf(dir_ / "demo.err"); }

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

    std::string driver_;
    std::string geometry_;
    std::optional<Placement> workArea_;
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

// A window smaller than the frame shows the frame reduced to the window's size,
// one window pixel per pixel, so that the one-pixel axes stay whole; a new
// frame is reduced anew.
TEST_F(WindowDemo, ASmallWindowShowsTheFrameReducedKeepingEveryLine)
{
    ASSERT_EQ(window_.waitForScreen(frames_[0]), "") << "Sin";
    const struct {
        int screen, width, height;
    } cases[] = {{0, 320, 240}, {0, 500, 375}, {2, 500, 375}, {2, 320, 240}};
    int shown = 0;
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        for (; shown < c.screen; ++shown)
            window_.press({"space"});
        window_.tool({"xdotool", "windowsize", window_.id(), std::to_string(c.width), std::to_string(c.height)});
        const Frame reduced = platform::reduceFrame(frames_[c.screen], c.width, c.height);
        ASSERT_EQ(window_.waitForScreen(reduced, c.width, c.height, {0, 0, c.width, c.height}), "")
            << "screen " << c.screen + 1 << " at " << size;
        const auto seen = window_.lastCapture();
        ASSERT_TRUE(seen);
        EXPECT_TRUE(hasUnbrokenRow(*seen)) << "horizontal axis at " << size;
        EXPECT_TRUE(hasUnbrokenColumn(*seen)) << "vertical axis at " << size;
    }
    window_.press({"space"});
    window_.expectExit(0);
}

std::string describe(const Placement& p)
{
    return std::to_string(p.width) + " x " + std::to_string(p.height) + " at " + std::to_string(p.x) + "," +
           std::to_string(p.y);
}

// On a screen or work area smaller than twice the frame the window opens at
// the largest whole scale of the frame that fits, below the frame's size at
// the largest rectangle of its shape, centred, all of it on the screen; a
// window smaller than the frame shows it reduced, every lit pixel kept.
TEST(WindowOnASmallScreen, FitsTheWorkAreaAndKeepsEveryLitPixel)
{
    if (const std::string missing = VirtualScreen::missingTool(); !missing.empty())
        GTEST_SKIP() << missing << " is not installed";
    std::string error;
    const std::vector<Frame> frames = renderReferenceFrames(VGADEMO_PATH, error);
    ASSERT_EQ(frames.size(), 3u) << error;
    const struct {
        const char* screen;
        std::optional<Placement> workArea;
        Placement window;   // on the screen
        Placement picture;  // in the window
    } cases[] = {
        {"320x240x24", {}, {0, 0, 320, 240}, {0, 0, 320, 240}},
        {"600x400x24", {}, {33, 0, 533, 400}, {0, 0, 533, 399}},
        {"600x400x24", Placement{0, 40, 600, 300}, {100, 40, 400, 300}, {0, 0, 400, 300}},
        {"1280x1024x24", Placement{0, 30, 1280, 900}, {320, 240, 640, 480}, {0, 0, 640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.workArea ? " with a work area" : ""));
        SdlWindow window("VGADEMO_DRIVER=window", c.screen);
        if (c.workArea)
            window.keepWorkArea(*c.workArea);
        ASSERT_EQ(window.start(), "");
        const Frame& sin = frames[0];
        const Frame shown = c.picture.width < sin.width ? platform::reduceFrame(sin, c.picture.width, c.picture.height) : sin;
        EXPECT_EQ(window.waitForScreen(shown, c.window.width, c.window.height, c.picture), "");
        EXPECT_EQ(describe(window.geometry()), describe(c.window));
        window.press({"space", "space", "space"});
        window.expectExit(0);
    }
}

// Characters beyond ASCII are one key each (é, then € that a PC has no code
// for), and so is Alt with a letter: Sin, Cos, Lines, end. The two characters
// get keys of their own on the screen's keyboard first: xdotool would
// otherwise borrow a key for each press and give it back before the window
// may have read it.
TEST_F(WindowDemo, EveryTypedCharacterIsOneKey)
{
    ASSERT_TRUE(testing_support::addKeysToKeyboard(window_.screenName(), {"eacute", "EuroSign"}));
    ASSERT_EQ(window_.waitForScreen(frames_[0]), "") << "Sin";
    window_.press({"eacute"});
    ASSERT_EQ(window_.waitForScreen(frames_[1]), "") << "Cos after é";
    window_.press({"alt+a"});
    ASSERT_EQ(window_.waitForScreen(frames_[2]), "") << "Lines after Alt+a";
    window_.press({"EuroSign"});
    window_.expectExit(0);
}

// An icon file's picture of the width given as ImageMagick reads it,
// 0xAARRGGBB a pixel; empty if it has none.
std::vector<unsigned long> iconPicture(SdlWindow& window, const std::string& icon, int width)
{
    std::istringstream widths(window.tool({"identify", "-format", "%w\\n", icon}));
    int index = 0;
    for (std::string line; std::getline(widths, line) && line != std::to_string(width);)
        ++index;
    const std::string rgba =
        window.tool({"convert", icon + "[" + std::to_string(index) + "]", "-depth", "8", "RGBA:-"});
    std::vector<unsigned long> argb;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned long>(static_cast<unsigned char>(rgba[i + at])); };
        argb.push_back(byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2));
    }
    return argb;
}

// The window manager finds the Windows program's sine icon at 64 pixels on
// the window (_NET_WM_ICON: width, height, then the pixels).
TEST_F(WindowDemo, HasTheSineIcon)
{
    ASSERT_EQ(window_.waitForScreen(frames_[0]), "") << "Sin";
    std::istringstream property(
        window_.tool({"xprop", "-id", window_.id(), "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"}));
    std::string name, equals;
    property >> name >> equals;
    ASSERT_EQ(name, "_NET_WM_ICON(CARDINAL)") << "no icon";
    std::vector<unsigned long> values;
    for (std::string value; std::getline(property, value, ',');)
        values.push_back(std::stoul(value));
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[0], 64u);
    EXPECT_EQ(values[1], 64u);
    const std::vector<unsigned long> expected = iconPicture(window_, VGADEMO_ICON_PATH, 64);
    ASSERT_EQ(expected.size(), 64u * 64u);
    EXPECT_TRUE(std::equal(values.begin() + 2, values.end(), expected.begin(), expected.end()))
        << "the icon's pixels differ from the icon file's";
    window_.press({"space", "space", "space"});
    window_.expectExit(0);
}

// The X server goes away under a running demo: one line on standard error and
// status 1, at once. Xlib's own handling printed its line twice, and under the
// sanitizers spun for good, calling into the dead connection from exit.
TEST_F(WindowDemo, ALostXServerEndsTheRunWithOneLine)
{
    ASSERT_EQ(window_.waitForScreen(frames_[0]), "") << "Sin";
    window_.stopScreen();
    window_.expectExit(1);
    EXPECT_EQ(window_.errors(), "vgademo: the connection to the X server was lost\n");
}

// With VGADEMO_DRIVER unset, the window is the first choice where an X server
// answers.
TEST(WindowChosenAutomatically, OpensWhereAnXServerAnswers)
{
    SdlWindow window("VGADEMO_DRIVER");
    if (const std::string missing = window.missing(); !missing.empty())
        GTEST_SKIP() << missing;
    std::string error;
    const std::vector<Frame> frames = renderReferenceFrames(VGADEMO_PATH, error);
    ASSERT_EQ(frames.size(), 3u) << error;
    ASSERT_EQ(window.start(), "");
    ASSERT_EQ(window.waitForScreen(frames[0]), "") << "Sin";
    window.press({"space", "space", "space"});
    window.expectExit(0);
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

// Without a display to show a window on, the window does not open, and the
// program says so the usual way: one line on standard output, status 10, no
// key waited for, and nothing on standard error (the Wayland library used to
// complain there of a missing XDG_RUNTIME_DIR). Chosen automatically, an SDL
// backend that shows nothing is no display either (the program used to open
// an invisible window and wait there for keys).
TEST(WindowWithoutDisplay, ReportsHardwareNotDetected)
{
    const std::vector<std::string> unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
    const struct {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"no DISPLAY", {"VGADEMO_DRIVER=window", "DISPLAY"}},
        {"DISPLAY empty", {"VGADEMO_DRIVER=window", "DISPLAY="}},
        {"no server at DISPLAY", {"VGADEMO_DRIVER=window", "DISPLAY=:64999"}},
        {"no server at DISPLAY, chosen automatically", {"VGADEMO_DRIVER", "DISPLAY=:64999"}},
        {"WAYLAND_DISPLAY without XDG_RUNTIME_DIR", {"VGADEMO_DRIVER=window", "DISPLAY", "WAYLAND_DISPLAY=wayland-0"}},
        {"no server at WAYLAND_DISPLAY", {"VGADEMO_DRIVER=window", "DISPLAY", "WAYLAND_DISPLAY=/nonexistent/wl-0"}},
        {"SDL_VIDEODRIVER=dummy, chosen automatically", {"VGADEMO_DRIVER", "DISPLAY", "SDL_VIDEODRIVER=dummy"}},
        {"SDL_VIDEODRIVER=offscreen, chosen automatically",
         {"VGADEMO_DRIVER", "DISPLAY", "SDL_VIDEODRIVER=offscreen"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> env = unset;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const auto run = runProgram({VGADEMO_PATH}, env, 20);
        EXPECT_FALSE(run.timedOut) << c.name;
        EXPECT_EQ(run.exitStatus, 10) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "Error: Graphics hardware not detected\n") << c.name;
        EXPECT_EQ(run.err, "") << c.name;
    }
}

// A display that takes the connection and never answers (a stale SSH X
// forwarding): Xlib waits for it for good, restarting its wait after signals.
class WindowOnASilentDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (display_.name().empty())
            GTEST_SKIP() << "no abstract socket for a display of the test's own";
    }

    std::vector<std::string> environment(const char* driver) const
    {
        return {driver, "DISPLAY=" + display_.name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    }

    SilentXDisplay display_;
    testing_support::ScratchDir scratch_{"silent-display"};
    const fs::path dir_ = scratch_.path();
};

// Ctrl-C ends the wait with the status of a Ctrl-C (it used to be ignored).
TEST_F(WindowOnASilentDisplay, CtrlCEndsTheWaitWith130)
{
    Child demo({VGADEMO_PATH}, environment("VGADEMO_DRIVER=window"), dir_ / "demo.out", dir_ / "demo.err");
    ASSERT_TRUE(display_.waitForConnection(20s)) << contentsOf(dir_ / "demo.err");
    std::this_thread::sleep_for(100ms);  // and waiting for the answer
    demo.signal(SIGINT);
    expectDemoExit(demo, 130, 10s, dir_ / "demo.out", dir_ / "demo.err");
}

// Chosen automatically, the window gives up after a bounded wait and the next
// driver is tried: without a terminal, that is the end.
TEST_F(WindowOnASilentDisplay, TheAutomaticChoiceGivesUp)
{
    const auto run = runProgram({VGADEMO_PATH}, environment("VGADEMO_DRIVER"), 20);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 10) << run.err;
    EXPECT_EQ(run.out, "Error: Graphics hardware not detected\n");
    EXPECT_EQ(run.err, "");
}

#ifdef VGADEMO_TERMINAL_DRIVER
// In a terminal, the terminal then shows the demo, and three keys end it.
TEST_F(WindowOnASilentDisplay, TheAutomaticChoiceMovesOnToTheTerminal)
{
    int terminal = -1;
    winsize size{24, 80, 0, 0};
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<std::string> env = environment("VGADEMO_DRIVER");
        env.insert(env.end(), {"TERM=xterm-256color", "TMUX", "STY", "COLORTERM"});
        testing_support::execWithEnvironment({VGADEMO_PATH}, env);
    }
    // The terminal's output, read as it comes, with a key typed every 300 ms
    // once the terminal driver has taken the screen, until the demo ends.
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool opened = false;
    int status = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{terminal, POLLIN, 0};
        if (::poll(&readable, 1, 300) == 1) {
            char buffer[4096];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got > 0)
                output.append(buffer, static_cast<std::size_t>(got));
        } else if (opened) {
            const ssize_t written = ::write(terminal, " ", 1);
            (void)written;
        }
        opened = opened || output.find("\x1b[?1049h") != std::string::npos;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        status = -1;
    }
    if (status == -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(terminal);
    EXPECT_TRUE(opened) << "the terminal driver never took the screen: " << output;
    ASSERT_TRUE(WIFEXITED(status)) << "the demo did not end";
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}
#endif

}  // namespace
