// The terminal driver's sixel images, read back by a small sixel reader of the
// test's own: every pixel in its own colour, at its own place.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/frame_reduction.h"
#include "platform/palette.h"
#include "platform/terminal/terminal_sixel.h"
#include "terminal_sixel_reader.h"

namespace {

using platform::Frame;
using testing_support::readSixel;
using testing_support::SixelImage;

// The left half mixes all sixteen colours, the middle is one long run of 12 and the end is black.
// At width 40, columns 0 to 19 are mixed, 20 to 30 are 12 and 31 to 39 are 0. A 1x1 frame is a
// single pixel of 12.
Frame pattern(int width, int height)
{
    Frame f(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(x < width / 2 ? (x * 7 + y * 3) % 16 : (x > 3 * width / 4 ? 0 : 12));
    return f;
}

TEST(Sixel, EveryPixelComesBackInItsColour)
{
    // Sixels come in bands of six rows: 6 fills one band exactly, 13 leaves one row over, and 1 is
    // a band mostly missing.
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 6}, {40, 13}, {640, 480}}) {
        const Frame f = pattern(w, h);
        const SixelImage img = readSixel(platform::encodeSixel(f));
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(img.at(x, y), f.at(x, y)) << w << "x" << h << " at " << x << "," << y;
    }
}

// A scaled image is the frame with each pixel repeated, made without the
// enlarged frame: the same bytes as the sixels of that frame.
TEST(Sixel, AScaledImageRepeatsEachPixel)
{
    // At scale 8 one frame row is taller than a band and must carry on into the next.
    for (const auto& [w, h, scale] : {std::tuple{7, 6, 2}, {40, 13, 3}, {64, 48, 8}}) {
        const Frame f = pattern(w, h);
        const std::string scaled = platform::encodeSixel(f, scale);
        // Equal bytes alone would not show an error common to both calls, so the image is also
        // read back below.
        EXPECT_EQ(scaled, platform::encodeSixel(platform::reduceFrame(f, w * scale, h * scale)));
        const SixelImage img = readSixel(scaled);
        ASSERT_EQ(img.width, w * scale);
        ASSERT_EQ(img.height, h * scale);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                ASSERT_EQ(img.at(x, y), f.at(x / scale, y / scale)) << "scale " << scale << " at " << x << "," << y;
    }
}

TEST(Sixel, DefinesThePaletteInPercent)
{
    // One pixel uses one colour, yet all sixteen must be defined.
    const SixelImage img = readSixel(platform::encodeSixel(Frame(1, 1)));
    ASSERT_EQ(img.colours.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        const platform::Rgb& c = platform::kPalette[static_cast<std::size_t>(i)];
        const std::array<int, 3> level = {c.r, c.g, c.b};
        // Allows rounding to the nearest percent, compared in whole numbers: half a percent is
        // 127.5 on this scale. A level of 170 accepts 67 (17085 against 17000) but not 66 (16830).
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::abs(img.colours.at(i)[static_cast<std::size_t>(k)] * 255 - level[static_cast<std::size_t>(k)] * 100), 128)
                << "colour " << i;
    }
}

TEST(Sixel, RepeatsRunsAndLeavesOutEmptyTails)
{
    Frame f(100, 6);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 6; ++y)
            f.pixels[static_cast<std::size_t>(y) * 100 + x] = 15;
    const std::string s = platform::encodeSixel(f);
    // In a sixel, ? is six empty pixels and ~ six set ones, so black skips ten columns and fills
    // ninety.
    EXPECT_NE(s.find("#0!10?!90~"), std::string::npos) << s;
    // The string ends right after the ten white columns; the ninety empty ones are not written.
    EXPECT_NE(s.find("#15!10~\033\\"), std::string::npos) << s;
}

}  // namespace
