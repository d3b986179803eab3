/*
 * Reports kGraphNotDetected and opens no display, whatever argument and frame it is given.
 */
#include "platform/display.h"
#include "platform/graphics.h"

namespace platform {

std::unique_ptr<Display> openTerminalDisplay(const std::string& /*arg*/, const Frame& /*frame*/, std::int16_t& error)
{
    error = kGraphNotDetected;
    return nullptr;
}

}  // namespace platform
