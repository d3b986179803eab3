#pragma once
// Images for the terminal driver's kitty and iTerm2 protocols: the frame as a
// PNG, sent in base64. libchafa 1.12 sends these as raw pixels or TIFF, 500
// times larger, and its kitty chunks lose the last byte's low bits (an alpha
// of 243 every 128 pixels), so the driver writes these itself. Needs no
// terminal.

#include <string>

#include "platform/display.h"

namespace platform {

// The frame as an indexed PNG in the default palette, each pixel repeated
// scale × scale times; empty if it could not be made.
std::string encodeFramePng(const Frame& frame, int scale);

// A PNG shown at the cursor at its own size in pixels through the kitty
// graphics protocol, in chunks of at most 4096 base64 characters; the
// terminal is asked not to reply.
std::string kittyImage(const std::string& png);

// A PNG shown at the cursor through iTerm2's inline images, at width × height
// pixels.
std::string iterm2Image(const std::string& png, int width, int height);

}  // namespace platform
