#pragma once
// A line plotted by stepping a fixed-point point by a constant increment: no
// multiplication in the loop.

#include <cstdint>

// The start point in colour 15, then 64 stepped points in colour 14, the last
// exactly on (x2, y2).
void IterativeLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
