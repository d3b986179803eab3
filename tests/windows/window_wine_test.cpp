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
#include <vector>

#include "child_process.h"
#include "platform/display.h"
#include "platform/window_placement.h"
#include "png_reader.h"
#include "process.h"
#include "window_x11.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;
using platform::Placement;
using testing_support::Child;
using testing_support::Ending;
using testing_support::expectDemoExit;
using testing_support::firstDifference;
using testing_support::readFramePng;
using testing_support::readText;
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
        framesDir_ = fs::temp_directory_path() / ("vgademo-wine-window-frames-" + std::to_string(::getpid()));
        fs::remove_all(framesDir_);
        const auto run = runProgram({VGADEMO_PATH}, {"VGADEMO_DRIVER=png:" + framesDir_.string(), "DISPLAY"});
        if (run.exitStatus != 0)
            return;
        for (const char* name : {"frame-1.png", "frame-2.png", "frame-3.png"})
            if (auto frame = readFramePng((framesDir_ / name).string()))
                frames_.push_back(std::move(*frame));
    }

    // The Wine server goes back to how the Wine set-up left it: started
    // without a display, for the tests that follow.
    static void TearDownTestSuite()
    {
        fs::remove_all(framesDir_);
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
        ASSERT_EQ(frames_.size(), 3u) << "the Linux program wrote no frames";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = fs::temp_directory_path() / ("vgademo-wine-window-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    void TearDown() override
    {
        demo_.reset();
        screen_.reset();
        if (!dir_.empty())
            fs::remove_all(dir_);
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
        ASSERT_FALSE(screen_->name().empty()) << "Xvfb did not start: " << readText(dir_ / "xvfb.log");
        ASSERT_TRUE(restartWineServer({"DISPLAY=" + screen_->name()}, dir_)) << readText(dir_ / "wineserver.log");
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

    static fs::path framesDir_;
    static std::vector<Frame> frames_;  // the Linux program's Sin, Cos and Lines
    static bool restarted_;
    fs::path dir_;
    int border_ = 0, top_ = 0;  // Wine's frame around the client area, once seen
    std::optional<VirtualScreen> screen_;
    std::optional<Child> demo_;
};

fs::path WineWindow::framesDir_;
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
        ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.out") << readText(dir_ / "demo.err");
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
// (Smaller than the frame, GDI's choice of the pixels left out is its own.)
TEST_F(WineWindow, KeepsItsShapeWhenResized)
{
    startScreen(kScreenForScale2);
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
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
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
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
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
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
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    ASSERT_TRUE(testing_support::requestWindowClose(screen_->name(), std::stoul(id)));
    expectExit(0);
}

// Wine turns a SIGINT into the console's Ctrl-C.
TEST_F(WineWindow, CtrlCEndsWithStatus130)
{
    startScreen(kScreenForScale1);
    const std::string id = startDemo();
    ASSERT_FALSE(id.empty()) << "no window: " << readText(dir_ / "demo.err");
    ASSERT_EQ(waitForScreen(id, frames_[0]), "") << "Sin";
    demo_->signal(SIGINT);
    expectExit(130);
}

}  // namespace
