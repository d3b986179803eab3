/*
 * Checks the 8x8 font as stored, through the pointers that glyphFor returns. A glyph is eight row
 * bytes, row 0 at the top, with bit 0x80 as the left edge. The first test settles which codes have
 * a glyph, and the others rely on it: they dereference glyphFor over the printable range without
 * testing for null. Coverage tests compare whole glyphs; layout tests look at single rows and
 * columns, so that text cells can be set side by side and read the right way round.
 */
#include "platform/font8x8.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::Glyph;
using platform::glyphFor;

constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;

bool isBlank(const Glyph& glyph)
{
    for (std::uint8_t row : glyph) {
        if (row != 0)
            return false;
    }
    return true;
}

// Column of the leftmost set pixel in a row (0 = left edge), or -1 if none.
int leftmostColumn(std::uint8_t row)
{
    // The mask moves right from the top bit: row 0x18 first matches at col 3, where 0x80 >> 3 is
    // 0x10.
    for (int col = 0; col < 8; ++col) {
        if (row & (0x80u >> col))
            return col;
    }
    return -1;
}

TEST(FontCoverage, GlyphsExactlyForPrintableAscii)
{
    // An int counter can pass 255 and end the loop; an unsigned char would wrap to 0.
    for (int code = 0; code <= 255; ++code) {
        const bool printable = code >= kFirstPrintable && code <= kLastPrintable;
        EXPECT_EQ(glyphFor(static_cast<unsigned char>(code)) != nullptr, printable)
            << "code " << code;
    }
}

TEST(FontCoverage, OnlySpaceIsBlank)
{
    EXPECT_TRUE(isBlank(*glyphFor(' ')));
    for (int code = kFirstPrintable + 1; code <= kLastPrintable; ++code)
        EXPECT_FALSE(isBlank(*glyphFor(static_cast<unsigned char>(code))))
            << "'" << static_cast<char>(code) << "' draws nothing";
}

TEST(FontCoverage, NoTwoGlyphsAlike)
{
    for (int a = kFirstPrintable; a <= kLastPrintable; ++a) {
        for (int b = a + 1; b <= kLastPrintable; ++b) {
            // Dereferenced so that the rows are compared: pointers to two identical glyphs would
            // still differ.
            EXPECT_NE(*glyphFor(static_cast<unsigned char>(a)),
                      *glyphFor(static_cast<unsigned char>(b)))
                << "'" << static_cast<char>(a) << "' and '" << static_cast<char>(b)
                << "' look the same";
        }
    }
}

TEST(FontLayout, RightColumnIsClearSoNeighboursNeverTouch)
{
    for (int code = kFirstPrintable; code <= kLastPrintable; ++code) {
        const Glyph& glyph = *glyphFor(static_cast<unsigned char>(code));
        // Bit 0x01 is column 7, the last one before the next character's cell.
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(glyph[static_cast<std::size_t>(row)] & 0x01u, 0u)
                << "'" << static_cast<char>(code) << "' row " << row;
    }
}

TEST(FontLayout, CapitalsAndDigitsLeaveTheDescenderRowClear)
{
    for (char c = 'A'; c <= 'Z'; ++c)
        EXPECT_EQ((*glyphFor(static_cast<unsigned char>(c)))[7], 0u) << "'" << c << "'";
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_EQ((*glyphFor(static_cast<unsigned char>(c)))[7], 0u) << "'" << c << "'";
}

// A glyph stored upside down or mirrored would still pass the checks above.
TEST(FontLayout, GlyphsAreUprightAndNotMirrored)
{
    // Turned upside down, row r becomes row 7 - r, which would bring the dot's ink into rows 0 to
    // 3.
    const Glyph& dot = *glyphFor('.');
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(dot[static_cast<std::size_t>(row)], 0u) << "'.' has ink in row " << row;

    // '/' rises to the right: its top row starts further right than its bottom row.
    const Glyph& slash = *glyphFor('/');
    // Fatal on purpose: on a blank glyph the two searches below would run off the ends of the
    // array.
    ASSERT_FALSE(isBlank(slash));
    int top = 0;
    while (slash[static_cast<std::size_t>(top)] == 0)
        ++top;
    int bottom = 7;
    while (slash[static_cast<std::size_t>(bottom)] == 0)
        --bottom;
    // One flip, either way, reverses this order. Both flips together keep it, but then the '.'
    // check fails.
    EXPECT_GT(leftmostColumn(slash[static_cast<std::size_t>(top)]),
              leftmostColumn(slash[static_cast<std::size_t>(bottom)]));
}

}  // namespace
