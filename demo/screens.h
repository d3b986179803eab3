#pragma once
// The demo's three screens, each drawn into the current frame from a clear
// screen, axes and caption. The key read that ends each screen is main's.

#include <cstdint>

#include "trig/trig.h"

// One period of a waveform, in light red, around the centre (centerX, centerY).
void DrawWaveformScreen(const char* pLabel, Trig (*wave)(Angle), std::int16_t centerX,
                        std::int16_t centerY);

// Three nested diamonds around the centre, one per line-plotting method.
void DrawLinesScreen(std::int16_t centerX, std::int16_t centerY);
