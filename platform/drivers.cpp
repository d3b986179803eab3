// The table of built-in display drivers, in the order of the automatic choice.
// The window, console graphics and terminal drivers are in it where the build
// found their libraries (see the root CMakeLists.txt); the png driver always is. The
// Windows program (cmake/windows.cmake) has its own window driver
// and no terminal driver.

#include "platform/display.h"
#include "platform/png/png_display.h"
#ifdef VGADEMO_GDI_DRIVER
#include "platform/gdi/gdi_display.h"
#endif
#ifdef VGADEMO_SDL_DRIVER
#include "platform/sdl/sdl_display.h"
#endif
#ifdef VGADEMO_DRM_DRIVER
#include "platform/drm/drm_display.h"
#endif
#ifdef VGADEMO_TERMINAL_DRIVER
#include "platform/terminal/terminal_display.h"
#endif

namespace platform {

namespace {

constexpr DisplayDriver kDrivers[] = {
#ifdef VGADEMO_GDI_DRIVER
    {"window", true, openGdiDisplay},
#endif
#ifdef VGADEMO_SDL_DRIVER
    {"window", true, openSdlDisplay, openSdlDisplayAutomatically, kSdlLibraryFile},
#endif
#ifdef VGADEMO_DRM_DRIVER
    {"drm", true, openDrmDisplay, openDrmDisplayAutomatically, kDrmLibraryFile},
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
