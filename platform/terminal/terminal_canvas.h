#pragma once
// How the terminal driver fits a frame to a terminal: the size of the picture
// in cells, and the frame brought to the resolution the picture has. Needs no
// terminal.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

// A size in whole character cells.
struct CellBox {
    int columns = 0;
    int rows = 0;
    friend bool operator==(const CellBox&, const CellBox&) = default;
};

// The largest box within columns × rows whose picture keeps the frame's aspect
// ratio, for cells cellWidth × cellHeight in size (in pixels, or any unit).
CellBox fitCells(int columns, int rows, int cellWidth, int cellHeight, int frameWidth,
                 int frameHeight);

// Leaves at most two colours in each cellWidth × cellHeight block, as a
// character cell shows a foreground and a background only: the two most
// prominent stay, and pixels of any other colour take the lesser of them.
void keepTwoColoursPerCell(Frame& frame, int cellWidth, int cellHeight);

// The frame as 8-bit RGBA of width × height in the default palette, each pixel
// repeated scale × scale times from the top-left corner, black where the frame
// does not reach.
std::vector<std::uint8_t> frameToRgba(const Frame& frame, int scale, int width, int height);

// Whether block symbols of box cells, 2 × 2 pixels each, show the frame too
// coarsely for its 8 × 8 font: a cell covers more than 2 × 2 of its pixels.
bool textTooSmallForCells(const Frame& frame, CellBox box);

// A text of the frame as characters on a picture of cells.
struct CellText {
    int column = 0, row = 0;  // of its first character, from the picture's top-left cell
    std::uint8_t colour = 15;
    std::string text;         // one character a cell
    friend bool operator==(const CellText&, const CellText&) = default;
};

// The frame's texts placed on a picture of box cells: each in the cell where
// its first character starts, on the row of its middle, one character a cell;
// what goes beyond the picture dropped, bytes other than printable ASCII as
// spaces.
std::vector<CellText> textsInCells(const Frame& frame, CellBox box);

// Blanks, in picture (the frame reduced to box cells of 2 × 2 pixels), every
// cell that a text's glyphs (8 × 8 pixels a character from its x, y in the
// frame) reach into, so that where the texts are written as characters
// nothing of their pixels shows beside or below them.
void clearTextCells(Frame& picture, const Frame& frame, CellBox box);

}  // namespace platform
