#pragma once
#include <array>
#include <cstdint>
namespace platform {
// One 8 x 8 glyph: eight rows, top row first; bit 7 of a row is its leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;
// The glyph for a character code, or nullptr for codes outside printable ASCII (32 ... 126).
const Glyph* glyphFor(unsigned char code);
}
