// The graphics layer of the hosted builds: one frame of palette indices in
// memory, the drawing state, and the display it is shown on. Drawing only
// touches the frame (through platform/drawing.h); the display sees it when a
// key is read.

#include "platform/graphics.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/environment.h"
#include "platform/error_messages.h"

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

// The frame as the surface the shared drawing plots on; empty while graphics
// mode is closed, so everything drawn then is dropped.
struct FrameSurface {
    platform::Frame& frame;
    int width() const { return frame.width; }
    int height() const { return frame.height; }
    void set(int x, int y, std::uint8_t colour)
    {
        frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                     static_cast<std::size_t>(x)] = colour;
    }
    void fill(std::uint8_t colour) { std::fill(frame.pixels.begin(), frame.pixels.end(), colour); }
};

FrameSurface surface()
{
    return {state.frame};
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
    return takeResult(state.error);
}

const char* grapherrormsg(std::int16_t code)
{
    static std::string message;
    const platform::ErrorText text = platform::errorText(code);
    if (text.words == nullptr)
        message = "Graphics error (" + std::to_string(static_cast<std::uint16_t>(code)) + ")";
    else if (text.namesFile)
        message = text.words + ("(" + state.errorFile + ")");
    else
        message = text.words;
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
    FrameSurface frame = surface();
    platform::clearSurface(frame);
    state.frame.texts.clear();
}

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    FrameSurface frame = surface();
    platform::drawLine(frame, x1, y1, x2, y2, state.colour);
}

void outtextxy(std::int16_t x, std::int16_t y, const char* text)
{
    if (text == nullptr || state.frame.pixels.empty())
        return;
    rememberText(x, y, text);
    FrameSurface frame = surface();
    platform::drawText(frame, x, y, text, state.colour);
}

void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour)
{
    FrameSurface frame = surface();
    platform::plot(frame, x, y, static_cast<std::uint8_t>(colour & 15));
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
