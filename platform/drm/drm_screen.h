#pragma once
// The console's screen as the driver uses it, pure: which of the connector's
// modes is set, and the frame painted into the screen's 32-bit pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/display.h"

namespace platform {

struct ScreenMode {
    int width = 0, height = 0;
    bool preferred = false;
};

// The index of the mode to set: the first of the frame's own size; else the
// console's current mode (current, an index, where the console shows one);
// else the preferred mode; else the first. nullopt where there is none.
std::optional<std::size_t> chooseMode(std::span<const ScreenMode> modes, std::optional<std::size_t> current,
                                      int frameWidth, int frameHeight);

// Paints the frame into a screen of width × height pixels, 0x00RRGGBB each,
// `pitch` bytes a row: at the largest whole scale that fits, centred, black
// around it; on a screen smaller than the frame, reduced (reduceFrame) to the
// largest size of its shape that fits.
void paintScreen(const Frame& frame, std::span<std::byte> pixels, int width, int height, int pitch);

}  // namespace platform
