#include "lines/parametric_lines.h"

#include <cstdint>

#include "lines/fixed_pnt.h"
#include "platform/graphics.h"

namespace {

// Truncates toward zero. A value no 16-bit coordinate can hold becomes -32768,
// which is off every screen, instead of undefined behaviour.
std::int16_t truncateToCoordinate(float v)
{
    if (!(v > -32769.0f && v < 32768.0f))
        return INT16_MIN;
    return static_cast<std::int16_t>(v);
}

}  // namespace

void FloatingPointLine(float x1, float y1, float x2, float y2)
{
    // t, x and y are kept in single precision, but each expression is evaluated
    // in double: doing it in float throughout moves some pixels by one.
    for (float t = 0; 1 > t; t = static_cast<float>(t + 0.05)) {
        const float x = static_cast<float>((static_cast<double>(x2) - x1) * t + x1);
        const float y = static_cast<float>((static_cast<double>(y2) - y1) * t + y1);
        putpixel(truncateToCoordinate(x), truncateToCoordinate(y), 12);
    }
}

void FixedPointLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    const FixedPnt dt = 4;  // 1/64 of the line
    // The differences wrap in 16 bits and are then sign-extended; with t <= 252
    // the products fit in 32 bits.
    const FixedPnt deltaX = static_cast<std::int16_t>(x2 - x1);
    const FixedPnt deltaY = static_cast<std::int16_t>(y2 - y1);
    for (FixedPnt t = 0; t < 256; t += dt) {
        // The arithmetic shift rounds offsets toward minus infinity.
        const auto x = static_cast<std::int16_t>(x1 + static_cast<std::int16_t>((t * deltaX) >> 8));
        const auto y = static_cast<std::int16_t>(y1 + static_cast<std::int16_t>((t * deltaY) >> 8));
        putpixel(x, y, 13);
    }
}
