#pragma once
// The headless driver: each shown frame written to DIR/frame-N.png, and the
// PNG encoding it uses (also used by the terminal's image protocols).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/png/png_file.h"

namespace platform {

// Opens the headless display that writes into dir (created if missing).
std::unique_ptr<Display> openPngDisplay(const std::string& dir, const Frame& frame,
                                        std::int16_t& error);

}  // namespace platform
