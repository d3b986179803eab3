#include "lines/iterative_line.h"

#include "lines/fixed_pnt.h"
#include "platform/graphics.h"

void IterativeLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    const FixedPnt dt = 4;  // 1/64 of the line
    // Exactly 1/64 of each difference, with 8 fraction bits, so no error builds up.
    const FixedPnt dx = dt * static_cast<std::int16_t>(x2 - x1);
    const FixedPnt dy = dt * static_cast<std::int16_t>(y2 - y1);
    FixedPnt x = static_cast<FixedPnt>(x1) * 256;  // x1 << 8, written so for negative x1
    FixedPnt y = static_cast<FixedPnt>(y1) * 256;

    putpixel(x1, y1, 15);
    for (FixedPnt t = 0; t < 256; t += dt) {
        x += dx;
        y += dy;
        putpixel(static_cast<std::int16_t>(x >> 8), static_cast<std::int16_t>(y >> 8), 14);
    }
}
