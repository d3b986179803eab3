#pragma once

#include <cstdint>

// A fixed-point number with 8 fraction bits: 256 stands for 1.0.
using FixedPnt = std::int32_t;
