// The one reduction every driver uses to show a frame smaller than it is:
// every lit pixel stays visible in its colour.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/frame_reduction.h"

namespace {

using platform::Frame;
using platform::reduceFrame;

// A frame of background with the given pixels set.
Frame frameWith(std::initializer_list<std::tuple<int, int, int>> pixels)
{
    Frame f(640, 480);
    for (const auto& [x, y, c] : pixels)
        f.pixels[static_cast<std::size_t>(y) * 640 + x] = static_cast<std::uint8_t>(c);
    return f;
}

// Every target pixel and its colour that is not background.
std::vector<std::tuple<int, int, int>> setPixels(const Frame& f)
{
    std::vector<std::tuple<int, int, int>> out;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.at(x, y) != 0)
                out.emplace_back(x, y, f.at(x, y));
    return out;
}

TEST(ReduceFrame, ASingleDotSurvivesInItsColourAtAnySize)
{
    for (const auto& [w, h] : {std::pair{128, 48}, {200, 76}, {320, 120}, {13, 7}}) {
        const Frame reduced = reduceFrame(frameWith({{639, 479, 12}}), w, h);
        EXPECT_EQ(setPixels(reduced), (std::vector<std::tuple<int, int, int>>{{w - 1, h - 1, 12}}))
            << w << "x" << h;
    }
}

TEST(ReduceFrame, AOnePixelLineStaysUnbroken)
{
    Frame f(640, 480);
    for (int x = 0; x < 640; ++x)
        f.pixels[239 * 640 + x] = 15;
    const Frame reduced = reduceFrame(f, 128, 48);
    const int row = 239 * 48 / 480;
    for (int x = 0; x < 128; ++x)
        EXPECT_EQ(reduced.at(x, row), 15) << x;
    EXPECT_EQ(setPixels(reduced).size(), 128u);
}

TEST(ReduceFrame, TheBrightestColourOfABlockWins)
{
    // One 5 x 10 block: light red, white, dark blue.
    const Frame reduced = reduceFrame(frameWith({{0, 0, 12}, {4, 9, 15}, {2, 5, 1}}), 128, 48);
    EXPECT_EQ(setPixels(reduced), (std::vector<std::tuple<int, int, int>>{{0, 0, 15}}));
    const Frame noWhite = reduceFrame(frameWith({{0, 0, 12}, {2, 5, 1}, {3, 3, 13}}), 128, 48);
    EXPECT_EQ(setPixels(noWhite), (std::vector<std::tuple<int, int, int>>{{0, 0, 13}}));
}

TEST(ReduceFrame, TheSameSizeIsACopyAndALargerSizeRepeatsPixels)
{
    const Frame f = frameWith({{0, 0, 14}, {639, 0, 9}, {320, 240, 12}});
    EXPECT_EQ(reduceFrame(f, 640, 480).pixels, f.pixels);
    const Frame doubled = reduceFrame(f, 1280, 960);
    EXPECT_EQ(setPixels(doubled), (std::vector<std::tuple<int, int, int>>{
                                       {0, 0, 14}, {1, 0, 14}, {1278, 0, 9}, {1279, 0, 9},
                                       {0, 1, 14}, {1, 1, 14}, {1278, 1, 9}, {1279, 1, 9},
                                       {640, 480, 12}, {641, 480, 12},
                                       {640, 481, 12}, {641, 481, 12}}));
}

}  // namespace
