// The demo on a Linux console: Debian's own kernel booted in QEMU's PC (TCG)
// with an initramfs of busybox, the program and the DRM modules
// (make-console-image; console-init is the guest's side). The demo runs on
// tty1; the monitor's screendump reads the screen, sendkey types, the status
// comes back over the second serial line. With the bochs DRM module the
// console's graphics driver is chosen by itself and shows the Linux program's
// frames pixel for pixel, and the console comes back as it was; where it
// cannot open, the terminal driver is chosen, or, asked for by name, the
// error line and status 10.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "files.h"
#include "platform/frame_reduction.h"
#include "platform/window_placement.h"
#include "qemu_machine.h"
#include "reference_frames.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;
using platform::Placement;
using testing_support::Child;

namespace {

// CI installs QEMU (tools/install-deps --test): there a missing one fails.
bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::string(ci) != "false";
}

const Frame& linuxFrame(int n)
{
    static const std::vector<Frame> frames = [] {
        std::string error;
        std::vector<Frame> made = testing_support::renderReferenceFrames(VGADEMO_PATH, error);
        EXPECT_EQ(made.size(), 3u) << error;
        made.resize(3, Frame(640, 480));
        return made;
    }();
    return frames[static_cast<std::size_t>(n - 1)];
}

// An EDID 1.3 that offers one mode only: no established or standard
// timings, one detailed timing at 60 Hz.
std::string edidOffering(int width, int height)
{
    std::array<unsigned char, 128> e{0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x31, 0xd8};
    e[16] = 1;     // week
    e[17] = 30;    // 2020
    e[18] = 1;     // EDID 1.3
    e[19] = 3;
    e[20] = 0x80;  // digital input
    e[21] = 40;    // 40 × 30 cm
    e[22] = 30;
    e[23] = 120;   // gamma 2.2
    e[24] = 0x0a;  // RGB colour, the first detailed timing preferred
    for (int i = 38; i < 54; ++i)
        e[i] = 1;  // no standard timings
    const int hBlank = 160, vBlank = 30, hFront = 48, hSync = 32, vFront = 3, vSync = 6;
    const int clock = (width + hBlank) * (height + vBlank) * 60 / 10000;  // in 10 kHz
    unsigned char* d = &e[54];
    d[0] = clock & 0xff;
    d[1] = static_cast<unsigned char>(clock >> 8);
    d[2] = width & 0xff;
    d[3] = hBlank & 0xff;
    d[4] = static_cast<unsigned char>(((width >> 8) << 4) | (hBlank >> 8));
    d[5] = height & 0xff;
    d[6] = vBlank & 0xff;
    d[7] = static_cast<unsigned char>(((height >> 8) << 4) | (vBlank >> 8));
    d[8] = hFront;
    d[9] = hSync;
    d[10] = static_cast<unsigned char>((vFront << 4) | vSync);
    d[17] = 0x1e;  // digital separate sync, both polarities positive
    for (int descriptor = 1; descriptor < 4; ++descriptor)
        e[54 + 18 * descriptor + 3] = 0x10;  // a dummy descriptor
    int sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += e[i];
    e[127] = static_cast<unsigned char>((256 - sum % 256) % 256);
    return {e.begin(), e.end()};
}

// How the guest is made and what it runs.
struct Guest {
    std::vector<std::string> modules;      // the DRM modules loaded: "bochs"
    std::vector<std::string> environment;  // the demo's, beside TERM=linux
    int user = 0;                          // who runs it: 0 for root
    bool videoGroup = false;               // the user is in the group that owns the card
    bool capture = false;                  // its output sent back rather than on tty1
    bool withoutLibdrm = false;
    int screenWidth = 0, screenHeight = 0;  // the screen's one mode, by its EDID; 0 for QEMU's own
    bool otherMaster = false;              // another program holds the card's master first
    std::string signal;                    // sent to the demo at signal(): "TERM"
    std::string terminal;                  // the demo's terminal where not tty1: "ttyS2", the third serial line
};

std::string commaList(const std::vector<std::string>& items)
{
    std::string list;
    for (const std::string& item : items)
        list += (list.empty() ? "" : ",") + item;
    return list;
}

// One boot of the guest: the screen before the demo starts, the demo, and the
// screen once it has ended.
class ConsoleMachine {
public:
    ConsoleMachine(const testing_support::ScratchDir& scratch, const Guest& guest) : scratch_(scratch)
    {
        if (!makeImage(guest))
            return;
        std::string append = "console=ttyS0 rdinit=/init panic=-1 vgademo.modules=" + commaList(guest.modules) +
                             " vgademo.env=" + commaList(guest.environment) +
                             (guest.user != 0 ? " vgademo.user=" + std::to_string(guest.user) : "") +
                             (guest.videoGroup ? " vgademo.video=1" : "") +
                             (guest.capture ? " vgademo.capture=1" : "") +
                             (guest.otherMaster ? " vgademo.other-master=1" : "") +
                             (guest.signal.empty() ? "" : " vgademo.signal=" + guest.signal) +
                             (guest.terminal.empty() ? "" : " vgademo.terminal=" + guest.terminal);
        if (guest.screenWidth > 0)
            append += " drm.edid_firmware=edid/screen.bin";
        qemu_.emplace(std::vector<std::string>{testing_support::findInPath("qemu-system-x86_64"), "-nodefaults",
                                               "-accel", "tcg", "-m", "512", "-vga", "std", "-global",
                                               "VGA.vgamem_mb=32", "-display", "none", "-no-reboot", "-kernel",
                                               (scratch_ / "vmlinuz").string(), "-initrd",
                                               (scratch_ / "initrd.img").string(), "-append", append, "-serial",
                                               "file:" + (scratch_ / "kernel.log").string(), "-chardev",
                                               "socket,id=line,path=" + (scratch_ / "serial").string() +
                                                   ",server=on,wait=on",
                                               "-serial", "chardev:line", "-chardev",
                                               "socket,id=terminal,path=" + (scratch_ / "terminal").string() +
                                                   ",server=on,wait=off",
                                               "-serial", "chardev:terminal", "-monitor",
                                               "unix:" + (scratch_ / "monitor").string() + ",server,nowait"},
                      std::vector<std::string>{}, scratch_ / "qemu.out");
        serial_.emplace(scratch_ / "serial", 20s);
        monitor_.emplace(scratch_ / "monitor");
        terminal_.emplace(scratch_ / "terminal", 10s);
        if (!serial_->connected() || !monitor_->connected() || serial_->line(120s) != "READY")
            return;
        before_ = screen();
        serial_->send("go");
        started_ = true;
    }

    // Why the guest did not come to the demo; empty once it did.
    std::string failure() const
    {
        if (started_)
            return "";
        return "the guest did not start the demo. Serial line:\n" + (serial_ ? serial_->received() : "") +
               "\nImage:\n" + testing_support::contentsOf(scratch_ / "image.log") + "\nKernel:\n" +
               testing_support::contentsOf(scratch_ / "kernel.log") + "\nQEMU:\n" +
               testing_support::contentsOf(scratch_ / "qemu.out");
    }

    std::optional<Frame> screen()
    {
        const fs::path shot = scratch_ / "shot.ppm";
        fs::remove(shot);
        monitor_->command("screendump " + shot.string());
        return testing_support::readScreendump(shot);
    }

    const std::optional<Frame>& before() const { return before_; }

    // Waits until the check finds nothing wrong with the screen; what it last found.
    std::string waitForScreen(const std::function<std::string(const Frame&)>& check)
    {
        return testing_support::waitForNoDifference(60s, 100ms, [&]() -> std::string {
            const std::optional<Frame> seen = screen();
            return seen ? check(*seen) : "no screendump in the palette's colours";
        });
    }

    // Waits until the screen, of the size given, shows the frame in the place given, black around.
    std::string waitForPicture(int width, int height, const Frame& frame, Placement place)
    {
        return waitForScreen([&](const Frame& seen) -> std::string {
            if (seen.width != width || seen.height != height)
                return "the screen is " + std::to_string(seen.width) + " x " + std::to_string(seen.height);
            return testing_support::firstDifference(seen, frame, place);
        });
    }

    // Waits until the screen is no longer as it was before the demo: the
    // screen then, if it changed within the limit.
    std::optional<Frame> waitForChange(const std::optional<Frame>& from)
    {
        std::optional<Frame> seen;
        testing_support::waitForNoDifference(60s, 100ms, [&]() -> std::string {
            seen = screen();
            const bool same = seen && from && seen->width == from->width && seen->pixels == from->pixels;
            return seen && !same ? "" : "unchanged";
        });
        return seen;
    }

    void key(const std::string& name) { monitor_->command("sendkey " + name); }
    // The third serial line, the demo's terminal where the guest says so.
    testing_support::SerialLine& terminal() { return *terminal_; }
    // Has the guest send the demo the signal its command line names.
    void signal() { serial_->send("signal"); }

    // The demo's status and what it wrote (with capture), once it has ended;
    // the screen after it, then the guest powers off.
    struct Ending {
        std::optional<int> status;
        std::string output;
        std::optional<Frame> screen;
    };
    Ending end()
    {
        Ending ending;
        for (std::optional<std::string> line; (line = serial_->line(60s)) && *line != "END";) {
            if (line->starts_with("STATUS "))
                ending.status = std::stoi(line->substr(7));
            else if (line->starts_with("OUTPUT "))
                ending.output += line->substr(7) + "\n";
        }
        ending.screen = screen();
        serial_->send("done");
        const testing_support::Ending qemu = qemu_->wait(30s);
        EXPECT_TRUE(qemu.exited && qemu.status == 0) << testing_support::contentsOf(scratch_ / "qemu.out");
        return ending;
    }

private:
    bool makeImage(const Guest& guest)
    {
        std::vector<std::string> command{VGADEMO_CONSOLE_IMAGE, scratch_.string(), VGADEMO_PATH};
        if (guest.withoutLibdrm)
            command.push_back("--without-libdrm");
        if (guest.screenWidth > 0) {
            testing_support::writeFile(scratch_ / "screen.edid", edidOffering(guest.screenWidth, guest.screenHeight));
            command.insert(command.end(), {"--edid", (scratch_ / "screen.edid").string()});
        }
        Child image(command, {}, scratch_ / "image.log");
        const testing_support::Ending made = image.wait(600s);
        return made.exited && made.status == 0;
    }

    const testing_support::ScratchDir& scratch_;
    std::optional<Child> qemu_;
    std::optional<testing_support::SerialLine> serial_;
    std::optional<testing_support::QemuMonitor> monitor_;
    std::optional<testing_support::SerialLine> terminal_;
    std::optional<Frame> before_;
    bool started_ = false;
};

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = testing_support::findInPath("qemu-system-x86_64").empty() ? "qemu-system-x86_64"
                                    : testing_support::findInPath("busybox").empty()          ? "busybox"
                                    : testing_support::findInPath("cpio").empty()              ? "cpio"
                                                                                                : "";
        if (missing.empty())
            return;
        if (inCi())
            FAIL() << missing << " is not installed (tools/install-deps --test installs it)";
        GTEST_SKIP() << missing << " is not installed (tools/install-deps --test installs it)";
    }

    // Boots the guest; nullptr (and the test failed) if the demo was not started.
    ConsoleMachine* boot(const Guest& guest)
    {
        machine_.emplace(scratch_, guest);
        if (!machine_->failure().empty()) {
            ADD_FAILURE() << machine_->failure();
            return nullptr;
        }
        return &*machine_;
    }

    // The console as it was before the demo: its mode and every pixel of its text.
    static void expectConsoleBack(const ConsoleMachine& machine, const ConsoleMachine::Ending& ending)
    {
        ASSERT_TRUE(machine.before() && ending.screen);
        EXPECT_EQ(ending.screen->width, machine.before()->width);
        EXPECT_EQ(ending.screen->height, machine.before()->height);
        EXPECT_TRUE(ending.screen->pixels == machine.before()->pixels) << "the console's text is not as it was";
    }

    testing_support::ScratchDir scratch_{"console"};
    std::optional<ConsoleMachine> machine_;
};

// QEMU's standard VGA with its DRM module loaded, and changed by what is given.
Guest bochs(void (*change)(Guest&) = nullptr)
{
    Guest guest;
    guest.modules = {"bochs"};
    if (change != nullptr)
        change(guest);
    return guest;
}
const Guest kBochs = bochs();

TEST_F(Console, ChosenByItselfShowsEachScreenAt640x480ThenTheConsoleIsBack)
{
    ConsoleMachine* machine = boot(kBochs);
    ASSERT_NE(machine, nullptr);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("screen " + std::to_string(n));
        ASSERT_EQ(machine->waitForPicture(640, 480, linuxFrame(n), {0, 0, 640, 480}), "");
        machine->key("spc");
    }
    const ConsoleMachine::Ending ending = machine->end();
    EXPECT_EQ(ending.status, 0);
    expectConsoleBack(*machine, ending);
}

TEST_F(Console, AUserInTheVideoGroupGetsTheConsolesGraphics)
{
    ConsoleMachine* machine = boot(bochs([](Guest& g) {
        g.user = 1000;
        g.videoGroup = true;
    }));
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(machine->waitForPicture(640, 480, linuxFrame(1), {0, 0, 640, 480}), "");
    for (int n = 1; n <= 3; ++n)
        machine->key("spc");
    const ConsoleMachine::Ending ending = machine->end();
    EXPECT_EQ(ending.status, 0);
    expectConsoleBack(*machine, ending);
}

TEST_F(Console, ByNamePictureBackAfterAnotherConsoleRightLeadsToLinesCtrlCEnds130)
{
    ConsoleMachine* machine = boot(bochs([](Guest& g) { g.environment = {"VGADEMO_DRIVER=drm:/dev/dri/card0"}; }));
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(machine->waitForPicture(640, 480, linuxFrame(1), {0, 0, 640, 480}), "");
    const Frame picture = *machine->screen();
    machine->key("ctrl-alt-f2");
    const std::optional<Frame> away = machine->waitForChange(picture);
    ASSERT_TRUE(away);
    EXPECT_EQ(away->width, machine->before()->width) << "tty2 is shown in the console's own mode";
    machine->key("ctrl-alt-f1");
    ASSERT_EQ(machine->waitForPicture(640, 480, linuxFrame(1), {0, 0, 640, 480}), "");
    machine->key("right");  // an extended key: two reads, so the second screen goes by
    ASSERT_EQ(machine->waitForPicture(640, 480, linuxFrame(3), {0, 0, 640, 480}), "");
    machine->key("ctrl-c");
    const ConsoleMachine::Ending ending = machine->end();
    EXPECT_EQ(ending.status, 130);
    expectConsoleBack(*machine, ending);
}

// Not on a virtual console (a serial line here, as SSH would be a
// pseudo-terminal), the automatic choice leaves the card alone, though it is
// there: the terminal driver draws on the line, and the console's screen
// never changes.
TEST_F(Console, OnASerialLineTheTerminalDriverAndTheConsoleUntouched)
{
    ConsoleMachine* machine = boot(bochs([](Guest& g) { g.terminal = "ttyS2"; }));
    ASSERT_NE(machine, nullptr);
    const std::string drawn = machine->terminal().bytesUntil("Sin", 60s);
    EXPECT_TRUE(drawn.ends_with("Sin")) << "the terminal driver drew no first screen on the line: " << drawn;
    EXPECT_TRUE(machine->screen()->pixels == machine->before()->pixels) << "the console's screen changed";
    for (int n = 1; n <= 3; ++n)
        machine->terminal().send("");  // Enter
    // Read as a terminal would, or the line holds the demo back.
    const std::string rest = machine->terminal().bytesUntil("\033[?1049l", 60s);
    EXPECT_TRUE(rest.ends_with("\033[?1049l")) << "the terminal not put back; " << rest.size() << " bytes came: "
                                                << testing::PrintToString(rest.substr(rest.size() > 400 ? rest.size() - 400 : 0));
    machine->terminal().send("");  // to the shell the demo ran from
    const ConsoleMachine::Ending ending = machine->end();
    EXPECT_EQ(ending.status, 0);
    expectConsoleBack(*machine, ending);
}

// A signal whose default ends the process: the console back first, then the
// status of that signal, as without the demo.
struct SignalCase {
    std::string name;
    int status;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class ConsoleSignals : public Console, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ConsoleSignals, TheConsoleBackThenTheSignalsStatus)
{
    ConsoleMachine* machine = boot(bochs([](Guest& g) { g.signal = GetParam().name; }));
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(machine->waitForPicture(640, 480, linuxFrame(1), {0, 0, 640, 480}), "");
    machine->signal();
    const ConsoleMachine::Ending ending = machine->end();
    EXPECT_EQ(ending.status, GetParam().status);
    expectConsoleBack(*machine, ending);
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleSignals,
                         ::testing::Values(SignalCase{"TERM", 128 + 15}, SignalCase{"SEGV", 128 + 11}),
                         [](const auto& info) { return info.param.name; });

// A screen that does not offer 640 × 480: the console's mode, the frame at
// the largest whole scale, centred with black bars; on a smaller screen, the
// frame reduced to fit.
struct ScaledCase {
    std::string name;
    int width, height;
    friend void PrintTo(const ScaledCase& c, std::ostream* os) { *os << c.name; }
};

class ConsoleScreens : public Console, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(ConsoleScreens, TheFrameAtTheWholeScaleCentred)
{
    const ScaledCase& screen = GetParam();
    Guest guest = kBochs;
    guest.screenWidth = screen.width;
    guest.screenHeight = screen.height;
    ConsoleMachine* machine = boot(guest);
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(machine->before()->width, screen.width) << "the console is not in the screen's one mode";
    const Placement place = platform::placeFrame(screen.width, screen.height, 640, 480);
    const bool reduced = place.width < 640;
    const Frame frame = reduced ? platform::reduceFrame(linuxFrame(1), place.width, place.height) : linuxFrame(1);
    EXPECT_EQ(machine->waitForPicture(screen.width, screen.height, frame, place), "");
    for (int n = 1; n <= 3; ++n)
        machine->key("spc");
    const ConsoleMachine::Ending ending = machine->end();
    EXPECT_EQ(ending.status, 0);
    expectConsoleBack(*machine, ending);
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsoleScreens,
                         ::testing::Values(ScaledCase{"twice_at_1400x1050", 1400, 1050},
                                           ScaledCase{"reduced_at_512x384", 512, 384}),
                         [](const auto& info) { return info.param.name; });

// Where the console's graphics cannot open, the automatic choice goes on to
// the terminal driver: the picture in the console's text.
struct FallbackCase {
    std::string name;
    Guest guest;
    friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }
};

class ConsoleFallbacks : public Console, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ConsoleFallbacks, TheTerminalDriverIsChosen)
{
    ConsoleMachine* machine = boot(GetParam().guest);
    ASSERT_NE(machine, nullptr);
    const Frame& console = *machine->before();
    EXPECT_EQ(machine->waitForScreen([&](const Frame& seen) -> std::string {
        if (seen.width != console.width || seen.height != console.height)
            return "the screen left the console's mode for " + std::to_string(seen.width) + " x " +
                   std::to_string(seen.height);
        const bool red = std::any_of(seen.pixels.begin(), seen.pixels.end(), [](std::uint8_t c) { return c == 4 || c == 12; });
        return red ? "" : "no sine in the console's text";
    }),
              "");
    for (int n = 1; n <= 3; ++n)
        machine->key("spc");
    EXPECT_EQ(machine->end().status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleFallbacks,
    ::testing::Values(FallbackCase{"no_DRM_module", {}},
                      FallbackCase{"libdrm_missing", bochs([](Guest& g) { g.withoutLibdrm = true; })},
                      FallbackCase{"no_permission", bochs([](Guest& g) { g.user = 1000; })}),
    [](const auto& info) { return info.param.name; });

// Asked for by name where it cannot open: the error line and status 10, the
// console untouched.
struct ErrorCase {
    std::string name;
    Guest guest;
    std::string output;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class ConsoleErrors : public Console, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ConsoleErrors, TheErrorLineAndStatus10)
{
    Guest guest = GetParam().guest;
    if (guest.environment.empty())
        guest.environment.push_back("VGADEMO_DRIVER=drm");
    guest.capture = true;
    ConsoleMachine* machine = boot(guest);
    ASSERT_NE(machine, nullptr);
    const ConsoleMachine::Ending ending = machine->end();
    EXPECT_EQ(ending.status, 10);
    EXPECT_EQ(ending.output, GetParam().output);
    if (!guest.otherMaster)
        expectConsoleBack(*machine, ending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleErrors,
    ::testing::Values(
        ErrorCase{"no_device", {}, "Error: Graphics hardware not detected\n"},
        ErrorCase{"no_such_card", bochs([](Guest& g) { g.environment = {"VGADEMO_DRIVER=drm:/dev/dri/card7"}; }),
                  "Error: Graphics hardware not detected\n"},
        ErrorCase{"libdrm_missing", bochs([](Guest& g) { g.withoutLibdrm = true; }),
                  "Error: Device driver file not found (libdrm.so.2)\n"},
        ErrorCase{"no_permission", bochs([](Guest& g) { g.user = 1000; }), "Error: Graphics hardware not detected\n"},
        ErrorCase{"master_held_elsewhere", bochs([](Guest& g) { g.otherMaster = true; }),
                  "Error: Graphics hardware not detected\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
