// The table of built-in display drivers, in the order of the automatic choice.

#include "platform/display.h"

namespace platform {

namespace {

constexpr DisplayDriver kDrivers[] = {
    {"window", true, openWindowDisplay},
    {"terminal", true, openTerminalDisplay},
    {"png", false, openPngDisplay},
};

}  // namespace

std::span<const DisplayDriver> displayDrivers()
{
    return kDrivers;
}

}  // namespace platform
