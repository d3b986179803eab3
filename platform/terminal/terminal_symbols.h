#pragma once
// The terminal driver's block-symbol output: the frame drawn by libchafa as
// block symbols of 2 × 2 pixels a cell, at most two colours a cell, with the
// frame's texts written as characters over them where the cells are too
// coarse for the font. Only the rows of cells that changed are written again.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/terminal_output.h"

typedef struct ChafaCanvas ChafaCanvas;

namespace platform {

class SymbolOutput final : public TerminalOutput {
public:
    SymbolOutput(const Layout& layout, ColourMode colours, const ChafaLibrary& chafa,
                 ChafaTermInfo* info);
    ~SymbolOutput() override;
    SymbolOutput(const SymbolOutput&) = delete;
    SymbolOutput& operator=(const SymbolOutput&) = delete;

    std::string draw(const Frame& frame) override;

private:
    std::string print(const Frame& frame);

    Layout layout_;
    ColourMode colours_;
    const ChafaLibrary& chafa_;
    ChafaTermInfo* info_;
    ChafaCanvas* canvas_ = nullptr;
    std::vector<std::string> rows_;  // the rows of cells on the screen
};

// The SGR sequence for a palette colour on black, in block symbols' colours.
std::string textColour(std::uint8_t index, ColourMode colours);

}  // namespace platform
