// Where both window drivers (SDL and GDI) put the frame: the scale a window
// opens at, and the frame's place in a client area of any size.

#include <gtest/gtest.h>

#include <ostream>

#include "platform/window_placement.h"

using platform::Placement;

namespace platform {
void PrintTo(const Placement& p, std::ostream* os)
{
    *os << "{" << p.x << ", " << p.y << ", " << p.width << ", " << p.height << "}";
}
}  // namespace platform

namespace {

TEST(WindowPlacement, OpensAtTheLargestWholeScaleThatFits)
{
    const struct {
        int usableWidth, usableHeight, expected;
    } cases[] = {
        {1280, 1024, 2}, {1920, 1040, 2}, {1919, 1440, 2}, {3840, 2160, 4},
        {2560, 1440, 3}, {1024, 768, 1},  {640, 480, 1},   {800, 400, 1},  // at least 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::windowScale(c.usableWidth, c.usableHeight, 640, 480), c.expected)
            << c.usableWidth << " x " << c.usableHeight;
}

TEST(WindowPlacement, FrameIsCentredWithBlackBars)
{
    const struct {
        int width, height;
        Placement expected;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1000, 600, {180, 60, 640, 480}},    // whole scales only, where one fits
        {1920, 1080, {320, 60, 1280, 960}},
        {2560, 1440, {320, 0, 1920, 1440}},  // a high-DPI drawable
        {1279, 959, {319, 239, 640, 480}},
        {500, 600, {0, 112, 500, 375}},      // smaller than the frame: its shape, as large as fits
        {400, 200, {67, 0, 266, 200}},
        {1, 1, {0, 0, 1, 0}},
        {0, 0, {}},                          // minimised
        {-1, 480, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::placeFrame(c.width, c.height, 640, 480), c.expected)
            << c.width << " x " << c.height;
}

}  // namespace
