#include "platform/terminal/terminal_layout.h"

#include <algorithm>

namespace platform {

namespace {

Layout symbolLayout(const TerminalSize& size, int frameWidth, int frameHeight)
{
    const bool known = size.pixelWidth > 0 && size.pixelHeight > 0;
    const int cellWidth = known ? size.pixelWidth / size.columns : 1;
    const int cellHeight = known ? size.pixelHeight / size.rows : 2;
    Layout l;
    l.box = fitCells(size.columns, size.rows, std::max(cellWidth, 1), std::max(cellHeight, 1),
                     frameWidth, frameHeight);
    l.reducedWidth = l.box.columns * kSubCells;
    l.reducedHeight = l.box.rows * kSubCells;
    l.scale = kChafaCell / kSubCells;
    return l;
}

Layout pixelLayout(PixelMode pixels, const TerminalSize& size, ImageLimit limit, int frameWidth,
                   int frameHeight)
{
    Layout l;
    l.pixels = pixels;
    const int cellWidth = std::max(size.pixelWidth / size.columns, 1);
    const int cellHeight = std::max(size.pixelHeight / size.rows, 1);
    int width = size.columns * cellWidth;
    int height = std::max(size.rows - 1, 1) * cellHeight;
    if (limit.width > 0 && limit.height > 0) {
        width = std::min(width, limit.width);
        height = std::min(height, limit.height);
    }
    l.scale = std::max(std::min(width / frameWidth, height / frameHeight), 1);
    l.reducedWidth = frameWidth;
    l.reducedHeight = frameHeight;
    if (width < frameWidth || height < frameHeight) {
        l.reducedWidth = std::min(width, height * frameWidth / frameHeight);
        l.reducedHeight = l.reducedWidth * frameHeight / frameWidth;
    }
    const auto cells = [](int pixels, int cell) { return (pixels + cell - 1) / cell; };
    l.box = {cells(l.reducedWidth * l.scale, cellWidth),
             cells(l.reducedHeight * l.scale, cellHeight)};
    return l;
}

}  // namespace

TerminalSize withCellSize(TerminalSize size, int cellWidth, int cellHeight)
{
    if (size.pixelWidth == 0 || size.pixelHeight == 0) {
        size.pixelWidth = size.columns * cellWidth;
        size.pixelHeight = size.rows * cellHeight;
    }
    return size;
}

Layout layoutFor(PixelMode pixels, const TerminalSize& size, ImageLimit limit, int frameWidth,
                 int frameHeight)
{
    const bool cellSizeKnown = size.pixelWidth >= size.columns && size.pixelHeight >= size.rows;
    Layout l = pixels != PixelMode::symbols && cellSizeKnown
                   ? pixelLayout(pixels, size, limit, frameWidth, frameHeight)
                   : symbolLayout(size, frameWidth, frameHeight);
    l.left = std::max((size.columns - l.box.columns) / 2, 0);
    l.top = std::max((size.rows - l.box.rows) / 2, 0);
    return l;
}

}  // namespace platform
