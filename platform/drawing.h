#pragma once
// The layer's drawing, whatever holds the pixels. Every build draws lines,
// text and cleared screens through these, over one primitive of its own
// surface, so the same calls set the same pixels everywhere.
//
// A Surface provides:
//   int width() const, int height() const   its size; 0 x 0 while graphics mode is closed
//   void set(int x, int y, std::uint8_t c)  one pixel, for a point on the surface only
//   void fill(std::uint8_t c)                every pixel

#include <cstdint>

#include "platform/font8x8.h"

namespace platform {

// Points off the surface, and all points while it has no pixels, are dropped.
template <typename Surface>
inline void plot(Surface& surface, int x, int y, std::uint8_t colour)
{
    if (static_cast<unsigned>(x) < static_cast<unsigned>(surface.width()) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(surface.height()))
        surface.set(x, y, colour);
}

template <typename Surface>
void clearSurface(Surface& surface)
{
    surface.fill(0);
}

// Bresenham over the whole line, off-surface parts included, so a clipped
// line sets exactly the pixels the unclipped one would. At most 65,536 steps.
template <typename Surface>
void drawLine(Surface& surface, int x1, int y1, int x2, int y2, std::uint8_t colour)
{
    if (surface.width() == 0)
        return;
    const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int dy = -(y2 > y1 ? y2 - y1 : y1 - y2);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        plot(surface, x, y, colour);
        if (x == x2 && y == y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The text in the built-in 8 x 8 font, its top-left corner at (x, y);
// characters the font lacks leave an empty cell.
template <typename Surface>
void drawText(Surface& surface, int x, int y, const char* text, std::uint8_t colour)
{
    for (int left = x; *text != '\0' && left < surface.width(); ++text, left += 8) {
        const Glyph* glyph = glyphFor(static_cast<unsigned char>(*text));
        if (glyph == nullptr)
            continue;
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if ((*glyph)[static_cast<unsigned>(row)] & (0x80u >> col))
                    plot(surface, left + col, y + row, colour);
    }
}

}  // namespace platform
