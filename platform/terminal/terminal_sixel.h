#pragma once
// The terminal driver's sixel output: a frame of palette indices as one DCS
// string, every pixel painted in its own palette colour. libchafa's sixel
// output quantises a sparse 16-colour picture to a few wrong colours, so the
// driver writes sixels itself. Needs no terminal.

#include <string>

#include "platform/terminal/terminal_output.h"

namespace platform {

// The frame as a sixel image, each pixel repeated scale × scale times, in the
// default palette (sixel colours are given in percent, so a level like 85
// comes out as 33 %). Colour 0 is painted too, so the image covers what was
// beneath it.
std::string encodeSixel(const Frame& frame, int scale = 1);

class SixelOutput final : public TerminalOutput {
public:
    explicit SixelOutput(const Layout& layout) : layout_(layout) {}
    std::string draw(const Frame& frame) override;

private:
    Layout layout_;
};

}  // namespace platform
