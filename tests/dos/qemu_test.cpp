// The DOS programs in QEMU's PC (TCG, no KVM) without DOS: the boot sector of
// tests/dos/boot.asm loads a .COM and gives it the three DOS calls it makes,
// its output on the debug console and its status through isa-debug-exit.
// VGADEMO.COM's screens, taken with the monitor's screendump, equal the Linux
// program's frames; without a VGA it gives the error line and status 10;
// started in another text mode it leaves that mode as it found it, also when
// Ctrl-Break or Ctrl-C ends it; and the plotters and the trigonometry on
// QEMU's x87 give Linux's results.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "dos_test_support.h"
#include "files.h"
#include "plotter_table.h"
#include "qemu_machine.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dos_testing::dosBuild;
using dos_testing::linuxFrame;
using testing_support::Child;
using testing_support::contentsOf;
using testing_support::Ending;

// The Linux side of the table: the plotters report here.
void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour)
{
    plotter_table::addPixel(x, y, colour);
}

namespace {

// A video BIOS call the boot sector makes before the program: AX and BX.
struct VideoCall {
    std::uint16_t ax, bx;
};

// A disk of the boot sector and the program, padded to the 64 KB it reads;
// the boot sector's video calls at 1F0h, and at 1EFh whether it calls INT 23h
// at the program's exit, as DOS does with a break pending (tests/dos/boot.asm).
void makeDisk(const fs::path& disk, const std::string& program, const std::vector<VideoCall>& setup,
              bool breakAtExit)
{
    std::string bytes = contentsOf(dosBuild("boot.bin")) + contentsOf(program);
    bytes.resize(512 + 65536, '\0');
    const auto put = [&](std::size_t at, std::uint16_t word) {
        bytes[at] = static_cast<char>(word & 0xFF);
        bytes[at + 1] = static_cast<char>(word >> 8);
    };
    bytes[0x1EF] = breakAtExit ? 1 : 0;
    bytes[0x1F0] = static_cast<char>(setup.size());
    for (std::size_t i = 0; i < setup.size() && i < 3; ++i) {
        put(0x1F1 + i * 4, setup[i].ax);
        put(0x1F3 + i * 4, setup[i].bx);
    }
    std::ofstream(disk, std::ios::binary) << bytes;
}

using Monitor = testing_support::QemuMonitor;
using testing_support::readScreendump;

class Qemu : public ::testing::Test {
protected:
    void SetUp() override { VGADEMO_REQUIRE("boot.bin", "qemu-system-i386"); }

    // Starts QEMU on the program; vga "none" leaves the PC without a display
    // adapter. With video calls, the boot sector makes them and waits for a key.
    void start(const std::string& program, const std::string& vga, const std::vector<VideoCall>& setup = {},
               bool breakAtExit = false)
    {
        const fs::path disk = scratch_.path() / "disk.img";
        makeDisk(disk, program, setup, breakAtExit);
        monitorSocket_ = scratch_.path() / "monitor";
        qemu_.emplace(std::vector<std::string>{testing_support::findInPath("qemu-system-i386"), "-nodefaults",
                                               "-accel", "tcg", "-display", "none", "-vga", vga, "-drive",
                                               "format=raw,if=ide,file=" + disk.string(), "-debugcon",
                                               "file:" + (scratch_.path() / "debug.txt").string(), "-device",
                                               "isa-debug-exit,iobase=0xf4,iosize=0x01", "-monitor",
                                               "unix:" + monitorSocket_.string() + ",server,nowait"},
                      std::vector<std::string>{}, scratch_.path() / "qemu.out");
    }

    // The program's exit status, from QEMU's: isa-debug-exit ends it with status * 2 + 1.
    int programStatus(std::chrono::duration<double> limit)
    {
        const Ending ending = qemu_->wait(limit);
        EXPECT_FALSE(ending.timedOut);
        EXPECT_TRUE(ending.exited && ending.status % 2 == 1) << contentsOf(scratch_.path() / "qemu.out");
        return ending.status >> 1;
    }

    std::string debugOutput() const { return contentsOf(scratch_.path() / "debug.txt"); }

    // Waits until the screen shows the frame in every pixel; the last difference if it never does.
    std::string waitForScreen(Monitor& monitor, int n)
    {
        const fs::path shot = scratch_.path() / "shot.ppm";
        return testing_support::waitForNoDifference(30s, 30ms, [&]() -> std::string {
            fs::remove(shot);
            monitor.command("screendump " + shot.string());
            const auto seen = readScreendump(shot);
            if (!seen)
                return "no screendump in the palette's colours";
            if (seen->width != 640 || seen->height != 480)
                return "the screen is " + std::to_string(seen->width) + " x " + std::to_string(seen->height);
            return testing_support::firstDifference(*seen, linuxFrame(n), {0, 0, 640, 480});
        });
    }

    testing_support::ScratchDir scratch_{"qemu"};
    fs::path monitorSocket_;
    std::optional<Child> qemu_;
};

TEST_F(Qemu, ShowsTheLinuxFramesOneKeyEach)
{
    start(dosBuild("VGADEMO.COM"), "std");
    Monitor monitor(monitorSocket_);
    ASSERT_TRUE(monitor.connected());
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("screen " + std::to_string(n));
        ASSERT_EQ(waitForScreen(monitor, n), "");
        monitor.command("sendkey spc");
    }
    EXPECT_EQ(programStatus(20s), 0);
    EXPECT_EQ(debugOutput(), "");
}

// The floor bench/measure-dos-floor compares the program with draws the same
// two screens.
TEST_F(Qemu, FloorShowsTheSameFirstTwoScreens)
{
    VGADEMO_REQUIRE("tests/dos/programs/FLOOR.COM", "qemu-system-i386");
    start(dosBuild("tests/dos/programs/FLOOR.COM"), "std");
    Monitor monitor(monitorSocket_);
    ASSERT_TRUE(monitor.connected());
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE("screen " + std::to_string(n));
        ASSERT_EQ(waitForScreen(monitor, n), "");
        monitor.command("sendkey spc");
    }
    EXPECT_EQ(programStatus(20s), 0);
}

TEST_F(Qemu, WithoutAVgaGivesTheErrorLineAndStatus10)
{
    start(dosBuild("VGADEMO.COM"), "none");
    EXPECT_EQ(programStatus(20s), 10);
    EXPECT_EQ(debugOutput(), "Error: Graphics hardware not detected\r\n");
}

// The layer's answers apart from the screens, as tests/dos/programs/layer_checks.cpp prints them.
TEST_F(Qemu, LayerGivesTheCodesSizesModesAndMessages)
{
    VGADEMO_REQUIRE("tests/dos/programs/LAYER.COM", "qemu-system-i386");
    start(dosBuild("tests/dos/programs/LAYER.COM"), "std");
    ASSERT_EQ(programStatus(30s), 0);
    const std::string expected =
        "mode at start 3\r\n"
        // QEMU's VGA BIOS; DOSBox's asks for 960 bytes. The layer keeps 2,048.
        "video state 832 bytes\r\n"
        // A driver other than VGA, then a mode the VGA driver has not: nothing
        // opens, the mode stays, and the code is read once.
        "initgraph 8 2: -2, then 0, size 0 x 0\r\n"
        "mode after closegraph 3\r\n"
        "initgraph 9 3: -10, then 0, size 0 x 0\r\n"
        "mode after closegraph 3\r\n"
        "initgraph 9 0: 0, then 0, size 640 x 200\r\n"
        "mode after closegraph 3\r\n"
        "initgraph 9 1: 0, then 0, size 640 x 350\r\n"
        "mode after closegraph 3\r\n"
        "drawn off the screen\r\n"
        "message 0: No error\r\n"
        "message -1: Graphics not installed\r\n"
        "message -2: Graphics hardware not detected\r\n"
        "message -3: Device driver file not found ()\r\n"
        "message -4: Invalid device driver file ()\r\n"
        "message -5: Not enough memory to load driver\r\n"
        "message -6: Out of memory in scan fill\r\n"
        "message -7: Out of memory in flood fill\r\n"
        "message -8: Font file not found ()\r\n"
        "message -9: Not enough memory to load font\r\n"
        "message -10: Invalid graphics mode for selected driver\r\n"
        "message -11: Graphics error\r\n"
        "message -12: Graphics I/O error\r\n"
        "message -13: Invalid font file ()\r\n"
        "message -14: Invalid font number\r\n"
        "message -15: Graphics error (65521)\r\n"
        "message -16: Invalid Printer Initialize\r\n"
        "message -17: Printer Module Not Linked\r\n"
        "message -18: Invalid File Version Number\r\n"
        "message -19: Graphics error (65517)\r\n"
        "message 1: Graphics error (1)\r\n"
        "message 32767: Graphics error (32767)\r\n"
        "message -32768: Graphics error (32768)\r\n";
    EXPECT_EQ(debugOutput(), expected);
}

// How a text mode is set before the program, and how the program is ended:
// a key on each screen, or Ctrl-Break or Ctrl-C on one of them.
struct TextModeCase {
    const char* name;
    std::vector<VideoCall> setup;
    int lastScreen;           // the screen the program is ended on
    const char* endingKey;    // sendkey's name for the key that ends it there
    int status;
    bool breakAtExit = false; // DOS calls INT 23h at the exit, as with BREAK ON
};

void PrintTo(const TextModeCase& c, std::ostream* out)
{
    *out << c.name;
}

class QemuTextMode : public Qemu, public ::testing::WithParamInterface<TextModeCase> {
protected:
    std::string screendump(Monitor& monitor, const std::string& name)
    {
        const fs::path file = scratch_.path() / name;
        fs::remove(file);
        monitor.command("screendump " + file.string());
        return contentsOf(file);
    }

    // Waits until the debug console has the text; false if it never does.
    bool waitForOutput(const std::string& text)
    {
        return testing_support::waitForNoDifference(30s, 20ms, [&]() -> std::string {
                   return debugOutput().find(text) == std::string::npos ? "not yet" : "";
               }) == "";
    }
};

// The screen after the program is the screen before it, pixel for pixel:
// rows, columns, font, the text and the cursor (which blinks, so the
// pictures are compared until they agree).
TEST_P(QemuTextMode, PutsBackTheTextModeItFound)
{
    const TextModeCase& c = GetParam();
    start(dosBuild("VGADEMO.COM"), "std", c.setup, c.breakAtExit);
    Monitor monitor(monitorSocket_);
    ASSERT_TRUE(monitor.connected());
    ASSERT_TRUE(waitForOutput("ready\n")) << debugOutput();
    const std::string before = screendump(monitor, "before.ppm");
    ASSERT_FALSE(before.empty());
    monitor.command("sendkey spc");
    for (int n = 1; n <= c.lastScreen; ++n) {
        SCOPED_TRACE("screen " + std::to_string(n));
        ASSERT_EQ(waitForScreen(monitor, n), "");
        monitor.command(std::string("sendkey ") + (n == c.lastScreen ? c.endingKey : "spc"));
    }
    char status[16];
    std::snprintf(status, sizeof status, "status %02X\n", c.status);
    ASSERT_TRUE(waitForOutput(status)) << debugOutput();
    std::string after;
    const std::string difference = testing_support::waitForNoDifference(10s, 50ms, [&]() -> std::string {
        after = screendump(monitor, "after.ppm");
        return after == before ? "" : "the screen differs";
    });
    EXPECT_EQ(difference, "") << "compare " << (scratch_.path() / "before.ppm") << " with "
                              << (scratch_.path() / "after.ppm");
    monitor.command("quit");
}

const VideoCall kMode3 = {0x0003, 0};
const VideoCall k8x14Font = {0x1111, 0};  // 28 lines in 400 scan lines
const VideoCall k8x8Font = {0x1112, 0};   // 50 lines, or 43 in 350
const VideoCall k350Lines = {0x1201, 0x30};
const VideoCall kMode1 = {0x0001, 0};     // 40 columns

INSTANTIATE_TEST_SUITE_P(
    Modes, QemuTextMode,
    ::testing::Values(TextModeCase{"Lines28", {kMode3, k8x14Font}, 3, "spc", 0},
                      TextModeCase{"Lines43", {k350Lines, kMode3, k8x8Font}, 3, "spc", 0},
                      TextModeCase{"Lines50", {kMode3, k8x8Font}, 3, "spc", 0},
                      TextModeCase{"Columns40", {kMode1}, 3, "spc", 0},
                      TextModeCase{"CtrlBreakOnSin", {kMode3, k8x8Font}, 1, "ctrl-pause", 130},
                      TextModeCase{"CtrlBreakOnLines", {kMode1}, 3, "ctrl-pause", 130},
                      TextModeCase{"CtrlCOnCos", {kMode3, k8x14Font}, 2, "ctrl-c", 130},
                      TextModeCase{"CtrlBreakTakenByDosAtTheExit", {kMode3, k8x8Font}, 1, "ctrl-pause", 130, true}),
    [](const ::testing::TestParamInfo<TextModeCase>& info) { return std::string(info.param.name); });

// The x87 computes FloatingPointLine's double-precision expressions in its
// own precision; at 64 and 53 bits the pixels are Linux's (SSE, double), at
// 24 bits they are not, which shows the comparison would see a difference.
TEST_F(Qemu, PlottersAndTrigonometryOnTheX87GiveLinuxResults)
{
    VGADEMO_REQUIRE("tests/dos/programs/X87TABLE.COM", "qemu-system-i386");
    std::vector<std::string> linux;
    plotter_table::runCases([&](char kind, int index, std::uint32_t hash) {
        std::ostringstream line;
        line << kind << ' ' << index << ' ' << std::hex << hash;
        linux.push_back(line.str());
    });
    // The end points of case `index` of a plotter, to name a difference.
    const auto ends = [](int index) {
        plotter_table::Random random;
        plotter_table::Ends e{};
        for (int i = 0; i <= index; ++i)
            e = plotter_table::endsFor(random, i);
        return "(" + std::to_string(e.x1) + ", " + std::to_string(e.y1) + ") to (" + std::to_string(e.x2) + ", " +
               std::to_string(e.y2) + ")";
    };

    start(dosBuild("tests/dos/programs/X87TABLE.COM"), "none");
    ASSERT_EQ(programStatus(120s), 0);
    std::map<int, std::vector<std::string>> byPrecision;
    std::istringstream output(debugOutput());
    int bits = 0;
    for (std::string line; std::getline(output, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("precision ", 0) == 0)
            bits = std::stoi(line.substr(10));
        else
            byPrecision[bits].push_back(line);
    }

    for (const int precision : {64, 53, 24}) {
        SCOPED_TRACE(std::to_string(precision) + "-bit precision");
        const std::vector<std::string>& x87 = byPrecision[precision];
        ASSERT_EQ(x87.size(), linux.size());
        int differences = 0;
        std::string first;
        for (std::size_t i = 0; i < x87.size(); ++i)
            if (x87[i] != linux[i] && differences++ == 0) {
                std::istringstream in(linux[i]);
                char kind = 0;
                int index = 0;
                in >> kind >> index;
                first = x87[i] + " instead of " + linux[i] + (kind == 'T' ? "" : ": " + ends(index));
            }
        if (precision == 24)
            EXPECT_GT(differences, 0) << "single precision gave Linux's pixels: the comparison sees nothing";
        else
            EXPECT_EQ(differences, 0) << "first: " << first;
    }
}

}  // namespace
