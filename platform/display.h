#pragma once
// What a display driver implements, and the table the graphics layer picks one
// from. Each driver lives in a folder of its own below platform/ (with its
// CMake library) and declares its open function in its own header.
//
// Each build defines displayDrivers(), the table, in exactly one file:
//   platform/drivers.cpp            the Linux and the Windows program
//   platform/web/web_drivers.cpp    the web page (the browser driver alone)
//   tests/support/scripted_display.cpp  the layer's unit tests (a scripted
//                                   display beside the png driver)
// A new driver is one more row in the table of each build it runs in.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A text that outtextxy wrote: its top-left pixel, its colour and its characters.
struct FrameText {
    int x = 0, y = 0;
    std::uint8_t colour = 15;
    std::string text;
    friend bool operator==(const FrameText&, const FrameText&) = default;
};

// The screen as palette indices (0 ... 15), row by row from the top-left pixel.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    // The texts drawn into the pixels since the screen was last cleared, for a
    // display too coarse to show the font: it may write them as characters.
    std::vector<FrameText> texts;

    Frame() = default;
    Frame(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// One key as a display reads it.
struct Key {
    enum class Kind { character, extended, quit };
    Kind kind;
    int code;  // the character, the PC scan code, or the process exit status

    static Key character(int c) { return {Kind::character, c}; }
    static Key extended(int scanCode) { return {Kind::extended, scanCode}; }
    // The person asked to end the program (closed the window, pressed Ctrl-C).
    static Key quit(int status) { return {Kind::quit, status}; }

    friend bool operator==(const Key&, const Key&) = default;
};

// An open display. Closing it is destroying it.
class Display {
public:
    virtual ~Display() = default;
    // Shows the finished frame. The frame stays alive and unchanged until the
    // next drawing call after readKey returns, so a driver may repaint from it.
    virtual void show(const Frame& frame) = 0;
    // Waits for one key.
    virtual Key readKey() = 0;
};

// Opens a display for frames of the frame's size. On failure returns nullptr
// and sets error to a negative graphresult code.
using OpenDisplayFn = std::unique_ptr<Display> (*)(const std::string& arg, const Frame& frame,
                                                   std::int16_t& error);

struct DisplayDriver {
    const char* name;
    bool automatic;  // tried, in table order, when VGADEMO_DRIVER is unset or empty
    OpenDisplayFn open;
    // How the automatic choice opens it, where that differs from open: a driver
    // may give up sooner there, as the next one is tried after it.
    OpenDisplayFn openAutomatically = nullptr;
    // The file named when open fails with kGraphFileNotFound: the library the
    // driver loads.
    const char* file = nullptr;
};

// The built-in drivers, in the order of the automatic choice.
std::span<const DisplayDriver> displayDrivers();

struct OpenedDisplay {
    std::unique_ptr<Display> display;  // nullptr on failure
    std::int16_t error = 0;            // 0, or the graphresult code of the failure
    std::string file;                  // the driver named in the error message, if any
};

// Opens the display that a VGADEMO_DRIVER value asks for: "NAME" or "NAME:ARG" for
// one driver of the table, or unset (nullptr) or empty for the first automatic
// driver that opens.
OpenedDisplay openDisplay(const char* choice, const Frame& frame,
                          std::span<const DisplayDriver> drivers);

}  // namespace platform
