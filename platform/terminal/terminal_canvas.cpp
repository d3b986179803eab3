/*
 * Does the arithmetic between a pixel frame and a grid of terminal character cells, keeping no
 * state between calls. The box from fitCells is the grid that the text functions measure against,
 * at two picture pixels per cell each way. Colour limiting works in place on a frame, while the
 * RGBA conversion builds a new buffer. Text is handled in two halves: its cells are blanked in the
 * reduced picture, and its characters are placed separately from the frame's text list. Both
 * halves need the same frame and box, or the characters land beside the blanked cells.
 */
#include "platform/terminal/terminal_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/frame_reduction.h"
#include "platform/palette.h"

namespace platform {

CellBox fitCells(int columns, int rows, int cellWidth, int cellHeight, int frameWidth,
                 int frameHeight)
{
    // Full height first; if that is too wide, full width.
    const double perRow = static_cast<double>(cellHeight) * frameWidth / frameHeight / cellWidth;
    CellBox box{static_cast<int>(std::lround(rows * perRow)), rows};
    if (box.columns > columns)
        box = {columns, static_cast<int>(std::lround(columns / perRow))};
    // Rounding can reach 0, as for one column at 2.67 per row, so each side keeps at least one
    // cell.
    box.columns = std::clamp(box.columns, 1, std::max(columns, 1));
    box.rows = std::clamp(box.rows, 1, std::max(rows, 1));
    return box;
}

void keepTwoColoursPerCell(Frame& frame, int cellWidth, int cellHeight)
{
    const std::array<int, 16>& rank = rankByLuminance();
    for (int top = 0; top < frame.height; top += cellHeight)
        for (int left = 0; left < frame.width; left += cellWidth) {
            // Cells at the right and bottom edges are cut off where the frame is no multiple of
            // the cell size.
            const int right = std::min(left + cellWidth, frame.width);
            const int bottom = std::min(top + cellHeight, frame.height);
            const auto each = [&](auto&& f) {
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        f(frame.pixels[static_cast<std::size_t>(y) * frame.width + x]);
            };
            int first = -1, second = -1;  // the most prominent colours, first above second
            each([&](std::uint8_t c) {
                if (c == first || c == second)
                    return;
                // A new brightest colour pushes the old one down to second, so one pass finds
                // both.
                if (first < 0 || rank[c] > rank[static_cast<std::size_t>(first)]) {
                    second = first;
                    first = c;
                } else if (second < 0 || rank[c] > rank[static_cast<std::size_t>(second)]) {
                    second = c;
                }
            });
            // A cell of one colour leaves second at -1, but then no pixel gets here to be given
            // it.
            each([&](std::uint8_t& c) {
                if (c != first && c != second)
                    c = static_cast<std::uint8_t>(second);
            });
        }
}

std::vector<std::uint8_t> frameToRgba(const Frame& frame, int scale, int width, int height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[3] = 255;
            const int fx = x / scale, fy = y / scale;
            // Whatever the scaled frame does not cover stays opaque black.
            if (fx >= frame.width || fy >= frame.height)
                continue;
            const Rgb& c = kPalette[frame.at(fx, fy) & 15];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return rgba;
}

bool textTooSmallForCells(const Frame& frame, CellBox box)
{
    return frame.width > 2 * box.columns || frame.height > 2 * box.rows;
}

namespace {

// The cells [first, last) of count whose share of size pixels, in the
// reduction's split (terminal pixel i of n covers the frame's i * size / n
// up to (i + 1) * size / n), reaches into the pixels [from, to).
std::pair<int, int> cellsReaching(long long from, long long to, int count, int size)
{
    const long long n = static_cast<long long>(count) * 2;
    const auto start = [&](long long i) { return i * size / n; };
    int first = count, last = 0;
    for (int cell = 0; cell < count; ++cell) {
        const long long begin = start(2LL * cell);
        // With more terminal pixels than frame pixels a share can be empty; it still counts as one
        // pixel wide.
        const long long end = std::max(start(2LL * cell + 1) + 1, start(2LL * cell + 2));
        if (begin < to && end > from) {
            first = std::min(first, cell);
            last = cell + 1;
        }
    }
    // For 64 cells over 640 pixels, cell 1 covers 10 to 20, so pixels 8 to 16 give {0, 2}. Without
    // a match this is {count, 0}, and the caller's loops do nothing.
    return {first, last};
}

}  // namespace

void clearTextCells(Frame& picture, const Frame& frame, CellBox box)
{
    constexpr int kGlyphSize = 8;
    if (picture.width != box.columns * 2 || picture.height != box.rows * 2)
        return;
    for (const FrameText& t : frame.texts) {
        const long long right = t.x + static_cast<long long>(kGlyphSize) * t.text.size();
        const auto [left, end] = cellsReaching(t.x, right, box.columns, frame.width);
        const auto [top, bottom] = cellsReaching(t.y, t.y + kGlyphSize, box.rows, frame.height);
        for (int y = top * 2; y < bottom * 2; ++y)
            for (int x = left * 2; x < end * 2; ++x)
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = 0;
    }
}

std::vector<CellText> textsInCells(const Frame& frame, CellBox box)
{
    constexpr int kGlyphSize = 8;
    std::vector<CellText> placed;
    if (frame.width <= 0 || frame.height <= 0)
        return placed;
    for (const FrameText& t : frame.texts) {
        // The glyph's middle picks the row: at y 16 of 480 with 24 rows, the top edge would give
        // row 0, the middle at 20 gives row 1.
        const long long middle = t.y + kGlyphSize / 2;
        if (t.x < 0 || middle < 0 || t.x >= frame.width || middle >= frame.height)
            continue;
        CellText cell;
        cell.column = static_cast<int>(static_cast<long long>(t.x) * box.columns / frame.width);
        cell.row = static_cast<int>(middle * box.rows / frame.height);
        cell.colour = t.colour;
        // At least 1, since t.x lies inside the frame; text past the last column is cut off.
        const std::size_t room = static_cast<std::size_t>(box.columns - cell.column);
        for (std::size_t i = 0; i < t.text.size() && i < room; ++i) {
            const char c = t.text[i];
            // A blank stands in for anything but printable ASCII, so later characters keep their
            // columns and no control byte gets into the text.
            cell.text += c >= 0x20 && c <= 0x7e ? c : ' ';
        }
        if (!cell.text.empty())
            placed.push_back(std::move(cell));
    }
    return placed;
}

}  // namespace platform

