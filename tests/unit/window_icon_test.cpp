// The window icon's bitmap decoding: rows from the bottom up into top row
// first, and what is not a 32-bit bitmap of the size it claims gives no icon.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/window_icon.h"

namespace {

// An icon file's bitmap entry: the 40-byte header (height counting the mask's
// rows too), then the rows of pixels from the bottom up, little-endian.
std::vector<unsigned char> bitmap(int width, int height, int bits, const std::vector<std::uint32_t>& bottomUp)
{
    std::vector<unsigned char> bytes(40, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    put32(8, static_cast<std::uint32_t>(2 * height));
    bytes[12] = 1;
    bytes[14] = static_cast<unsigned char>(bits);
    for (const std::uint32_t pixel : bottomUp) {
        bytes.resize(bytes.size() + 4);
        put32(bytes.size() - 4, pixel);
    }
    return bytes;
}

TEST(WindowIcon, RowsComeTopFirst)
{
    const auto bytes = bitmap(2, 2, 32, {0xff000001, 0xff000002, 0x80ff0000, 0x00000000});
    const platform::IconPixels icon = platform::decodeIconBitmap(bytes.data(), bytes.size());
    EXPECT_EQ(icon.width, 2);
    EXPECT_EQ(icon.height, 2);
    EXPECT_EQ(icon.argb, (std::vector<std::uint32_t>{0x80ff0000, 0x00000000, 0xff000001, 0xff000002}));
}

TEST(WindowIcon, WhatIsNotAWholeThirtyTwoBitBitmapGivesNoIcon)
{
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"shorter than its pixels", bitmap(2, 2, 32, {1, 2, 3})},
        {"24 bits a pixel", bitmap(2, 2, 24, {1, 2, 3, 4})},
        {"no width", bitmap(0, 2, 32, {})},
        {"wider than an icon", bitmap(100000, 1, 32, {})},
        {"header only", std::vector<unsigned char>(39, 0)},
    };
    for (const auto& c : cases) {
        const platform::IconPixels icon = platform::decodeIconBitmap(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(icon.argb.empty()) << c.name;
        EXPECT_EQ(icon.width, 0) << c.name;
    }
}

// The bitmap compiled in is the icon file's 64-pixel picture.
TEST(WindowIcon, TheCompiledInIconIsSixtyFourPixelsSquare)
{
    const platform::IconPixels icon = platform::windowIcon();
    EXPECT_EQ(icon.width, 64);
    EXPECT_EQ(icon.height, 64);
    EXPECT_EQ(icon.argb.size(), 64u * 64u);
}

}  // namespace
