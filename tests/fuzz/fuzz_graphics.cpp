// Drives the graphics layer with any sequence of operations and arguments,
// against the png driver writing into a scratch directory, and checks after
// each operation what the layer promises: the screen size, the error code and
// its reset, printable messages, and frames written as drawn.
//
// Input: a stream of operations, each an opcode byte and its arguments
// (16-bit values little-endian, texts as a length byte and the bytes).

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "platform/display.h"
#include "platform/png/png_display.h"
#include "platform/graphics.h"
#include "files.h"
#include "png_reader.h"

namespace fs = std::filesystem;

namespace {

// Only the headless driver: no window or terminal is ever opened.
constexpr platform::DisplayDriver kDrivers[] = {
    {"png", false, platform::openPngDisplay},
};

// getch with the png driver writes a whole frame; a few per input keep the
// fuzzer fast while still covering every path of it.
constexpr int kMaxFramesPerInput = 2;
constexpr std::size_t kMaxOperations = 200;

fs::path scratch;

// The VGADEMO_DRIVER values an input may switch between, with the code initgraph
// then gives for a valid driver and mode.
struct Choice {
    const char* value;  // nullptr: unset
    std::int16_t error;
};

Choice choices[] = {
    {nullptr, kGraphOk},  // png:<scratch>, filled in at start
    {nullptr, kGraphNotDetected},  // unset: png is no automatic driver
    {"", kGraphNotDetected},
    {"window", kGraphFileNotFound},  // not in this table
    {"png:", kGraphIoError},
    {"png:/proc/vgademo-fuzz", kGraphIoError},
};
std::string scratchChoice;

void useChoice(const Choice& c)
{
    if (c.value == nullptr)
        ::unsetenv("VGADEMO_DRIVER");
    else
        ::setenv("VGADEMO_DRIVER", c.value, 1);
}

void removeFrames()
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratch, ec))
        fs::remove_all(entry.path(), ec);
}

// The scratch folder the png driver writes into, removed when the fuzzer ends.
testing_support::ScratchDir* scratchDir = nullptr;

void removeScratch()
{
    delete scratchDir;
    scratchDir = nullptr;
}

// What the layer should be in, as far as this fuzzer can tell from outside.
struct Model {
    bool open = false;
    int height = 0;
    std::int16_t error = kGraphOk;  // what graphresult owes
    const Choice* choice = &choices[0];
    int framesShown = 0;  // since the display opened
    int framesWritten = 0;  // in this input
    // The last pixel set by putpixel on the screen, while nothing drew after it.
    std::optional<std::pair<std::pair<int, int>, int>> knownPixel;
};

int expectedHeight(std::int16_t mode)
{
    return mode == kModeVga640x200 ? 200 : mode == kModeVga640x350 ? 350 : mode == kModeVga640x480 ? 480 : 0;
}

void checkMessage(std::int16_t code)
{
    const char* message = grapherrormsg(code);
    FUZZ_CHECK(message != nullptr);
    FUZZ_CHECK(fuzzing::isOnePrintableLine(message, 80));
}

void doInitgraph(fuzzing::Input& in, Model& m)
{
    const std::uint8_t flags = in.byte();
    std::int16_t driver = in.int16();
    std::int16_t mode = in.int16();
    const std::string path = in.text(32);
    initgraph(flags & 1 ? nullptr : &driver, flags & 2 ? nullptr : &mode,
              flags & 4 ? nullptr : path.c_str());

    m.open = false;
    m.framesShown = 0;
    m.knownPixel.reset();
    if ((flags & 3) != 0 || driver != kDriverVga)
        m.error = kGraphNotDetected;
    else if (expectedHeight(mode) == 0)
        m.error = kGraphInvalidMode;
    else
        m.error = m.choice->error;
    if (m.error == kGraphOk) {
        m.open = true;
        m.height = expectedHeight(mode);
    }
}

void doGetch(Model& m)
{
    if (m.open && m.framesWritten >= kMaxFramesPerInput)
        return;
    FUZZ_CHECK(getch() == 13);  // png answers Enter; without a display stdin is empty: Enter too
    if (!m.open)
        return;
    ++m.framesShown;
    ++m.framesWritten;
    const fs::path file = scratch / ("frame-" + std::to_string(m.framesShown) + ".png");
    const auto frame = testing_support::readFramePng(file.string());
    FUZZ_CHECK(frame.has_value());
    FUZZ_CHECK(frame->width == 640 && frame->height == m.height);
    if (m.knownPixel) {
        const auto [point, colour] = *m.knownPixel;
        FUZZ_CHECK(frame->at(point.first, point.second) == colour);
    }
}

void step(fuzzing::Input& in, Model& m)
{
    switch (in.byte() % 11) {
    case 0: {
        const std::int16_t x = in.int16(), y = in.int16(), colour = in.int16();
        putpixel(x, y, colour);
        if (m.open && x >= 0 && x < 640 && y >= 0 && y < m.height)
            m.knownPixel = {{x, y}, colour & 15};
        break;
    }
    case 1: {
        const std::int16_t x1 = in.int16(), y1 = in.int16(), x2 = in.int16(), y2 = in.int16();
        line(x1, y1, x2, y2);
        m.knownPixel.reset();
        break;
    }
    case 2: {
        const std::int16_t x = in.int16(), y = in.int16();
        const std::uint8_t flags = in.byte();
        const std::string text = in.text(100);
        outtextxy(x, y, flags & 1 ? nullptr : text.c_str());
        m.knownPixel.reset();
        break;
    }
    case 3:
        clearviewport();
        m.knownPixel.reset();
        break;
    case 4:
        FUZZ_CHECK(getmaxx() == (m.open ? 639 : -1));
        FUZZ_CHECK(getmaxy() == (m.open ? m.height - 1 : -1));
        break;
    case 5:
        FUZZ_CHECK(graphresult() == m.error);
        FUZZ_CHECK(graphresult() == kGraphOk);  // read once, then reset
        m.error = kGraphOk;
        break;
    case 6:
        checkMessage(in.int16());
        break;
    case 7:
        closegraph();
        m.open = false;
        m.knownPixel.reset();
        break;
    case 8:
        doInitgraph(in, m);
        break;
    case 9:
        doGetch(m);
        break;
    case 10:
        m.choice = &choices[in.byte() % std::size(choices)];
        useChoice(*m.choice);
        break;
    }
}

}  // namespace

std::span<const platform::DisplayDriver> platform::displayDrivers()
{
    return kDrivers;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    scratchDir = new testing_support::ScratchDir("fuzz");
    if (scratchDir->path().empty())
        std::abort();
    scratch = scratchDir->path();
    std::atexit(removeScratch);
    scratchChoice = "png:" + scratchDir->string();
    choices[0].value = scratchChoice.c_str();

    // getch without a display reads standard input: make it an empty one.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0)
        std::abort();
    ::close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::Input in(data, size);
    Model m;
    closegraph();
    graphresult();
    useChoice(*m.choice);
    for (std::size_t i = 0; i < kMaxOperations && !in.empty(); ++i)
        step(in, m);
    closegraph();
    removeFrames();
    return 0;
}
