#pragma once
// The frame as a PNG in base64, as the kitty and iTerm2 images carry it.
// libchafa 1.12 sends those images as raw pixels or TIFF, 500 times larger,
// and its kitty chunks lose the last byte's low bits (an alpha of 243 every
// 128 pixels), so the driver makes them itself. Needs no terminal.

#include <string>

#include "platform/display.h"

namespace platform {

// The frame as an indexed PNG in the default palette, each pixel repeated
// scale × scale times; empty if it could not be made.
std::string encodeFramePng(const Frame& frame, int scale);

// Bytes in base64, with padding.
std::string base64(const std::string& bytes);

}  // namespace platform
