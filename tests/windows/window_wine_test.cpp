// The Windows program's window as a person uses it, under Wine on an X server of
// the test's own (Xvfb): keys typed with xdotool, the window captured with
// ImageMagick's import and its client area compared pixel for pixel with the
// Linux program's png frames. Skipped where the Windows build, Wine, Xvfb,
// xdotool or import is missing.
//
// The key scenarios every window shares are in
// tests/end_to_end/window_key_scenarios.cpp; here they run on this window,
// started as from a console (vgademo.com, which starts vgademo.exe and waits
// for it), beside what is its own: the scale and place it opens at (on small
// screens too), resizing by the corner and below the frame's size, the error
// without a display, starting as Explorer starts it, the system's keys,
// characters beyond ASCII, and Ctrl-C in a real console.
//
// Wine keeps the monitor's size from the display its server first showed a
// window on, so each test starts the server again on its own screen. Wine's
// windows are unmanaged here (the Wine set-up turns that on), so Wine draws
// the title bar and frame itself, inside the X window, and a close request
// reaches the program at once.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "demo_window.h"
#include "platform/display.h"
#include "platform/frame_reduction.h"
#include "platform/window_placement.h"
#include "files.h"
#include "png_reader.h"
#include "reference_frames.h"
#include "process.h"
#include "window_x11.h"
#include "window_key_scenarios.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;
using platform::Placement;
using testing_support::contentsOf;
using testing_support::renderReferenceFrames;
using testing_support::Child;
using testing_support::Ending;
using testing_support::expectDemoExit;
using testing_support::firstDifference;
using testing_support::readFramePng;
using testing_support::runProgram;
using testing_support::VirtualScreen;
using testing_support::waitForNoDifference;

namespace {

// Screens on which the window opens at each scale: its frame and title bar
// included, 1280 x 960 does not fit 1024 x 768 and does fit 1400 x 1100.
constexpr const char* kScreenForScale1 = "1024x768x24";
constexpr const char* kScreenForScale2 = "1400x1100x24";

// Whether a test started the prefix's Wine server again on a screen of its own.
bool wineServerRestarted = false;

// Stops the prefix's Wine server and starts it again to stay, its first
// program run with the environment given; false if that fails.
bool restartWineServer(const std::vector<std::string>& env, const fs::path& dir)
{
    wineServerRestarted = true;
    Child restart({VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "sh", "-c",
                   "wineserver -k; wineserver -w; wineserver -p && wine cmd /c exit"},
                  env, dir / "wineserver.log");
    const Ending ending = restart.wait(60s);
    return ending.exited && ending.status == 0;
}

// After the last test the Wine server goes back to how the Wine set-up left
// it: started without a display, for the tests that follow.
class WineServerReset : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (wineServerRestarted)
            restartWineServer({"DISPLAY"}, fs::temp_directory_path());
    }
};
[[maybe_unused]] const auto* const kWineServerReset = ::testing::AddGlobalTestEnvironment(new WineServerReset);

constexpr const char* kNoWindow = "no window: ";

// vgademo.com beside vgademo.exe: what a console runs for "vgademo".
std::string consoleProgram() { return fs::path(VGADEMO_WINDOWS_EXE).replace_extension(".com").string(); }

// The Windows program in its window under Wine, on an X screen of the
// geometry given.
class WineWindow final : public testing_support::DemoWindow {
public:
    explicit WineWindow(const char* geometry = kScreenForScale1) : geometry_(geometry) {}

    // A work area the desktop keeps, set on the screen before Wine reads it.
    void keepWorkArea(Placement area) { workArea_ = area; }

    ~WineWindow() override
    {
        demo_.reset();
        screen_.reset();
    }

    std::string missing() override
    {
        if (!fs::exists(VGADEMO_WINDOWS_EXE))
            return std::string("no Windows build (mingw-w64 missing): ") + VGADEMO_WINDOWS_EXE;
        if (runProgram({VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "true"}, {}).exitStatus == 77)
            return "Wine is not installed";
        if (const std::string tool = VirtualScreen::missingTool(); !tool.empty())
            return tool + " is not installed";
        return "";
    }

    // An X server with one screen, and Wine's server started again to show
    // its windows there; "" on success, else what went wrong.
    std::string startScreen()
    {
        screen_.emplace(dir_, geometry_);
        if (screen_->name().empty())
            return "Xvfb did not start: " + contentsOf(dir_ / "xvfb.log");
        if (workArea_ && !testing_support::setWorkArea(screen_->name(), workArea_->x, workArea_->y,
                                                       workArea_->width, workArea_->height))
            return "no work area set";
        if (!restartWineServer({"DISPLAY=" + screen_->name()}, dir_))
            return "the Wine server did not start again: " + contentsOf(dir_ / "wineserver.log");
        return "";
    }

    // The screen, and the demo in its window, started as from a console.
    // Wine, started again on a new screen, now and then shows no window at
    // all for the first program (seen once in some hundreds of starts, with
    // nothing on standard error): what the screen and the processes were is
    // written to the test's log, and the screen, the server and the demo are
    // started once more. A demo that never shows a window still fails.
    std::string start() override
    {
        std::string failed = startOnce();
        if (failed.rfind(kNoWindow, 0) != 0)
            return failed;
        std::cerr << "Wine showed no window; starting the screen, the Wine server and the demo again. "
                  << failed << '\n';
        demo_.reset();
        screen_.reset();
        return startOnce();
    }

    std::string startOnce()
    {
        if (std::string failed = startScreen(); !failed.empty())
            return failed;
        return startDemo();
    }

    // The demo in its window on the screen started, as a console starts it:
    // vgademo.com, with standard streams.
    std::string startDemo()
    {
        demo_.emplace(std::vector<std::string>{VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "wine", consoleProgram()},
                      std::vector<std::string>{"VGADEMO_DRIVER=window", "DISPLAY=" + screen_->name(),
                                               "WAYLAND_DISPLAY"},
                      dir_ / "demo.out", dir_ / "demo.err");
        return findDemoWindow();
    }

    // The demo as Explorer starts it: by "start", which returns at once (or,
    // with /wait, once the program ends, with its status), with no console
    // and no standard streams for vgademo.exe. Wine's messages of the trace
    // channel given go to DIR/demo.err.
    void startAsExplorerDoes(const std::string& driver, bool wait, const std::string& traceChannel = "")
    {
        std::vector<std::string> argv = {VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "env"};
        if (!traceChannel.empty())
            argv.push_back("WINEDEBUG=trace+" + traceChannel);
        argv.insert(argv.end(), {"wine", "start"});
        if (wait)
            argv.push_back("/wait");
        argv.insert(argv.end(), {"/unix", VGADEMO_WINDOWS_EXE});
        demo_.emplace(argv, std::vector<std::string>{"VGADEMO_DRIVER=" + driver, "DISPLAY=" + screen_->name(),
                                                     "WAYLAND_DISPLAY"},
                      dir_ / "demo.out", dir_ / "demo.err");
    }

    // Waits for the demo's window and gives it the focus; "" once it has it.
    std::string findDemoWindow()
    {
        id_ = screen_->findWindow("vgademo", 30s, 50ms);
        if (id_.empty())
            return kNoWindow + contentsOf(dir_ / "demo.out") + contentsOf(dir_ / "demo.err") +
                   "\nthe screen's windows:\n" + tool({"xwininfo", "-root", "-children"}) + "the processes:\n" +
                   runProgram({"/bin/sh", "-c", "ps --deselect --ppid 2 -p 2 -o pid,ppid,stat,etime,args"}, {}).out;
        tool({"xdotool", "windowfocus", id_});
        return "";
    }

    // The titles of the windows shown on the screen, the root window aside.
    std::vector<std::string> shownWindows()
    {
        std::string root;  // "xwininfo: Window id: 0x... (the root window)"
        const std::string info = tool({"xwininfo", "-root"});
        if (const auto at = info.find("Window id: "); at != std::string::npos)
            root = info.substr(at + 11, info.find(' ', at + 11) - at - 11);
        std::vector<std::string> titles;
        std::istringstream ids(tool({"xdotool", "search", "--onlyvisible", "--name", ""}));
        for (std::string id; ids >> id;) {
            if (!root.empty() && std::stoul(id) == std::stoul(root, nullptr, 16))
                continue;
            std::string title = tool({"xdotool", "getwindowname", id});
            while (!title.empty() && title.back() == '\n')
                title.pop_back();
            titles.push_back(title);
        }
        return titles;
    }

    // Waits until the screen shows the number of windows given; those shown.
    std::vector<std::string> waitForShownWindows(std::size_t count)
    {
        std::vector<std::string> shown;
        for (int i = 0; i < 100 && (shown = shownWindows()).size() != count; ++i)
            std::this_thread::sleep_for(100ms);
        return shown;
    }

    // One of the X tools on the screen; its output.
    std::string tool(const std::vector<std::string>& argv) { return screen_->tool(argv); }

    // The demo's own ending, where it was started with /wait.
    Ending waitForEnd() { return demo_->wait(20s); }

    const std::string& screenName() const { return screen_->name(); }
    const fs::path& dir() const { return dir_; }

    // Where the window is on the screen and its size, frame and title bar
    // included.
    Placement onScreen()
    {
        const Geometry g = geometryOf(id_);
        return {g.x, g.y, g.width, g.height};
    }

    // The frame filling a window opened at scale 1.
    std::string waitForScreen(const Frame& frame) override { return waitForScreen(frame, 1); }

    // The frame filling a window opened at the scale given.
    std::string waitForScreen(const Frame& frame, int scale)
    {
        const int width = frame.width * scale;
        const int height = frame.height * scale;
        return waitForScreen(frame, width, height, {0, 0, width, height});
    }

    // Waits until the window's client area, of the size given, shows the
    // frame at the place given; the last difference if it never does.
    std::string waitForScreen(const Frame& frame, int clientWidth, int clientHeight, Placement place)
    {
        return waitForNoDifference(10s, 100ms,
                                   [&] { return differenceFrom(frame, clientWidth, clientHeight, place); });
    }

    void press(const std::vector<std::string>& keys) override { screen_->press(keys); }

    bool requestClose() override { return testing_support::requestWindowClose(screen_->name(), std::stoul(id_)); }
    // Wine turns a SIGINT into the console's Ctrl-C, for vgademo.com.
    void interrupt() override { demo_->signal(SIGINT); }
    void expectExit(int status) override { expectDemoExit(*demo_, status, 20s, dir_ / "demo.out", dir_ / "demo.err"); }

    // Resizes the window as a person does, dragging its bottom-right corner,
    // until its client area has the size given. Needs the frame's size, known
    // once a screen has been seen.
    void dragToClientSize(int clientWidth, int clientHeight)
    {
        const Geometry window = geometryOf(id_);
        const int cornerX = window.x + window.width - 2;
        const int cornerY = window.y + window.height - 2;
        const int width = clientWidth + 2 * border_;
        const int height = clientHeight + top_ + border_;
        tool({"xdotool", "mousemove", std::to_string(cornerX), std::to_string(cornerY), "mousedown", "1",
              "sleep", "0.2", "mousemove", std::to_string(cornerX + width - window.width),
              std::to_string(cornerY + height - window.height), "sleep", "0.2", "mouseup", "1"});
    }

private:

    // The window's size on the X screen, frame and title bar included.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry geometryOf(const std::string& id)
    {
        Geometry g;
        std::istringstream shell(tool({"xdotool", "getwindowgeometry", "--shell", id}));
        for (std::string line; std::getline(shell, line);) {
            const auto value = [&](const char* name) {
                return line.starts_with(name) ? std::optional(std::stoi(line.substr(std::strlen(name)))) : std::nullopt;
            };
            if (const auto v = value("X=")) g.x = *v;
            if (const auto v = value("Y=")) g.y = *v;
            if (const auto v = value("WIDTH=")) g.width = *v;
            if (const auto v = value("HEIGHT=")) g.height = *v;
        }
        return g;
    }

    // Why the window's client area, of the size given, does not show the frame
    // at the place given ("" when it does): its size, or the first pixel that
    // differs. Wine's frame is as wide on the left, the right and the bottom;
    // the title bar is above.
    std::string differenceFrom(const Frame& frame, int clientWidth, int clientHeight, Placement place)
    {
        const Geometry window = geometryOf(id_);
        const int border = (window.width - clientWidth) / 2;
        const int top = window.height - clientHeight - border;
        if (border < 0 || (window.width - clientWidth) % 2 != 0 || top < border)
            return "window is " + std::to_string(window.width) + " x " + std::to_string(window.height) +
                   ", no client area of " + std::to_string(clientWidth) + " x " + std::to_string(clientHeight);
        border_ = border;
        top_ = top;

        const fs::path shot = dir_ / "shot.png";
        const std::string crop = std::to_string(clientWidth) + "x" + std::to_string(clientHeight) + "+" +
                                 std::to_string(border) + "+" + std::to_string(top);
        screen_->capture(id_, "PNG24", shot, {"-crop", crop, "+repage"});
        const auto seen = readFramePng(shot.string());
        if (!seen)
            return "no capture in the palette's colours";
        if (seen->width != clientWidth || seen->height != clientHeight)
            return "capture is " + std::to_string(seen->width) + " x " + std::to_string(seen->height);
        return firstDifference(*seen, frame, place);
    }

    const char* geometry_;
    std::optional<Placement> workArea_;
    testing_support::ScratchDir scratch_{"wine-window"};
    const fs::path dir_ = scratch_.path();
    int border_ = 0, top_ = 0;  // Wine's frame around the client area, once seen
    std::optional<VirtualScreen> screen_;
    std::optional<Child> demo_;
    std::string id_;
};

INSTANTIATE_TEST_SUITE_P(Wine, WindowKeyScenarios,
                         ::testing::Values(testing_support::WindowKind{
                             "WineWindow", [] { return std::make_unique<WineWindow>(); }}),
                         windowKindName);

// What is the Windows window's own.
class WineWindowDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite() { frames_ = renderReferenceFrames(VGADEMO_PATH, framesError_); }

    void SetUp() override
    {
        if (const std::string missing = WineWindow().missing(); !missing.empty())
            GTEST_SKIP() << missing;
        ASSERT_EQ(frames_.size(), 3u) << "the Linux program's frames: " << framesError_;
    }

    static inline std::vector<Frame> frames_;  // the Linux program's Sin, Cos and Lines
    static inline std::string framesError_;
};

// Without an X display Wine can show no window: the program says so the usual
// way, whether the window was asked for or chosen by itself.
TEST_F(WineWindowDemo, WithoutADisplayReportsHardwareNotDetected)
{
    for (const char* driver : {"VGADEMO_DRIVER=window", "VGADEMO_DRIVER"}) {
        SCOPED_TRACE(driver);
        const auto run = runProgram({VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "wine", VGADEMO_WINDOWS_EXE},
                                    {driver, "DISPLAY", "WAYLAND_DISPLAY"}, 60);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 10) << run.err;
        EXPECT_EQ(run.out, "Error: Graphics hardware not detected\r\n");
    }
}

// The window opens at the largest whole scale that fits the screen, and shows
// each screen exactly.
TEST_F(WineWindowDemo, ShowsEachScreenExactlyAtScaleOneAndTwo)
{
    const struct {
        const char* screen;
        int scale;
    } cases[] = {{kScreenForScale1, 1}, {kScreenForScale2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        WineWindow window(c.screen);
        ASSERT_EQ(window.start(), "");
        ASSERT_EQ(window.waitForScreen(frames_[0], c.scale), "") << "Sin";
        window.press({"space"});
        ASSERT_EQ(window.waitForScreen(frames_[1], c.scale), "") << "Cos";
        window.press({"Return"});
        ASSERT_EQ(window.waitForScreen(frames_[2], c.scale), "") << "Lines";
        window.press({"Escape"});
        window.expectExit(0);
    }
}

// Resized, the picture keeps its shape with black bars, at a whole scale where
// one fits; the window repaints from the frame shown while it waits for a key.
TEST_F(WineWindowDemo, KeepsItsShapeWhenResized)
{
    WineWindow window(kScreenForScale2);
    ASSERT_EQ(window.start(), "");
    ASSERT_EQ(window.waitForScreen(frames_[0], 2), "") << "Sin";
    window.dragToClientSize(1000, 600);
    ASSERT_EQ(window.waitForScreen(frames_[0], 1000, 600, {180, 60, 640, 480}), "") << "1000 x 600";
    window.dragToClientSize(1280, 990);
    ASSERT_EQ(window.waitForScreen(frames_[0], 1280, 990, {0, 15, 1280, 960}), "") << "1280 x 990";
    window.press({"space"});
    ASSERT_EQ(window.waitForScreen(frames_[1], 1280, 990, {0, 15, 1280, 960}), "") << "Cos at 1280 x 990";
    window.press({"Escape"});
    window.press({"Escape"});
    window.expectExit(0);
}

// Smaller than the frame, the window shows the frame's reduction, 1:1, the same
// one every driver shows: both axes whole, every dot kept.
TEST_F(WineWindowDemo, SmallerThanTheFrameShowsTheReductionEveryDriverShows)
{
    WineWindow window;
    ASSERT_EQ(window.start(), "");
    ASSERT_EQ(window.waitForScreen(frames_[0]), "") << "Sin";
    const struct {
        int width, height;
    } sizes[] = {{320, 240}, {500, 375}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const Frame reduced = platform::reduceFrame(frames_[0], size.width, size.height);
        int wholeRows = 0, wholeColumns = 0;
        for (int y = 0; y < reduced.height; ++y) {
            int lit = 0;
            for (int x = 0; x < reduced.width; ++x)
                lit += reduced.at(x, y) != 0;
            wholeRows += lit == reduced.width;
        }
        for (int x = 0; x < reduced.width; ++x) {
            int lit = 0;
            for (int y = 0; y < reduced.height; ++y)
                lit += reduced.at(x, y) != 0;
            wholeColumns += lit == reduced.height;
        }
        EXPECT_EQ(wholeRows, 1) << "the horizontal axis";
        EXPECT_EQ(wholeColumns, 1) << "the vertical axis";
        window.dragToClientSize(size.width, size.height);
        EXPECT_EQ(window.waitForScreen(reduced, size.width, size.height, {0, 0, size.width, size.height}), "");
    }
    window.press({"Escape"});
    window.press({"Escape"});
    window.press({"Escape"});
    window.expectExit(0);
}

std::string describe(const Placement& p)
{
    return std::to_string(p.width) + " x " + std::to_string(p.height) + " at " + std::to_string(p.x) + "," +
           std::to_string(p.y);
}

// The window, frame and title bar included, opens inside the screen's work
// area: at the usual size the frame at scale 1, centred; on a screen (or below
// a panel) smaller than the frame with its title bar, the frame's largest
// rectangle that fits beside them, shown reduced with every lit pixel, and the
// keys still end it. Wine's frame and title bar are measured at the usual size.
TEST_F(WineWindowDemo, OpensInsideTheScreenReducedOnScreensSmallerThanTheFrame)
{
    const struct {
        const char* geometry;
        Placement workArea;
        bool panels;  // the work area is set, as a desktop with panels sets it
    } screens[] = {
        {kScreenForScale1, {0, 0, 1024, 768}, false},
        {"600x400x24", {0, 0, 600, 400}, false},
        {"320x240x24", {0, 0, 320, 240}, false},
        {"600x400x24", {0, 40, 600, 300}, true},
    };
    int decorationWidth = 0, decorationHeight = 0;
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::string(screen.geometry) + (screen.panels ? " with a work area" : ""));
        WineWindow window(screen.geometry);
        if (screen.panels)
            window.keepWorkArea(screen.workArea);
        ASSERT_EQ(window.start(), "");
        if (decorationWidth == 0) {
            ASSERT_EQ(window.waitForScreen(frames_[0]), "") << "Sin at scale 1";
            decorationWidth = window.onScreen().width - frames_[0].width;
            decorationHeight = window.onScreen().height - frames_[0].height;
        }
        const Placement& work = screen.workArea;
        const Placement expected = platform::placeWindow(work, decorationWidth, decorationHeight, frames_[0].width,
                                                         frames_[0].height);
        const Placement seen = window.onScreen();
        EXPECT_EQ(describe(seen), describe(expected));
        EXPECT_TRUE(seen.x >= work.x && seen.y >= work.y && seen.x + seen.width <= work.x + work.width &&
                    seen.y + seen.height <= work.y + work.height)
            << describe(seen) << " is not inside the work area " << describe(work);
        const int clientWidth = expected.width - decorationWidth;
        const int clientHeight = expected.height - decorationHeight;
        const Placement picture = platform::placeFrame(clientWidth, clientHeight, frames_[0].width, frames_[0].height);
        for (const Frame& frame : frames_) {
            const Frame shown = picture.width < frame.width
                                    ? platform::reduceFrame(frame, picture.width, picture.height)
                                    : frame;
            EXPECT_EQ(window.waitForScreen(shown, clientWidth, clientHeight, picture), "")
                << "screen " << &frame - frames_.data() + 1 << " in a client area of " << clientWidth << " x "
                << clientHeight;
            window.press({"space"});
        }
        window.expectExit(0);
    }
}

// Started as Explorer starts a program, no window but the demo's appears (no
// console window beside it), it has the keyboard, and it ends after the
// third key.
TEST_F(WineWindowDemo, StartedAsExplorerStartsItOnlyTheDemosWindowAppearsAndTakesTheKeys)
{
    WineWindow window;
    ASSERT_EQ(window.startScreen(), "");
    window.startAsExplorerDoes("window", false);
    ASSERT_EQ(window.findDemoWindow(), "");
    ASSERT_EQ(window.waitForScreen(frames_[0]), "") << "Sin";
    std::this_thread::sleep_for(1s);  // a console window would be shown by now
    EXPECT_EQ(window.shownWindows(), std::vector<std::string>{"vgademo"});
    window.press({"space"});
    ASSERT_EQ(window.waitForScreen(frames_[1]), "") << "Cos";
    window.press({"space"});
    ASSERT_EQ(window.waitForScreen(frames_[2]), "") << "Lines";
    window.press({"space"});
    EXPECT_EQ(window.waitForShownWindows(0), std::vector<std::string>{});
}

// Started that way with nowhere for its error line, the program shows the line
// in a message box, and ends with status 10 once it is closed.
TEST_F(WineWindowDemo, AnErrorWithNoConsoleToShowItInIsShownInAMessageBox)
{
    WineWindow window;
    ASSERT_EQ(window.startScreen(), "");
    window.startAsExplorerDoes("nosuch", true, "msgbox");
    ASSERT_EQ(window.findDemoWindow(), "") << "no message box";
    EXPECT_EQ(window.shownWindows(), std::vector<std::string>{"vgademo"});
    // Wine's trace of the box's text.
    const std::string trace = contentsOf(window.dir() / "demo.err");
    EXPECT_NE(trace.find("L\"Error: Device driver file not found (nosuch)\""), std::string::npos) << trace;
    window.press({"Return"});
    const Ending ending = window.waitForEnd();
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.status, 10);
}

// Alt+Space opens the window menu over the picture, the system's key as in
// every window; Escape closes the menu without reaching the demo, which stays
// on Sin; Alt+F4 closes the window.
TEST_F(WineWindowDemo, AltSpaceOpensTheWindowMenuAndAltF4Closes)
{
    WineWindow window;
    ASSERT_EQ(window.start(), "");
    ASSERT_EQ(window.waitForScreen(frames_[0]), "") << "Sin";
    window.press({"alt+space"});
    EXPECT_EQ(window.waitForShownWindows(2).size(), 2u) << "no window menu beside the demo's window";
    window.press({"Escape"});
    EXPECT_EQ(window.waitForShownWindows(1), std::vector<std::string>{"vgademo"});
    EXPECT_EQ(window.waitForScreen(frames_[0]), "") << "Sin, after the menu";
    window.press({"alt+F4"});
    window.expectExit(0);
}

// A character outside ASCII is one key, as any other, typed on a French
// keyboard (Wine reads the layout as the program starts): é moves on by one
// screen, and so does §, which the PC's character set lacks.
TEST_F(WineWindowDemo, ACharacterOutsideAsciiIsOneKey)
{
    WineWindow window;
    ASSERT_EQ(window.startScreen(), "");
    if (window.tool({"setxkbmap", "-layout", "fr", "-print"}).empty())
        GTEST_SKIP() << "setxkbmap cannot set a French layout";
    window.tool({"setxkbmap", "-layout", "fr"});
    ASSERT_EQ(window.startDemo(), "");
    ASSERT_EQ(window.waitForScreen(frames_[0]), "") << "Sin";
    window.press({"eacute"});
    ASSERT_EQ(window.waitForScreen(frames_[1]), "") << "Cos, after é";
    window.press({"section"});
    ASSERT_EQ(window.waitForScreen(frames_[2]), "") << "Lines, after §";
    window.press({"space"});
    window.expectExit(0);
}

// Ctrl-C in a real console (a terminal that Wine makes one of) where
// vgademo.com was started reaches vgademo.exe, which joined that console: it
// ends with 130, and vgademo.com with it.
TEST_F(WineWindowDemo, CtrlCInARealConsoleEndsWithStatus130)
{
    const std::string tmux = "/usr/bin/tmux";
    if (!fs::exists(tmux))
        GTEST_SKIP() << "tmux is not installed";
    WineWindow window;
    ASSERT_EQ(window.startScreen(), "");
    const std::string socket = "vgademo-wine-" + std::to_string(::getpid());
    const fs::path status = window.dir() / "status";
    const std::string command = "VGADEMO_DRIVER=window DISPLAY=" + window.screenName() + " '" + VGADEMO_WINE_ENV +
                                "' '" + VGADEMO_WINE_DIR + "' run wine '" + consoleProgram() + "'; echo $? >'" +
                                status.string() + "'";
    ASSERT_EQ(runProgram({tmux, "-L", socket, "new-session", "-d", "-x", "80", "-y", "24", command}, {}).exitStatus,
              0);
    EXPECT_EQ(window.findDemoWindow(), "");
    EXPECT_EQ(window.waitForScreen(frames_[0]), "") << "Sin";
    runProgram({tmux, "-L", socket, "send-keys", "C-c"}, {});
    for (int i = 0; i < 200 && contentsOf(status).empty(); ++i)
        std::this_thread::sleep_for(100ms);
    runProgram({tmux, "-L", socket, "kill-server"}, {});
    EXPECT_EQ(contentsOf(status), "130\n");
}

}  // namespace
