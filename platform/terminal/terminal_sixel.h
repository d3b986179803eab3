#pragma once
// Sixel graphics for the terminal driver: a frame of palette indices as one
// DCS string, every pixel painted in its own palette colour. libchafa's sixel
// output quantises a sparse 16-colour picture to a few wrong colours, so the
// driver writes sixels itself. Needs no terminal.

#include <string>

#include "platform/display.h"

namespace platform {

// The frame as a sixel image of its own size, in the default palette (sixel
// colours are given in percent, so a level like 85 comes out as 33 %). Colour
// 0 is painted too, so the image covers what was beneath it.
std::string encodeSixel(const Frame& frame);

}  // namespace platform
