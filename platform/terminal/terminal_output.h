#pragma once
// How the terminal driver draws a frame: one output for each way of showing
// it (block symbols, sixels, kitty images, iTerm2 images), behind one small
// interface. An output is made for one layout, and made anew, in
// makeTerminalOutput, whenever the layout or the colours change.

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/terminal/terminal_blocks.h"
#include "platform/terminal/terminal_layout.h"
#include "platform/terminal/terminal_mode.h"

namespace platform {

class TerminalOutput {
public:
    virtual ~TerminalOutput() = default;
    // What to write to show frame where the layout puts it. The first call
    // draws on a cleared screen; later ones may leave out what is there
    // already.
    virtual std::string draw(const Frame& frame) = 0;
};

// The output for the layout's way of showing the frame; block symbols are
// coloured as colours says, with the symbols of the terminal's font.
std::unique_ptr<TerminalOutput> makeTerminalOutput(const Layout& layout, ColourMode colours,
                                                   BlockSymbols symbols = kEveryBlockSymbol);

// The frame brought to the size the layout reduces it to.
Frame frameForLayout(const Frame& frame, const Layout& layout);

// The sequence that moves the cursor to a cell, counted from 0.
std::string cursorTo(int column, int row);

}  // namespace platform
