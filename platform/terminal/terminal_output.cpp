/*
 * Turns a layout into the object that draws it, and holds the two helpers for fitting a frame to
 * the layout and for placing the cursor.
 */
#include "platform/terminal/terminal_output.h"

#include "platform/frame_reduction.h"
#include "platform/terminal/terminal_iterm2.h"
#include "platform/terminal/terminal_kitty.h"
#include "platform/terminal/terminal_sixel.h"
#include "platform/terminal/terminal_symbols.h"

namespace platform {

std::unique_ptr<TerminalOutput> makeTerminalOutput(const Layout& layout, ColourMode colours,
                                                   BlockSymbols symbols)
{
    switch (layout.pixels) {
    case PixelMode::sixel: return std::make_unique<SixelOutput>(layout);
    case PixelMode::kitty: return std::make_unique<KittyOutput>(layout);
    case PixelMode::iterm2: return std::make_unique<Iterm2Output>(layout);
    case PixelMode::symbols: break;
    }
    // Symbols, and a value outside the enum, end up here; colours and symbols matter to this
    // output alone.
    return std::make_unique<SymbolOutput>(layout, colours, symbols);
}

Frame frameForLayout(const Frame& frame, const Layout& layout)
{
    if (layout.reducedWidth == frame.width && layout.reducedHeight == frame.height)
        return frame;
    return reduceFrame(frame, layout.reducedWidth, layout.reducedHeight);
}

std::string cursorTo(int column, int row)
{
    // The sequence counts from 1 with the row first: column 4, row 2 gives ESC[3;5H.
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace platform
