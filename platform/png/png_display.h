#pragma once
// The headless driver: each shown frame written to DIR/frame-N.png, and the
// PNG encoding it uses (also used by the terminal's image protocols).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

// Opens the headless display that writes into dir (created if missing).
std::unique_ptr<Display> openPngDisplay(const std::string& dir, const Frame& frame,
                                        std::int16_t& error);

// The frame as a 4-bit indexed PNG in the default palette; empty if libpng
// could not make it.
std::string encodePng(const Frame& frame);

// Writes the frame as an indexed PNG with the default palette, complete or not
// at all. Returns false, with errno's text in reason, when it could not.
bool writeFramePng(const std::string& path, const Frame& frame, std::string& reason);

}  // namespace platform
