#pragma once
// The browser driver: the frame on the page's canvas, keys from the page's
// keyboard and pointer events. Built only into the web page.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> openWebDisplay(const std::string& arg, const Frame& frame,
                                        std::int16_t& error);

}  // namespace platform
