/*
 * Two tables indexed by quadrant number tie the block symbols together: one gives the text to
 * draw, the other recognises a font's code points.
 */
#include "platform/terminal/terminal_blocks.h"

#include <array>

namespace platform {

namespace {

// Each symbol's code point, by its quadrants.
constexpr std::array<char32_t, 16> kCodePoints = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// Must keep the order of kCodePoints: entry 5 (1 + 4, the left half) is U+258C in both.
constexpr std::array<std::string_view, 16> kTexts = {
    " ",     "\u2598", "\u259D", "\u2580", "\u2596", "\u258C", "\u259E", "\u259B",
    "\u2597", "\u259A", "\u2590", "\u259C", "\u2584", "\u2599", "\u259F", "\u2588"};

}  // namespace

std::string_view blockSymbolText(int quadrants)
{
    // The mask keeps the index within the table: 16 gives the space.
    return kTexts[static_cast<std::size_t>(quadrants & 15)];
}

BlockSymbols blockSymbolsAmong(std::span<const char32_t> characters)
{
    BlockSymbols found = 1;
    // U+2588 matches entry 15 and sets 0x8000, which with the space makes 0x8001; repeated
    // characters change nothing.
    for (const char32_t c : characters)
        for (std::size_t m = 0; m < kCodePoints.size(); ++m)
            if (c == kCodePoints[m])
                found = static_cast<BlockSymbols>(found | (1u << m));
    return found;
}

}  // namespace platform
