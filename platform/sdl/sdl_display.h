#pragma once
// The desktop window driver, through SDL2.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

// SDL2's run-time name: loaded when a window is asked for, named in the error
// where it is missing.
inline constexpr char kSdlLibraryFile[] = "libSDL2-2.0.so.0";

std::unique_ptr<Display> openSdlDisplay(const std::string& arg, const Frame& frame,
                                           std::int16_t& error);

// The same for the automatic choice, which moves on instead of waiting for an
// X server that does not answer, and takes no SDL backend that shows nothing
// (SDL_VIDEODRIVER=dummy or offscreen).
std::unique_ptr<Display> openSdlDisplayAutomatically(const std::string& arg, const Frame& frame,
                                                        std::int16_t& error);

}  // namespace platform
