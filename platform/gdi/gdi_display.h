#pragma once
// The desktop window on Windows, through Win32 and GDI.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> openGdiDisplay(const std::string& arg, const Frame& frame,
                                        std::int16_t& error);

}  // namespace platform
