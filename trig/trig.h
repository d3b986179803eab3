#pragma once
// Table-driven sine and cosine of 16-bit angles, in 16-bit fixed point, without
// floating point, multiplication or division.

#include <array>
#include <cstdint>

// 65,536 units make one full turn: 0x4000 is a quarter turn, -32768 half a turn.
using Angle = std::int16_t;

// A sine or cosine with 14 fraction bits: 16384 stands for 1.0.
using Trig = std::int16_t;

// One quarter of a cosine wave, one entry per 16 angle units from 0 to a quarter
// turn inclusive: entry i is 16384 * cos(i * pi / 2048), truncated toward zero.
extern const std::array<std::int16_t, 1025> cosineTable;

Trig cosine(Angle angle);
Trig sine(Angle angle);
