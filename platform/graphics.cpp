// The graphics layer: one frame of palette indices, the drawing state, and the
// display it is shown on. Drawing only touches the frame; the display sees it
// when a key is read.

#include "platform/graphics.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/environment.h"
#include "platform/font8x8.h"

namespace {

struct GraphicsState {
    platform::Frame frame;                      // empty while graphics mode is closed
    std::unique_ptr<platform::Display> display;  // open from initgraph to closegraph
    std::uint8_t colour = 15;
    std::int16_t error = kGraphOk;
    std::string errorFile;  // the driver an error message names
    int pendingScanCode = -1;  // second half of an extended key, not yet read
};

GraphicsState state;

// Every drawing call ends here: off-screen points, and all points while no
// frame exists, are dropped.
inline void plot(int x, int y, std::uint8_t colour)
{
    platform::Frame& f = state.frame;
    if (static_cast<unsigned>(x) < static_cast<unsigned>(f.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(f.height))
        f.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) +
                 static_cast<std::size_t>(x)] = colour;
}

// A text written where another began takes its place, so texts redrawn in
// one place do not pile up.
void rememberText(int x, int y, const char* text)
{
    std::vector<platform::FrameText>& texts = state.frame.texts;
    std::erase_if(texts, [&](const platform::FrameText& t) { return t.x == x && t.y == y; });
    texts.push_back({x, y, state.colour, text});
}

int frameHeightForMode(std::int16_t mode)
{
    switch (mode) {
    case kModeVga640x200: return 200;
    case kModeVga640x350: return 350;
    case kModeVga640x480: return 480;
    default: return 0;
    }
}

// Without a display, keys come from standard input; its end counts as Enter,
// so a program never waits on a closed input.
int readConsoleKey()
{
    unsigned char c = 0;
    ssize_t n;
    do {
        n = ::read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : 13;
}

}  // namespace

void initgraph(std::int16_t* driver, std::int16_t* mode, const char* /*path*/)
{
    closegraph();
    state.errorFile.clear();
    if (driver == nullptr || mode == nullptr || *driver != kDriverVga) {
        state.error = kGraphNotDetected;
        return;
    }
    const int height = frameHeightForMode(*mode);
    if (height == 0) {
        state.error = kGraphInvalidMode;
        return;
    }

    platform::Frame frame(640, height);
    const std::optional<std::string> choice = platform::environmentValue("VGADEMO_DRIVER");
    platform::OpenedDisplay opened =
        platform::openDisplay(choice ? choice->c_str() : nullptr, frame, platform::displayDrivers());
    if (!opened.display) {
        state.error = opened.error;
        state.errorFile = std::move(opened.file);
        return;
    }
    state.frame = std::move(frame);
    state.display = std::move(opened.display);
    state.colour = 15;
    state.error = kGraphOk;
}

std::int16_t graphresult()
{
    const std::int16_t code = state.error;
    state.error = kGraphOk;
    return code;
}

const char* grapherrormsg(std::int16_t code)
{
    static std::string message;
    const std::string file = "(" + state.errorFile + ")";
    switch (code) {
    case kGraphOk: message = "No error"; break;
    case kGraphNotInstalled: message = "Graphics not installed"; break;
    case kGraphNotDetected: message = "Graphics hardware not detected"; break;
    case kGraphFileNotFound: message = "Device driver file not found " + file; break;
    case kGraphInvalidDriver: message = "Invalid device driver file " + file; break;
    case kGraphNoMemoryForDriver: message = "Not enough memory to load driver"; break;
    case kGraphNoMemoryForScanFill: message = "Out of memory in scan fill"; break;
    case kGraphNoMemoryForFloodFill: message = "Out of memory in flood fill"; break;
    case kGraphFontNotFound: message = "Font file not found " + file; break;
    case kGraphNoMemoryForFont: message = "Not enough memory to load font"; break;
    case kGraphInvalidMode: message = "Invalid graphics mode for selected driver"; break;
    case kGraphError: message = "Graphics error"; break;
    case kGraphIoError: message = "Graphics I/O error"; break;
    case kGraphInvalidFont: message = "Invalid font file " + file; break;
    case kGraphInvalidFontNumber: message = "Invalid font number"; break;
    case kGraphInvalidPrinterInit: message = "Invalid Printer Initialize"; break;
    case kGraphPrinterNotLinked: message = "Printer Module Not Linked"; break;
    case kGraphInvalidVersion: message = "Invalid File Version Number"; break;
    default:
        message = "Graphics error (" + std::to_string(static_cast<std::uint16_t>(code)) + ")";
        break;
    }
    return message.c_str();
}

std::int16_t getmaxx()
{
    return static_cast<std::int16_t>(state.frame.width - 1);
}

std::int16_t getmaxy()
{
    return static_cast<std::int16_t>(state.frame.height - 1);
}

void clearviewport()
{
    std::fill(state.frame.pixels.begin(), state.frame.pixels.end(), std::uint8_t{0});
    state.frame.texts.clear();
}

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    if (state.frame.pixels.empty())
        return;
    // Bresenham over the whole line, off-screen parts included, so a clipped
    // line sets exactly the pixels the unclipped one would. At most 65,536 steps.
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        plot(x, y, state.colour);
        if (x == x2 && y == y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void outtextxy(std::int16_t x, std::int16_t y, const char* text)
{
    if (text == nullptr || state.frame.pixels.empty())
        return;
    rememberText(x, y, text);
    for (int left = x; *text != '\0' && left < state.frame.width; ++text, left += 8) {
        const platform::Glyph* glyph = platform::glyphFor(static_cast<unsigned char>(*text));
        if (glyph == nullptr)
            continue;  // unprintable: an empty cell
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if ((*glyph)[static_cast<std::size_t>(row)] & (0x80u >> col))
                    plot(left + col, y + row, state.colour);
    }
}

void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour)
{
    plot(x, y, static_cast<std::uint8_t>(colour & 15));
}

void closegraph()
{
    state.display.reset();
    state.frame = platform::Frame{};
    state.pendingScanCode = -1;
}

int getch()
{
    if (state.pendingScanCode >= 0) {
        const int code = state.pendingScanCode;
        state.pendingScanCode = -1;
        return code;
    }
    if (!state.display)
        return readConsoleKey();

    state.display->show(state.frame);
    const platform::Key key = state.display->readKey();
    switch (key.kind) {
    case platform::Key::Kind::character:
        return key.code;
    case platform::Key::Kind::extended:
        state.pendingScanCode = key.code;
        return 0;
    case platform::Key::Kind::quit:
        break;
    }
    // The person ended the program: close the display before leaving.
    closegraph();
    std::fflush(stdout);
    std::exit(key.code);
}
