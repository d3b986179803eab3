#pragma once
// Lines plotted from their parametric form P(t) = P1 + t * (P2 - P1), one pixel
// per sample of t in [0, 1): the end point (x2, y2) itself is never a sample.

#include <cstdint>

// 20 samples in single-precision floating point, colour 12.
void FloatingPointLine(float x1, float y1, float x2, float y2);

// 64 samples in FixedPnt fixed point, colour 13.
void FixedPointLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
