#pragma once
// The terminal driver's block-symbol output: the frame in cells of 2 × 2
// pixels, each cell the block symbol of its two most prominent colours, one as
// foreground and one as background, drawn with those symbols alone that the
// terminal's font has. The frame's texts are written as characters where the
// cells are too coarse for its font. Only the colours that change are sent,
// and only the rows of cells that changed are written again.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/terminal_blocks.h"
#include "platform/terminal/terminal_output.h"

namespace platform {

class SymbolOutput final : public TerminalOutput {
public:
    SymbolOutput(const Layout& layout, ColourMode colours, BlockSymbols symbols = kEveryBlockSymbol);

    std::string draw(const Frame& frame) override;

    // How a cell is drawn: a symbol, and whether its first colour is the
    // background rather than the foreground.
    struct Choice {
        std::uint8_t symbol = 15;
        bool swapped = false;
    };

private:
    struct Colours {
        int foreground = -1, background = -1;  // as sent; -1: the terminal's own
    };

    void setParameters(int colour);
    void chooseWays(int kind, int quadrants, BlockSymbols symbols);
    std::vector<std::uint32_t> cellsOf(const Frame& frame) const;
    void encodeRow(std::string& out, const std::uint32_t* cells, Colours& now) const;
    void encodeCell(std::string& out, std::uint32_t cell, Colours& now) const;
    void setColours(std::string& out, Colours& now, int foreground, int background) const;

    Layout layout_;
    ColourMode colours_;
    // The best ways to draw each kind of cell (one or two), by how exactly the
    // background shows its colours, then by the first colour's quadrants.
    std::array<std::array<std::array<Choice, 2>, 16>, 6> choices_{};
    std::array<std::array<std::uint8_t, 16>, 6> choiceCount_{};
    std::array<std::string, 16> foregrounds_, backgrounds_;  // SGR parameters a colour
    std::array<int, 16> sentBackground_{};  // the colour a background shows
    std::vector<std::uint32_t> cells_;      // as drawn last
};

}  // namespace platform
