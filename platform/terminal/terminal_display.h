#pragma once
// The text terminal driver on standard input and output, through libchafa.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> openTerminalDisplay(const std::string& arg, const Frame& frame,
                                             std::int16_t& error);

}  // namespace platform
