#pragma once
// A frame brought to another size so that nothing of it is lost: every lit
// pixel stays visible in its colour however far the frame is shrunk. Every
// driver that shows a frame smaller than it is uses this one reduction, so
// all of them agree pixel for pixel. Pure: needs no display.

#include <array>

#include "platform/display.h"

namespace platform {

// Each palette colour's rank by its luminance (0 the darkest, 15 the
// brightest); ties go to the higher index.
const std::array<int, 16>& rankByLuminance();

// The frame brought to width × height. Each target pixel takes the most
// prominent colour of the source block it covers, the brightest one, so a dot
// or a one-pixel line shows in its own colour at any reduction, and colour 0
// (the background) stays only where the whole block is background. At the
// frame's own size this is a copy; larger, each pixel is repeated.
Frame reduceFrame(const Frame& frame, int width, int height);

}  // namespace platform
