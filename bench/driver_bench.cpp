// The display drivers' cost of one frame: the demo's "Sin" screen as each
// driver gets it from getch.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "graphics_session.h"
#include "platform/display.h"
#include "platform/png/png_display.h"
#include "platform/graphics.h"
#include "pseudo_terminal.h"
#include "skip.h"

namespace {

// Opens the built-in driver of that name, as VGADEMO_DRIVER=NAME:ARG would; nullptr
// with kGraphFileNotFound where this build left the driver out.
std::unique_ptr<platform::Display> openDriver(std::string_view name, const std::string& arg,
                                              const platform::Frame& frame, std::int16_t& error)
{
    for (const platform::DisplayDriver& driver : platform::displayDrivers())
        if (name == driver.name)
            return driver.open(arg, frame, error);
    error = kGraphFileNotFound;
    return nullptr;
}

// Encoded and written as the png driver writes every frame: a temporary file,
// flushed to the disk, then renamed into place.
void BM_png_frame(benchmark::State& state)
{
    const platform::Frame frame = bench::sineScreenFrame(state);
    if (frame.pixels.empty())
        return;  // already skipped with the reason
    bench::TempDir dir;
    if (!dir.ok()) {
        state.SkipWithError("cannot create a temporary directory");
        return;
    }
    const std::string path = dir.path() + "/frame.png";
    std::string reason;
    for (auto _ : state) {
        if (!platform::writeFramePng(path, frame, reason)) {
            state.SkipWithError(reason.c_str());
            break;
        }
    }
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    state.counters["bytes"] = ec ? 0.0 : static_cast<double>(bytes);
}

// The encoding alone, in memory: the png driver's cost without the disk.
void BM_png_encode(benchmark::State& state)
{
    const platform::Frame frame = bench::sineScreenFrame(state);
    if (frame.pixels.empty())
        return;  // already skipped with the reason
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = platform::encodePng(frame);
        benchmark::DoNotOptimize(png.data());
        bytes = png.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// ---- The terminal driver ----------------------------------------------------

// 100 x 40 cells of 10 x 20 pixels: room for the whole frame at its own size
// in the graphics modes, above the row the driver keeps free.
constexpr int kColumns = 100;
constexpr int kRows = 40;
constexpr int kPixelWidth = kColumns * 10;
constexpr int kPixelHeight = kRows * 20;

// A terminal that has every graphics mode: the kitty graphics query answered
// OK, a version naming a terminal known to show iTerm2 images, sixels among
// the device attributes. So each mode asked for stands.
constexpr const char* kAnswerEverything =
    "\033_Gi=31;OK\033\\\033P>|WezTerm 20240203-110809-5046fc22\033\\\033[?62;4c";

// What each image mode writes, by which a benchmark knows the driver took
// that mode's path and did not show another in its place; the block symbols'
// modes are never replaced.
const char* imageSignature(std::string_view mode)
{
    if (mode == "sixel")
        return "\033P0;1;0q";
    if (mode == "kitty")
        return "\033_Ga=T,f=100,";
    if (mode == "iterm2")
        return "\033]1337;File=";
    return nullptr;
}

// Control bytes as a reader writes them: ESC for the escape character.
std::string spelled(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes)
        out += c == '\033' ? std::string("ESC ") : std::string(1, c);
    return out;
}

// Skips the benchmark, and says false, if the driver did not write the
// signature of the image mode asked for since the last look.
bool tookModePath(benchmark::State& state, bench::PseudoTerminal& terminal, const char* mode)
{
    if (imageSignature(mode) == nullptr || terminal.takeSeen())
        return true;
    bench::skip(state, std::string("the terminal driver did not take the ") + mode +
                           " path: what it wrote has no " + spelled(imageSignature(mode)));
    return false;
}

// The driver in VGADEMO_DRIVER=terminal:MODE, on the pseudo-terminal; nullptr
// if it does not open, with the benchmark skipped where this build has no
// terminal driver, failed otherwise.
std::unique_ptr<platform::Display> openTerminal(benchmark::State& state, const char* mode,
                                                const platform::Frame& frame)
{
    std::int16_t error = 0;
    std::unique_ptr<platform::Display> display = openDriver("terminal", mode, frame, error);
    if (!display && error == kGraphFileNotFound)
        bench::skip(state, "no terminal driver: this build left it out");
    else if (!display)
        state.SkipWithError(("the terminal driver did not open, error " + std::to_string(error)).c_str());
    return display;
}

// A display's first show: the whole picture encoded and written. Each
// iteration opens a fresh display, untimed, so none finds its frame drawn.
void BM_terminal_frame(benchmark::State& state, const char* mode)
{
    const platform::Frame frame = bench::sineScreenFrame(state);
    if (frame.pixels.empty())
        return;
    const bench::FixedTerminalEnvironment environment("xterm-256color");
    bench::PseudoTerminal terminal(kColumns, kRows, kPixelWidth, kPixelHeight, kAnswerEverything);
    if (!terminal.ok()) {
        bench::skip(state, "no pseudo-terminal: " + terminal.error());
        return;
    }
    if (imageSignature(mode) != nullptr)
        terminal.watchFor(imageSignature(mode));
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<platform::Display> display = openTerminal(state, mode, frame);
        if (!display)
            break;
        terminal.settle();  // the screen set up, not counted
        state.ResumeTiming();
        display->show(frame);
        state.PauseTiming();
        bytes = terminal.settle();
        display.reset();
        if (!tookModePath(state, terminal, mode))
            break;  // the timer stays paused: a skipped benchmark has none to resume
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The next screen on a display already showing one, as the demo goes from
// "Sin" to "Cos": the layout stays, so block symbols send only the rows of
// cells that changed, while an image is sent whole again.
void BM_terminal_redraw(benchmark::State& state, const char* mode)
{
    platform::Frame frames[2];
    frames[0] = bench::sineScreenFrame(state);
    if (frames[0].pixels.empty())
        return;
    frames[1] = bench::cosineScreenFrame(state);
    if (frames[1].pixels.empty())
        return;
    const bench::FixedTerminalEnvironment environment("xterm-256color");
    bench::PseudoTerminal terminal(kColumns, kRows, kPixelWidth, kPixelHeight, kAnswerEverything);
    if (!terminal.ok()) {
        bench::skip(state, "no pseudo-terminal: " + terminal.error());
        return;
    }
    if (imageSignature(mode) != nullptr)
        terminal.watchFor(imageSignature(mode));
    std::unique_ptr<platform::Display> display = openTerminal(state, mode, frames[0]);
    if (!display)
        return;
    display->show(frames[0]);
    terminal.settle();
    if (!tookModePath(state, terminal, mode))
        return;
    std::size_t next = 1;
    for (auto _ : state) {
        display->show(frames[next]);
        next ^= 1;
    }
    const double shows = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["bytes"] = static_cast<double>(terminal.settle()) / shows;
}

// Opening and closing the display, nothing shown: on a terminal that answers
// the queries at once; on one that never answers, where the driver waits its
// longest, when it opens for the first picture and when it closes for the
// answers that may still be on their way.
enum class Answering { atOnce, never };

void BM_terminal_open(benchmark::State& state, Answering answering)
{
    const platform::Frame frame(640, 480);
    const bench::FixedTerminalEnvironment environment("xterm-256color");
    bench::PseudoTerminal terminal(kColumns, kRows, kPixelWidth, kPixelHeight,
                                   answering == Answering::atOnce ? kAnswerEverything : "");
    if (!terminal.ok()) {
        bench::skip(state, "no pseudo-terminal: " + terminal.error());
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<platform::Display> display = openTerminal(state, "", frame);
        if (!display)
            break;
        display.reset();
        state.PauseTiming();
        terminal.settle();
        state.ResumeTiming();
    }
}

// Answers that come after the first picture, as over a slow link: the time
// from their arrival to the end of the picture drawn anew in the mode they
// choose, while the driver waits for a key. xterm -ti vt340 ends in sixels,
// kitty in kitty images.
void BM_terminal_late_answers(benchmark::State& state, const char* replies, const char* ending,
                              int delayMs)
{
    const platform::Frame frame = bench::sineScreenFrame(state);
    if (frame.pixels.empty())
        return;
    const bench::FixedTerminalEnvironment environment("xterm");
    bench::PseudoTerminal terminal(kColumns, kRows, kPixelWidth, kPixelHeight, replies,
                                   std::chrono::milliseconds(delayMs));
    if (!terminal.ok()) {
        bench::skip(state, "no pseudo-terminal: " + terminal.error());
        return;
    }
    for (auto _ : state) {
        terminal.watchAfterReplies(ending);
        std::unique_ptr<platform::Display> display = openTerminal(state, "", frame);
        if (!display)
            break;
        display->show(frame);
        display->readKey();  // Enter, typed once the picture is drawn anew
        const auto upgrade = terminal.upgradeTime();
        if (!upgrade) {
            state.SkipWithError("the picture was not drawn anew");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*upgrade).count());
        display.reset();
        terminal.settle();
    }
}

// xterm -ti vt340's answers, and kitty's; what ends the picture in each mode.
constexpr const char* kXtermVt340 = "\033P>|XTerm(379)\033\\\033[?63;1;2;4;6;9;15;16;22;28c";
constexpr const char* kKitty = "\033_Gi=31;OK\033\\\033P>|kitty(0.26.5)\033\\\033[?62;c";
constexpr const char* kSixelEnd = "\033\\";
constexpr const char* kKittyLastChunk = "m=0;";

// ---- The window driver ------------------------------------------------------

// A frame shown in a window on the desktop in DISPLAY or WAYLAND_DISPLAY:
// palette conversion, texture upload and present. The window opens and is
// first shown before timing starts.
void BM_window_present(benchmark::State& state)
{
    const platform::Frame frame = bench::sineScreenFrame(state);
    if (frame.pixels.empty())
        return;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        bench::skip(state, "no display: DISPLAY and WAYLAND_DISPLAY are unset");
        return;
    }
    std::int16_t error = 0;
    const std::unique_ptr<platform::Display> display = openDriver("window", "", frame, error);
    if (!display) {
        bench::skip(state, error == kGraphFileNotFound ? "no window driver: this build left it out"
                                                       : "no display: the window did not open");
        return;
    }
    display->show(frame);
    for (auto _ : state)
        display->show(frame);
}

}  // namespace

BENCHMARK(BM_png_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_png_encode)->Unit(benchmark::kMicrosecond);

// Each mode of the terminal driver: block symbols in true colour, 256 and 16
// colours, then the exact-pixel images, as NAME/MODE.
namespace {

bool registerForEachMode(const char* name, void (*fn)(benchmark::State&, const char*))
{
    for (const char* mode : {"truecolor", "256", "16", "sixel", "kitty", "iterm2"})
        benchmark::RegisterBenchmark((std::string(name) + "/" + mode).c_str(), fn, mode)
            ->Unit(benchmark::kMicrosecond);
    return true;
}

BENCHMARK_CAPTURE(BM_terminal_open, answered_at_once, Answering::atOnce)->Unit(benchmark::kMillisecond);
// Each open waits its whole 3 s, which does not vary: once is enough.
BENCHMARK_CAPTURE(BM_terminal_open, never_answered, Answering::never)
    ->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// Each iteration waits for the answers' delay, untimed: a few repetitions of
// one iteration, whatever --benchmark_repetitions says, keep the run short.
BENCHMARK_CAPTURE(BM_terminal_late_answers, xterm_vt340_300ms, kXtermVt340, kSixelEnd, 300)
    ->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_terminal_late_answers, xterm_vt340_1s, kXtermVt340, kSixelEnd, 1000)
    ->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_terminal_late_answers, kitty_300ms, kKitty, kKittyLastChunk, 300)
    ->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_terminal_late_answers, kitty_1s, kKitty, kKittyLastChunk, 1000)
    ->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool terminalFrameRegistered = registerForEachMode("BM_terminal_frame", BM_terminal_frame);
[[maybe_unused]] const bool terminalRedrawRegistered = registerForEachMode("BM_terminal_redraw", BM_terminal_redraw);

}  // namespace

BENCHMARK(BM_window_present)->Unit(benchmark::kMicrosecond);
