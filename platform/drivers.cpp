// The table of built-in display drivers, in the order of the automatic choice.
// The window and terminal drivers are in it where the build found their
// libraries (see the root CMakeLists.txt); the png driver always is.

#include "platform/display.h"

namespace platform {

namespace {

constexpr DisplayDriver kDrivers[] = {
#ifdef VGADEMO_WINDOW_DRIVER
    {"window", true, openWindowDisplay},
#endif
#ifdef VGADEMO_TERMINAL_DRIVER
    {"terminal", true, openTerminalDisplay},
#endif
    {"png", false, openPngDisplay},
};

}  // namespace

std::span<const DisplayDriver> displayDrivers()
{
    return kDrivers;
}

}  // namespace platform
