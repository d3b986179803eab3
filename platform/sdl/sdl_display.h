#pragma once
// The desktop window driver, through SDL2.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> openWindowDisplay(const std::string& arg, const Frame& frame,
                                           std::int16_t& error);

}  // namespace platform
