// The terminal driver in real terminal emulators on an X server of the test's
// own (Xvfb), with VGADEMO_DRIVER unset and no desktop for the demo: `xterm -ti
// vt340` with TERM=xterm, which libchafa alone would give no sixels; kitty;
// mlterm. Each window is captured with ImageMagick's import and the picture
// compared with the png driver's frames: centred, pixel for pixel, colours
// within one step of the palette's (sixel colours are given in percent).
// First in a window where the frame fits once, then enlarged while the screen
// waits, to where twice the frame fits: kitty and mlterm show it twice as
// large, xterm keeps it at its own size for its limit of 1000 x 1000 pixels.
// Skipped where the terminal, Xvfb, xdotool or import is missing (CI installs
// xterm; kitty and mlterm are for machines that have them).

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/palette.h"
#include "child_process.h"
#include "files.h"
#include "png_reader.h"
#include "reference_frames.h"
#include "process.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;
using testing_support::contentsOf;
using testing_support::Child;
using testing_support::findInPath;
using testing_support::VirtualScreen;
using testing_support::waitForNoDifference;

namespace {

// A screenshot as 8-bit RGB, read from a binary PPM.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    platform::Rgb at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

std::optional<Shot> readPpm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Shot s;
    if (!(in >> magic >> s.width >> s.height >> maxValue) || magic != "P6" || maxValue != 255)
        return std::nullopt;
    in.get();
    s.rgb.resize(static_cast<std::size_t>(s.width) * s.height * 3);
    if (!in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size())))
        return std::nullopt;
    return s;
}

// The window's background, a colour the palette does not have.
constexpr platform::Rgb kBackground{0x20, 0x30, 0x40};

bool near(platform::Rgb a, platform::Rgb b)
{
    // One step of a percent is 2.55; rounding on both sides makes it 3.
    const auto close = [](int x, int y) { return std::abs(x - y) <= 3; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

// Why the shot does not show the frame ("" when it does): the picture is what
// is not background, and must be the frame with each pixel scale x scale
// times, centred to within a cell. Padded, it may go on right and below to
// less than a cell further, in black: tmux redraws a sixel image to whole
// cells.
std::string differenceFrom(const Shot& shot, const Frame& frame, int scale, bool padded = false)
{
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (!(shot.at(x, y) == kBackground)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // Cells are at most 20 pixels tall here; the last row stays free.
    const int cell = 20;
    const int width = right - left + 1, height = bottom - top + 1;
    const int pad = padded ? cell - 1 : 0;
    if (width < frame.width * scale || width > frame.width * scale + pad || height < frame.height * scale ||
        height > frame.height * scale + pad)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height);
    if (std::abs(left - (shot.width - width) / 2) > cell ||
        std::abs(top - (shot.height - height) / 2) > cell)
        return "the picture is at " + std::to_string(left) + "," + std::to_string(top) +
               " in a window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const platform::Rgb seen = shot.at(left + x, top + y);
            const bool inFrame = x < frame.width * scale && y < frame.height * scale;
            const int index = inFrame ? frame.at(x / scale, y / scale) : 0;
            if (!near(seen, platform::kPalette[index]))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(seen.r) + "," + std::to_string(seen.g) + "," +
                       std::to_string(seen.b) + " for colour " + std::to_string(index);
        }
    return "";
}

// A terminal emulator, how it runs a command in a window of a given size and
// title, and the scale it shows the frame at once twice the frame fits.
struct Emulator {
    const char* name;
    std::vector<std::string> (*arguments)(const std::string& geometry, const std::string& command);
    int largeScale;
};

void PrintTo(const Emulator& e, std::ostream* os) { *os << e.name; }

const Emulator kEmulators[] = {
    {"xterm",
     [](const std::string& geometry, const std::string& command) {
         return std::vector<std::string>{"-ti", "vt340", "-geometry", geometry + "+0+0", "-bg", "#203040",
                                         "-fg", "white", "-bw", "0", "-b", "0", "+sb", "-title",
                                         "vgademo-emulator", "-e", "sh", "-c", command};
     },
     1},
    {"kitty",
     [](const std::string& geometry, const std::string& command) {
         const std::string columns = geometry.substr(0, geometry.find('x'));
         const std::string rows = geometry.substr(geometry.find('x') + 1);
         return std::vector<std::string>{"-o", "remember_window_size=no", "-o",
                                         "initial_window_width=" + columns + "c", "-o",
                                         "initial_window_height=" + rows + "c", "-o",
                                         "background=#203040", "-o", "window_padding_width=0",
                                         "--title", "vgademo-emulator", "sh", "-c", command};
     },
     2},
    {"mlterm",
     [](const std::string& geometry, const std::string& command) {
         return std::vector<std::string>{"--geometry", geometry, "--bg", "#203040", "--sb=false",
                                         "-T", "vgademo-emulator", "-e", "sh", "-c", command};
     },
     2},
};

class RealTerminal : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override
    {
        if (findInPath(GetParam().name).empty())
            GTEST_SKIP() << GetParam().name << " is not installed (tools/install-deps --test installs it where "
                         << "the release has it)";
        if (const std::string tool = VirtualScreen::missingTool(); !tool.empty())
            GTEST_SKIP() << tool << " is not installed";
        std::string error;
        frames_ = testing_support::renderReferenceFrames(VGADEMO_PATH, error);
        ASSERT_EQ(frames_.size(), 3u) << error;
        screen_.emplace(dir_, "1600x1200x24");
        ASSERT_FALSE(screen_->name().empty()) << "Xvfb did not start: " << contentsOf(dir_ / "xvfb.log");
    }
    void TearDown() override
    {
        terminal_.reset();
        screen_.reset();
    }

    // The demo in the terminal, in a window of columns x rows cells; the
    // window's id.
    std::string startTerminal(int columns, int rows)
    {
        // The demo runs with no desktop to open a window on, as over SSH.
        const std::string command = relay_ + "env -u DISPLAY '" + std::string(VGADEMO_PATH) +
                                    "'; echo $? > '" + (dir_ / "status").string() + "'";
        std::vector<std::string> argv = GetParam().arguments(
            std::to_string(columns) + "x" + std::to_string(rows), command);
        argv.insert(argv.begin(), findInPath(GetParam().name));
        // A UTF-8 locale whatever the test's own (CI sets none): xterm would
        // otherwise take the block symbols' bytes for C1 controls before the
        // sixels come over a slow link.
        terminal_.emplace(argv,
                          std::vector<std::string>{"DISPLAY=" + screen_->name(), "LC_ALL=C.UTF-8", "VGADEMO_DRIVER",
                                                   "COLORTERM", "TERM_PROGRAM", "WAYLAND_DISPLAY"},
                          dir_ / "terminal.log");
        return screen_->findWindow("vgademo-emulator", 20s, 100ms);
    }

    std::string tool(const std::vector<std::string>& argv) { return screen_->tool(argv); }

    // A key typed into the focused window (xterm ignores keys sent to it alone).
    void press(const std::string& id, const std::string& key)
    {
        tool({"xdotool", "windowfocus", "--sync", id});
        screen_->press(key);
    }

    // Waits until the window shows the frame; the last difference if it never does.
    std::string waitForScreen(const std::string& id, const Frame& frame, int scale)
    {
        return waitForNoDifference(15s, 200ms, [&] {
            const fs::path shot = dir_ / "shot.ppm";
            screen_->capture(id, "ppm", shot, {"-depth", "8"});
            const auto seen = readPpm(shot);
            return seen ? differenceFrom(*seen, frame, scale, paddedToCells_) : "no capture";
        });
    }

    // Each screen exact, enlarged scale times, a key after each, then the demo's end with status 0.
    void expectExactScreensAndStatus0(const std::string& id, int scale = 1)
    {
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0)
                press(id, "Return");
            EXPECT_EQ(waitForScreen(id, frames_[i], scale), "") << "screen " << i + 1;
        }
        press(id, "Return");
        EXPECT_EQ(terminal_->wait(15s).status, 0);
        EXPECT_EQ(contentsOf(dir_ / "status"), "0\n");
    }

    testing_support::ScratchDir scratch_{"terminal-emulator"};
    const fs::path dir_ = scratch_.path();
    std::string relay_;  // what the demo's command runs under, if anything
    bool paddedToCells_ = false;  // the picture may be padded to whole cells
    std::vector<Frame> frames_;
    std::optional<VirtualScreen> screen_;
    std::optional<Child> terminal_;
};

TEST_P(RealTerminal, ShowsExactPixelsInASmallAndALargeWindow)
{
    // 110 x 40 cells: with xterm's default 6 x 13 font 660 x 520 pixels, room
    // for the frame once; the others' fonts are larger, but not twice.
    const std::string id = startTerminal(110, 40);
    ASSERT_FALSE(id.empty()) << "no terminal window";
    EXPECT_EQ(waitForScreen(id, frames_[0], 1), "") << "small window";

    // Room for twice the frame, a row of cells to spare.
    tool({"xdotool", "windowsize", id, "1500", "1100"});
    std::this_thread::sleep_for(500ms);
    const int scale = GetParam().largeScale;
    EXPECT_EQ(waitForScreen(id, frames_[0], scale), "") << "enlarged";
    for (std::size_t i = 1; i < 3; ++i) {
        press(id, "Return");
        EXPECT_EQ(waitForScreen(id, frames_[i], scale), "") << "screen " << i + 1;
    }
    press(id, "Return");
    EXPECT_EQ(terminal_->wait(15s).status, 0);
    EXPECT_EQ(contentsOf(dir_ / "status"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealTerminal, ::testing::ValuesIn(kEmulators),
                         [](const auto& info) { return std::string(info.param.name); });

// xterm -ti vt340 over a slow link: a relay between it and the demo holds back
// all it sends (the answers to the queries, the keys) for a round trip of 300
// ms, then 1 s. The first picture cannot wait that long; once the answers
// come, the screen is drawn anew in sixels, and every key still counts.
class SlowLink : public RealTerminal {};

TEST_P(SlowLink, EndsInSixels)
{
    for (const int delayMs : {300, 1000}) {
        SCOPED_TRACE(std::to_string(delayMs) + " ms");
        relay_ = std::string("'") + DELAY_RELAY_PATH + "' " + std::to_string(delayMs) + " ";
        const std::string id = startTerminal(110, 40);
        ASSERT_FALSE(id.empty()) << "no terminal window";
        expectExactScreensAndStatus0(id);
        terminal_.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Emulators, SlowLink, ::testing::Values(kEmulators[0]),
                         [](const auto& info) { return std::string(info.param.name); });

// xterm allowed sixels of up to 2000 x 2000 pixels states its window's size as
// its limit: 1380 x 1040 at 230 x 80 cells of 6 x 13, room for twice the
// frame. Started that large, or started at 110 x 40 and enlarged to it, the
// picture is 1280 x 960, every pixel exact.
const Emulator kLargeSixelXterm = {
    "xterm",
    [](const std::string& geometry, const std::string& command) {
        std::vector<std::string> argv = kEmulators[0].arguments(geometry, command);
        argv.insert(argv.begin(), {"-xrm", "XTerm*maxGraphicSize: 2000x2000"});
        return argv;
    },
    2};

class LargeSixels : public RealTerminal {};

TEST_P(LargeSixels, FillTheLimitTheTerminalStates)
{
    for (const bool enlarged : {false, true}) {
        SCOPED_TRACE(enlarged ? "enlarged from 110 x 40" : "started at 230 x 80");
        const std::string id = enlarged ? startTerminal(110, 40) : startTerminal(230, 80);
        ASSERT_FALSE(id.empty()) << "no terminal window";
        if (enlarged) {
            EXPECT_EQ(waitForScreen(id, frames_[0], 1), "") << "small window";
            tool({"xdotool", "windowsize", id, "1380", "1040"});
        }
        expectExactScreensAndStatus0(id, 2);
        terminal_.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Emulators, LargeSixels, ::testing::Values(kLargeSixelXterm),
                         [](const auto& info) { return std::string(info.param.name); });

// xterm -ti vt340 running tmux, the demo in its pane. tmux 3.4 and later say
// they have sixels whatever the terminal outside shows, and pass them on to
// one that shows them: asked for (VGADEMO_DRIVER=terminal:sixel) they are
// exact there, padded in black to whole cells as tmux redraws them. Unasked, the demo draws block symbols, as tmux would show its
// placeholder ("SIXEL IMAGE") in a terminal without sixels.
class InsideTmux : public RealTerminal {
protected:
    void SetUp() override
    {
        if (findInPath("tmux").empty())
            GTEST_SKIP() << "tmux is not installed";
        RealTerminal::SetUp();
        // No status line, so that only the picture differs from the background.
        std::ofstream(dir_ / "tmux.conf") << "set-option -g status off\n";
        tmux_ = "env -u TMUX tmux -L vgademo-emulator-" + std::to_string(::getpid()) + " -f '" +
                (dir_ / "tmux.conf").string() + "' ";
        relay_ = tmux_ + "new-session ";
        paddedToCells_ = true;
    }
    void TearDown() override
    {
        if (!tmux_.empty())
            tmux("kill-server");
        RealTerminal::TearDown();
    }
    std::string tmux(const std::string& args) { return tool({"sh", "-c", tmux_ + args + " 2>/dev/null"}); }

    std::string tmux_;
};

TEST_P(InsideTmux, DrawsBlockSymbolsUnasked)
{
    const std::string id = startTerminal(110, 40);
    ASSERT_FALSE(id.empty()) << "no terminal window";
    const std::string shown = waitForNoDifference(15s, 200ms, [&] {
        const std::string text = tmux("capture-pane -p");
        return text.find("Sin") != std::string::npos ? "" : text;
    });
    EXPECT_EQ(shown, "") << "the first screen never showed";
    const std::string text = tmux("capture-pane -p");
    EXPECT_NE(text.find("\xe2\x96"), std::string::npos) << text;  // block symbols, U+2580 and on
    EXPECT_EQ(text.find("SIXEL"), std::string::npos) << text;
    for (int i = 0; i < 3; ++i)
        press(id, "Return");
    EXPECT_EQ(terminal_->wait(15s).status, 0);
    EXPECT_EQ(contentsOf(dir_ / "status"), "0\n");
}

TEST_P(InsideTmux, DrawsExactSixelsWhenAsked)
{
    int major = 0, minor = 0;
    const std::string version = tool({"tmux", "-V"});
    if (std::sscanf(version.c_str(), "tmux %d.%d", &major, &minor) != 2 || major * 100 + minor < 304)
        GTEST_SKIP() << version.substr(0, version.find('\n')) << " has no sixels (3.4 and later have)";
    relay_ += "env VGADEMO_DRIVER=terminal:sixel ";
    const std::string id = startTerminal(110, 40);
    ASSERT_FALSE(id.empty()) << "no terminal window";
    expectExactScreensAndStatus0(id);
}

INSTANTIATE_TEST_SUITE_P(Emulators, InsideTmux, ::testing::Values(kEmulators[0]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
