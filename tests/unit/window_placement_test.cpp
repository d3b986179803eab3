// Where the window drivers put the frame: the frame's place in a client area
// of any size, and where a window opens in a work area.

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

// A window with decorations of 16 x 39 (a frame and a caption) in work areas
// of many sizes: its client area the frame at the largest whole scale that
// fits beside them, below the frame's size its largest rectangle; all of the
// window inside the work area, centred.
TEST(WindowPlacement, AWindowOpensInsideTheWorkAreaWithItsDecorations)
{
    const struct {
        Placement work;
        Placement expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {312, 20, 1296, 999}},     // 1280 x 960 inside
        {{0, 0, 1280, 1024}, {312, 252, 656, 519}},     // twice the frame fits, not with the caption
        {{0, 0, 3840, 2160}, {632, 100, 2576, 1959}},
        {{0, 40, 1024, 728}, {184, 144, 656, 519}},     // below a panel
        {{-1280, 0, 1280, 1024}, {-968, 252, 656, 519}},  // a monitor left of the main one
        {{0, 0, 656, 519}, {0, 0, 656, 519}},
        {{0, 0, 655, 519}, {0, 0, 655, 518}},           // one pixel short: 639 x 479, reduced
        {{0, 0, 600, 400}, {51, 0, 497, 400}},          // 481 x 361
        {{0, 0, 320, 240}, {18, 0, 284, 240}},          // 268 x 201
        {{0, 0, 400, 800}, {0, 236, 400, 327}},         // 384 x 288
        {{0, 0, 10, 10}, {0, 0, 16, 39}},               // no room: the decorations alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::placeWindow(c.work, 16, 39, 640, 480), c.expected)
            << c.work.width << " x " << c.work.height << " at " << c.work.x << ", " << c.work.y;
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
