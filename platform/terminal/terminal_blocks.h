#pragma once
// The block symbols a terminal cell of 2 × 2 pixels is drawn with, and which
// of them a font has. A symbol is named by the quadrants it inks: bit 1 the
// top-left, 2 the top-right, 4 the bottom-left, 8 the bottom-right; 0 is the
// space, 15 the full block. Pure: no terminal.

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// A set of block symbols: bit m for the symbol of quadrants m.
using BlockSymbols = std::uint16_t;

inline constexpr BlockSymbols kEveryBlockSymbol = 0xffff;
// What every Linux console font has: the space and the full block.
inline constexpr BlockSymbols kSpaceAndFullBlock = 0x8001;

// The symbol of quadrants m (0 … 15) in UTF-8.
std::string_view blockSymbolText(int quadrants);

// The symbols among a font's characters (Unicode code points); the space
// always, as every console shows ASCII.
BlockSymbols blockSymbolsAmong(std::span<const char32_t> characters);

}  // namespace platform
