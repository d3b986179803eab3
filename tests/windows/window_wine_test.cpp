// The Windows program's window as a person uses it, under Wine on an X server of
// the test's own (Xvfb): keys typed with xdotool, the window captured with
// ImageMagick's import and its client area compared pixel for pixel with the
// Linux program's png frames. Skipped where the Windows build, Wine, Xvfb,
// xdotool or import is missing.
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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/display.h"
#include "platform/frame_reduction.h"
#include "platform/window_placement.h"
#include "files.h"
#include "png_reader.h"
#include "reference_frames.h"
#include "process.h"
#include "window_x11.h"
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

class WineWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        frames_ = renderReferenceFrames(VGADEMO_PATH, framesError_);
    }

    // The Wine server goes back to how the Wine set-up left it: started
    // without a display, for the tests that follow.
    static void TearDownTestSuite()
    {
        if (restarted_)
            restartWineServer({"DISPLAY"}, fs::temp_directory_path());
    }

    void SetUp() override
    {
        if (!fs::exists(VGADEMO_WINDOWS_EXE))
            GTEST_SKIP() << "no Windows build (mingw-w64 missing): " << VGADEMO_WINDOWS_EXE;
        if (runProgram({VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "true"}, {}).exitStatus == 77)
            GTEST_SKIP() << "Wine is not installed";
        if (const std::string tool = VirtualScreen::missingTool(); !tool.empty())
            GTEST_SKIP() << tool << " is not installed";
        ASSERT_EQ(frames_.size(), 3u) << "the Linux program's frames: " << framesError_;
    }

    void TearDown() override
    {
        demo_.reset();
        screen_.reset();
    }

    // Stops the prefix's Wine server and starts it again to stay, its first
    // program run with the environment given; false if that fails.
    static bool restartWineServer(const std::vector<std::string>& env, const fs::path& dir)
    {
        restarted_ = true;
        Child restart({VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "sh", "-c",
                       "wineserver -k; wineserver -w; wineserver -p && wine cmd /c exit"},
                      env, dir / "wineserver.log");
        const Ending ending = restart.wait(60s);
        return ending.exited && ending.status == 0;
    }

    // An X server with one screen of the geometry given, and Wine's server
    // started again to show its windows there.
    void startScreen(const char* geometry)
    {
        screen_.emplace(dir_, geometry);
        ASSERT_FALSE(screen_->name().empty()) << "Xvfb did not start: " << contentsOf(dir_ / "xvfb.log");
        ASSERT_TRUE(restartWineServer({"DISPLAY=" + screen_->name()}, dir_)) << contentsOf(dir_ / "wineserver.log");
    }

    // The demo in its window; returns the window's X id once it is shown.
    std::string startDemo()
    {
        demo_.emplace(std::vector<std::string>{VGADEMO_WINE_ENV, VGADEMO_WINE_DIR, "run", "wine", VGADEMO_WINDOWS_EXE},
                      std::vector<std::string>{"VGADEMO_DRIVER=window", "DISPLAY=" + screen_->name(),
                                               "WAYLAND_DISPLAY"},
                      dir_ / "demo.out", dir_ / "demo.err");
        const std::string id = screen_->findWindow("vgademo", 30s, 50ms);
        if (!id.empty())
            tool({"xdotool", "windowfocus", id});
        return id;
    }

    // The demo as Explorer starts it: by "start", which returns at once (or,
    // with /wait, once the program ends, with its status), with no console
    // and no standard streams for the program. Wine's messages of the
    // channel given go to DIR/start.err.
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
                      dir_ / "start.out", dir_ / "start.err");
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

    std::string tool(const std::vector<std::string>& argv) { return screen_->tool(argv); }
    void press(const std::string& keys) { screen_->press(keys); }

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
    std::string differenceFrom(const std::string& id, const Frame& frame, int clientWidth, int clientHeight,
                               Placement place)
    {
        const Geometry window = geometryOf(id);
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
        screen_->capture(id, "PNG24", shot, {"-crop", crop, "+repage"});
        const auto seen = readFramePng(shot.string());
        if (!seen)
            return "no capture in the palette's colours";
        if (seen->width != clientWidth || seen->height != clientHeight)
            return "capture is " + std::to_string(seen->width) + " x " + std::to_string(seen->height);
        return firstDifference(*seen, frame, place);
    }

    // Waits until the window shows the frame; the last difference if it never does.
    std::string waitForScreen(const std::string& id, const Frame& frame, int clientWidth, int clientHeight,
                              Placement place)
    {
        return waitForNoDifference(10s, 100ms,
                                   [&] { return differenceFrom(id, frame, clientWidth, clientHeight, place); });
    }

    // The frame filling a window opened at the scale given.
    std::string waitForScreen(const std::string& id, const Frame& frame, int scale = 1)
    {
        const int width = frame.width * scale;
        const int height = frame.height * scale;
        return waitForScreen(id, frame, width, height, {0, 0, width, height});
    }

    // Resizes the window as a person does, dragging its bottom-right corner,
    // until its client area has the size given. Needs the frame's size, known
    // once a screen has been seen.
    void dragToClientSize(const std::string& id, int clientWidth, int clientHeight)
    {
        const Geometry window = geometryOf(id);
        const int cornerX = window.x + window.width - 2;
        const int cornerY = window.y + window.height - 2;
        const int width = clientWidth + 2 * border_;
        const int height = clientHeight + top_ + border_;
        tool({"xdotool", "mousemove", std::to_string(cornerX), std::to_string(cornerY), "mousedown", "1",
              "sleep", "0.2", "mousemove", std::to_string(cornerX + width - window.width),
              std::to_string(cornerY + height - window.height), "sleep", "0.2", "mouseup", "1"});
    }

    void expectExit(int status) { expectDemoExit(*demo_, status, 20s, dir_ / "demo.out", dir_ / "demo.err"); }

    static std::vector<Frame> frames_;  // the Linux program's Sin, Cos and Lines
    static inline std::string framesError_;
    static bool restarted_;
    testing_support::ScratchDir scratch_{"wine-window"};
    const fs::path dir_ = scratch_.path();
    int border_ = 0, top_ = 0;  // Wine's frame around the client area, once seen
    std::optional<VirtualScreen> screen_;
    std::optional<Child> demo_;
};

std::vector<Frame> WineWindow::frames_;
bool WineWindow::restarted_ = false;

// Without an X display Wine can show no window: the program says so the usual
// way, whether the window was asked for or chosen by itself.
TEST_F(WineWindow, WithoutADisplayReportsHardwareNotDetected)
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
// each screen exactly. Shift alone is no key: the Space after it moves on by
// one screen only.
TEST_F(WineWindow, ShowsEachScreenExactlyAtScaleOneAndTwo)
{
    const struct {
        const char* screen;
        int scale;
    } cases[] = {{kScreenForScale1, 1}, {kScreenForScale2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        startScreen(c.screen);
        const std::string id = startDemo();
        ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "demo.out") << contentsOf(dir_ / "demo.err");
        ASSERT_EQ(waitForScreen(id, frames_[0], c.scale), "") << "Sin";
        press("shift");
        press("space");
        ASSERT_EQ(waitForScreen(id, frames_[1], c.scale), "") << "Cos";
        press("Return");
        ASSERT_EQ(waitForScreen(id, frames_[2], c.scale), "") << "Lines";
        press("Escape");
        expectExit(0);
        demo_.reset();
        screen_.reset();
    }
}

// Resized, the picture keeps its shape with black bars, at a whole scale where
// one fits; the window repaints from the frame shown while it waits for a key.
TEST_F(WineWindow, KeepsItsShapeWhenResized)
{
    startScreen(kScreenForScale2);
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0], 2), "") << "Sin";
    dragToClientSize(id, 1000, 600);
    ASSERT_EQ(waitForScreen(id, frames_[0], 1000, 600, {180, 60, 640, 480}), "") << "1000 x 600";
    dragToClientSize(id, 1280, 990);
    ASSERT_EQ(waitForScreen(id, frames_[0], 1280, 990, {0, 15, 1280, 960}), "") << "1280 x 990";
    press("space");
    ASSERT_EQ(waitForScreen(id, frames_[1], 1280, 990, {0, 15, 1280, 960}), "") << "Cos at 1280 x 990";
    press("Escape");
    press("Escape");
    expectExit(0);
}

// An extended key gives two codes, which satisfy two key reads: Sin, then Lines.
TEST_F(WineWindow, RightOnTheFirstScreenLeadsToLines)
{
    startScreen(kScreenForScale1);
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    press("Right");
    ASSERT_EQ(waitForScreen(id, frames_[2]), "") << "Lines";
    press("space");
    expectExit(0);
}

// The second key arrives while the program still draws after the first: kept.
TEST_F(WineWindow, KeysTypedAheadAreKept)
{
    startScreen(kScreenForScale1);
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    tool({"xdotool", "key", "space", "space"});
    ASSERT_EQ(waitForScreen(id, frames_[2]), "") << "Lines";
    press("space");
    expectExit(0);
}

// What a window manager sends when the close button is clicked.
TEST_F(WineWindow, ClosingTheWindowEndsWithStatusZero)
{
    startScreen(kScreenForScale1);
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    ASSERT_TRUE(testing_support::requestWindowClose(screen_->name(), std::stoul(id)));
    expectExit(0);
}

// Started as Explorer starts a program, no window but the demo's appears (no
// console window beside it), it has the keyboard, and it ends after the
// third key.
TEST_F(WineWindow, StartedAsExplorerStartsItOnlyTheDemosWindowAppearsAndTakesTheKeys)
{
    startScreen(kScreenForScale1);
    startAsExplorerDoes("window", false);
    const std::string id = screen_->findWindow("vgademo", 30s, 50ms);
    ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "start.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    std::this_thread::sleep_for(1s);  // a console window would be shown by now
    EXPECT_EQ(shownWindows(), std::vector<std::string>{"vgademo"});
    press("space");
    ASSERT_EQ(waitForScreen(id, frames_[1]), "") << "Cos";
    press("space");
    ASSERT_EQ(waitForScreen(id, frames_[2]), "") << "Lines";
    press("space");
    EXPECT_EQ(screen_->findWindow("vgademo", 0s, 50ms), "");
    for (int i = 0; i < 100 && !shownWindows().empty(); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(shownWindows(), std::vector<std::string>{});
}

// Started that way with nowhere for its error line, the program shows the line
// in a message box, and ends with status 10 once it is closed.
TEST_F(WineWindow, AnErrorWithNoConsoleToShowItInIsShownInAMessageBox)
{
    startScreen(kScreenForScale1);
    startAsExplorerDoes("nosuch", true, "msgbox");
    const std::string box = screen_->findWindow("vgademo", 30s, 50ms);
    ASSERT_FALSE(box.empty()) << "no message box: " << contentsOf(dir_ / "start.err");
    EXPECT_EQ(shownWindows(), std::vector<std::string>{"vgademo"});
    // Wine's trace of the box's text.
    EXPECT_NE(contentsOf(dir_ / "start.err").find("L\"Error: Device driver file not found (nosuch)\""),
              std::string::npos)
        << contentsOf(dir_ / "start.err");
    tool({"xdotool", "windowfocus", box});
    press("Return");
    const Ending ending = demo_->wait(20s);
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.status, 10);
}

// Alt+Space opens the window menu over the picture, the system's key as in
// every window; Escape closes the menu without reaching the demo, which stays
// on Sin; Alt+F4 closes the window.
TEST_F(WineWindow, AltSpaceOpensTheWindowMenuAndAltF4Closes)
{
    startScreen(kScreenForScale1);
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    press("alt+space");
    std::vector<std::string> shown;
    for (int i = 0; i < 50 && (shown = shownWindows()).size() < 2; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(shown.size(), 2u) << "no window menu beside the demo's window";
    press("Escape");
    for (int i = 0; i < 50 && shownWindows().size() > 1; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(shownWindows(), std::vector<std::string>{"vgademo"});
    EXPECT_EQ(waitForScreen(id, frames_[0]), "") << "Sin, after the menu";
    press("alt+F4");
    expectExit(0);
}

// A character outside ASCII is one key, as any other, typed on a French
// keyboard (Wine reads the layout as the program starts): é moves on by one
// screen, and so does §, which the PC's character set lacks.
TEST_F(WineWindow, ACharacterOutsideAsciiIsOneKey)
{
    startScreen(kScreenForScale1);
    if (tool({"setxkbmap", "-layout", "fr", "-print"}).empty())
        GTEST_SKIP() << "setxkbmap cannot set a French layout";
    tool({"setxkbmap", "-layout", "fr"});
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    press("eacute");
    ASSERT_EQ(waitForScreen(id, frames_[1]), "") << "Cos, after é";
    press("section");
    ASSERT_EQ(waitForScreen(id, frames_[2]), "") << "Lines, after §";
    press("space");
    expectExit(0);
}

// Smaller than the frame, the window shows the frame's reduction, 1:1, the same
// one every driver shows: both axes whole, every dot kept.
TEST_F(WineWindow, SmallerThanTheFrameShowsTheReductionEveryDriverShows)
{
    startScreen(kScreenForScale1);
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << contentsOf(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    const struct {
        int width, height;
    } sizes[] = {{320, 240}, {500, 375}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const Frame reduced = platform::reduceFrame(frames_[0], size.width, size.height);
        const auto lit = [&](int x, int y) { return reduced.at(x, y) != 0; };
        int wholeRows = 0, wholeColumns = 0;
        for (int y = 0; y < reduced.height; ++y) {
            int n = 0;
            for (int x = 0; x < reduced.width; ++x)
                n += lit(x, y);
            wholeRows += n == reduced.width;
        }
        for (int x = 0; x < reduced.width; ++x) {
            int n = 0;
            for (int y = 0; y < reduced.height; ++y)
                n += lit(x, y);
            wholeColumns += n == reduced.height;
        }
        EXPECT_EQ(wholeRows, 1) << "the horizontal axis";
        EXPECT_EQ(wholeColumns, 1) << "the vertical axis";
        dragToClientSize(id, size.width, size.height);
        EXPECT_EQ(waitForScreen(id, reduced, size.width, size.height, {0, 0, size.width, size.height}), "");
    }
    press("Escape");
    press("Escape");
    press("Escape");
    expectExit(0);
}

// Ctrl-C in the console the demo was started from (vgademo.com, in a terminal
// that Wine makes a console of) reaches vgademo.exe, which joined that
// console: it ends with 130, and vgademo.com with it.
TEST_F(WineWindow, CtrlCInTheConsoleEndsWithStatus130)
{
    const std::string tmux = "/usr/bin/tmux";
    if (!fs::exists(tmux))
        GTEST_SKIP() << "tmux is not installed";
    startScreen(kScreenForScale1);
    const std::string socket = "vgademo-wine-" + std::to_string(::getpid());
    const fs::path status = dir_ / "status";
    const std::string console = fs::path(VGADEMO_WINDOWS_EXE).replace_extension(".com").string();
    const std::string command = std::string("VGADEMO_DRIVER=window DISPLAY=") + screen_->name() + " '" +
                                VGADEMO_WINE_ENV + "' '" + VGADEMO_WINE_DIR + "' run wine '" + console +
                                "'; echo $? >'" + status.string() + "'";
    ASSERT_EQ(runProgram({tmux, "-L", socket, "new-session", "-d", "-x", "80", "-y", "24", command}, {}).exitStatus,
              0);
    const std::string id = screen_->findWindow("vgademo", 30s, 50ms);
    EXPECT_FALSE(id.empty()) << "no window";
    if (!id.empty()) {
        EXPECT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    }
    runProgram({tmux, "-L", socket, "send-keys", "C-c"}, {});
    for (int i = 0; i < 200 && contentsOf(status).empty(); ++i)
        std::this_thread::sleep_for(100ms);
    runProgram({tmux, "-L", socket, "kill-server"}, {});
    EXPECT_EQ(contentsOf(status), "130\n");
}

}  // namespace
