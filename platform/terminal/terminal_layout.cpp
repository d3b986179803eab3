#include "platform/terminal/terminal_layout.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// The kernel's sizes and the terminal's answers are outside input: each is
// bounded before it is used, and the picture too, so that nothing made from
// them can grow without limit.
constexpr int kMaxCells = 65535;       // columns or rows: the kernel's own limit
constexpr int kMaxCellPixels = 256;    // a cell's side: larger than any real font's
constexpr int kMaxScale = 8;           // each frame pixel at most 8 × 8 image pixels
constexpr int kMaxSymbolColumns = 640; // block symbols: at most 2 × 2 sub-cells
constexpr int kMaxSymbolRows = 480;    // a frame pixel

int bounded(long long value, int low, int high)
{
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

// Columns and rows come out as at least 1, as the layouts divide by them. Pixel sizes may stay 0,
// which means unknown. The largest side, 65535 × 256 = 16776960, still fits an int.
TerminalSize boundedSize(const TerminalSize& size)
{
    TerminalSize s;
    s.columns = bounded(size.columns, 1, kMaxCells);
    s.rows = bounded(size.rows, 1, kMaxCells);
    s.pixelWidth = bounded(size.pixelWidth, 0, static_cast<long long>(s.columns) * kMaxCellPixels);
    s.pixelHeight = bounded(size.pixelHeight, 0, static_cast<long long>(s.rows) * kMaxCellPixels);
    return s;
}

// The smallest block-symbol picture that shows each frame pixel in a sub-cell
// of its own both ways: no larger one shows more, so the cells beyond it cost
// nothing. Within 640 × 480 cells whatever the cells' shape.
CellBox fullResolution(int cellWidth, int cellHeight, int frameWidth, int frameHeight)
{
    const int columns = (frameWidth + kSubCells - 1) / kSubCells;
    const int rows = (frameHeight + kSubCells - 1) / kSubCells;
    const CellBox byRows = fitCells(kMaxSymbolColumns, rows, cellWidth, cellHeight, frameWidth, frameHeight);
    const CellBox byColumns = fitCells(columns, kMaxSymbolRows, cellWidth, cellHeight, frameWidth, frameHeight);
    return byRows.columns >= byColumns.columns ? byRows : byColumns;
}

Layout symbolLayout(const TerminalSize& size, int frameWidth, int frameHeight)
{
    const bool known = size.pixelWidth > 0 && size.pixelHeight > 0;
    const int cellWidth = known ? size.pixelWidth / size.columns : 1;
    const int cellHeight = known ? size.pixelHeight / size.rows : 2;
    Layout l;
    const CellBox full = fullResolution(std::max(cellWidth, 1), std::max(cellHeight, 1), frameWidth, frameHeight);
    l.box = fitCells(std::min(size.columns, full.columns), std::min(size.rows, full.rows),
                     std::max(cellWidth, 1), std::max(cellHeight, 1), frameWidth, frameHeight);
    l.reducedWidth = l.box.columns * kSubCells;
    l.reducedHeight = l.box.rows * kSubCells;
    l.scale = kChafaCell / kSubCells;
    return l;
}

// Needs a known cell size and a frame with positive sides, which are divisors here.
Layout pixelLayout(PixelMode pixels, const TerminalSize& size, ImageLimit limit, int frameWidth,
                   int frameHeight)
{
    Layout l;
    l.pixels = pixels;
    const int cellWidth = std::max(size.pixelWidth / size.columns, 1);
    const int cellHeight = std::max(size.pixelHeight / size.rows, 1);
    long long width = static_cast<long long>(size.columns) * cellWidth;
    long long height = static_cast<long long>(std::max(size.rows - 1, 1)) * cellHeight;
    if (limit.width > 0 && limit.height > 0) {
        width = std::min<long long>(width, limit.width);
        height = std::min<long long>(height, limit.height);
    }
    // 80 × 24 cells of 10 × 20 pixels leave 800 × 460 without the last row, so a 320 × 200 frame
    // gets scale 2. A frame that does not fit gives 0, raised to 1, and is reduced below.
    l.scale = bounded(std::min(width / frameWidth, height / frameHeight), 1, kMaxScale);
    l.reducedWidth = frameWidth;
    l.reducedHeight = frameHeight;
    if (width < frameWidth || height < frameHeight) {
        // Keeps the frame's shape: 240 × 138 pixels for a 320 × 200 frame give min(240, 220) = 220
        // wide and 137 high.
        l.reducedWidth = bounded(std::min(width, height * frameWidth / frameHeight), 1, frameWidth);
        l.reducedHeight = bounded(static_cast<long long>(l.reducedWidth) * frameHeight / frameWidth, 1,
                                  frameHeight);
    }
    // Rounds up, so a partly covered cell belongs to the box: 645 pixels in cells of 10 take 65.
    const auto cells = [](long long pixels, int cell) {
        return static_cast<int>((pixels + cell - 1) / cell);
    };
    l.box = {cells(static_cast<long long>(l.reducedWidth) * l.scale, cellWidth),
             cells(static_cast<long long>(l.reducedHeight) * l.scale, cellHeight)};
    return l;
}

}  // namespace

TerminalSize withCellSize(TerminalSize size, int cellWidth, int cellHeight)
{
    // One missing side is enough to replace both, so the two always come from the same source.
    if (size.pixelWidth == 0 || size.pixelHeight == 0) {
        size.pixelWidth = bounded(static_cast<long long>(size.columns) * std::clamp(cellWidth, 0, kMaxCellPixels),
                                  0, static_cast<long long>(kMaxCells) * kMaxCellPixels);
        size.pixelHeight = bounded(static_cast<long long>(size.rows) * std::clamp(cellHeight, 0, kMaxCellPixels),
                                   0, static_cast<long long>(kMaxCells) * kMaxCellPixels);
    }
    return size;
}

Layout layoutFor(PixelMode pixels, const TerminalSize& untrusted, ImageLimit limit, int frameWidth,
                 int frameHeight)
{
    const TerminalSize size = boundedSize(untrusted);
    // Less than one pixel a cell counts as unknown. The layout's pixels then stay at symbols,
    // whatever mode was asked for.
    const bool cellSizeKnown = size.pixelWidth >= size.columns && size.pixelHeight >= size.rows;
    Layout l = pixels != PixelMode::symbols && cellSizeKnown
                   ? pixelLayout(pixels, size, limit, frameWidth, frameHeight)
                   : symbolLayout(size, frameWidth, frameHeight);
    l.left = std::max((size.columns - l.box.columns) / 2, 0);
    l.top = std::max((size.rows - l.box.rows) / 2, 0);
    return l;
}

}  // namespace platform
