#pragma once
// Where the terminal driver puts the picture: the terminal's size in, the
// picture's place in cells and its scale out. Pure functions, no terminal.

#include "platform/terminal/terminal_canvas.h"
#include "platform/terminal/terminal_query.h"

namespace platform {

// The terminal in cells, and in pixels where known.
struct TerminalSize {
    int columns = 80, rows = 24;
    int pixelWidth = 0, pixelHeight = 0;  // 0: the terminal does not tell
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The size the kernel has; where it has no pixels, the cell size the terminal
// told (0 × 0 for none) for every cell, no side larger than 256.
TerminalSize withCellSize(TerminalSize kernel, int cellWidth, int cellHeight);

// The largest image the terminal takes, 0 × 0 for no limit.
struct ImageLimit {
    int width = 0, height = 0;
    friend bool operator==(const ImageLimit&, const ImageLimit&) = default;
};

// Block symbols split a cell in 2 × 2; libchafa sees each cell as 8 × 8.
constexpr int kSubCells = 2;
constexpr int kChafaCell = 8;

struct Layout {
    PixelMode pixels = PixelMode::symbols;  // block symbols where the cell size is unknown
    CellBox box;            // the picture, in cells
    int left = 0, top = 0;  // its top-left cell, from 0
    int reducedWidth = 0, reducedHeight = 0;  // the frame brought to this size,
    int scale = 1;                            // then each pixel repeated this often
    friend bool operator==(const Layout&, const Layout&) = default;
};

// The picture of a frame in a terminal, centred. Images: whole pixels, as
// large as fits a whole number of times in the terminal (less its last row,
// so the picture never scrolls the screen) and the image limit, reduced only
// where those are smaller than the frame. Block symbols: the frame's 4 : 3
// shape in cells of the terminal's shape (1 : 2 where unknown), filling the
// terminal up to the size that shows each frame pixel in a sub-cell of its
// own (320 × 240 cells of square cells for a 640 × 480 frame, 640 × 240 of
// cells twice as high as wide), never above 640 × 480 cells. Any size is taken, however hostile: the
// cells no larger than 256 pixels a side, the scale at most 8, so the
// picture never exceeds 5120 × 3840 pixels.
Layout layoutFor(PixelMode pixels, const TerminalSize& size, ImageLimit limit, int frameWidth,
                 int frameHeight);

}  // namespace platform
