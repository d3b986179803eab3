#pragma once
// The graphics and console operations that the demo draws and reads keys with.
// Coordinates are signed 16-bit pixels from the top-left corner of the screen,
// x to the right and y downward; colours are indices into the 16-colour palette.

#include <cstdint>

#include "platform/error_codes.h"

// Driver and mode numbers for initgraph.
constexpr std::int16_t kDriverVga = 9;
constexpr std::int16_t kModeVga640x200 = 0;
constexpr std::int16_t kModeVga640x350 = 1;
constexpr std::int16_t kModeVga640x480 = 2;

// Enters graphics mode on the display chosen by the environment variable
// VGADEMO_DRIVER (see platform/drivers.cpp). The path is accepted for the caller's
// sake but loads nothing: every display driver is built in. On success the
// screen is clear, the drawing colour is 15 and graphresult gives 0; on failure
// nothing is open and graphresult gives a negative code.
void initgraph(std::int16_t* driver, std::int16_t* mode, const char* path);

// The code of the last operation that set one (0: success); resets it to 0.
std::int16_t graphresult();

// The message for an error code; valid until the next call.
const char* grapherrormsg(std::int16_t code);

// The largest x and y on the screen: 639 and 479 in the 640 x 480 mode.
std::int16_t getmaxx();
std::int16_t getmaxy();

// Fills the screen with the background colour 0.
void clearviewport();

// A straight line between the two points, both included, in the drawing colour.
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// The text in the built-in 8 x 8 font, its top-left corner at (x, y), in the drawing colour.
void outtextxy(std::int16_t x, std::int16_t y, const char* text);

// Sets one pixel; points off the screen are dropped.
void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour);

// Leaves graphics mode, closes the display and releases the frame.
void closegraph();

// Shows the finished frame and waits for a key; returns one character code,
// without echo. An extended key (arrows, function keys, ...) yields 0 and then
// its PC scan code on the next call. Without an open display it reads standard
// input instead.
//
// getch may not return: when the person ends the program while it waits, it
// closes the display (the terminal is put back as it was) and ends the process
// with std::exit and the display's status: 0 when the window is closed, 130 on
// Ctrl-C (in the terminal or the window's console), 128 + SIGHUP when the
// terminal goes away, 1 when the png driver could not write a frame. (A Linux
// window whose X connection is lost ends the process at once with status 1:
// platform/sdl/sdl_x11.cpp.)
int getch();
