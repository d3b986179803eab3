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

// The demo's three screens as the layer draws them, and reductions of each to
// the sizes a small window, a phone or a terminal gives.
#include <cmath>
#include <string>

#include "demo/screens.h"
#include "platform/graphics.h"
#include "environment.h"
#include "scripted_display.h"
#include "trig/trig.h"

namespace {

using platform::Frame;
using platform::reduceFrame;

std::vector<Frame> demoScreens()
{
    testing_support::setEnvironment("VGADEMO_DRIVER", "script");
    testing_support::script() = {};
    std::int16_t driver = kDriverVga, mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    const auto cx = static_cast<std::int16_t>(getmaxx() / 2);
    const auto cy = static_cast<std::int16_t>(getmaxy() / 2);
    DrawWaveformScreen("Sin", sine, cx, cy);
    getch();
    DrawWaveformScreen("Cos", cosine, cx, cy);
    getch();
    DrawLinesScreen(cx, cy);
    getch();
    closegraph();
    return testing_support::script().shown;
}

// A frame of the given size with one-pixel features drawn in.
struct Shape {
    const char* name;
    std::vector<std::tuple<int, int, int>> pixels;  // x, y, colour
    int (*litPixels)(int width, int height);        // how many a reduction to width × height lights
    bool exactly;                                    // or at least
};

std::vector<std::tuple<int, int, int>> horizontal(int y, int colour)
{
    std::vector<std::tuple<int, int, int>> p;
    for (int x = 0; x < 640; ++x)
        p.emplace_back(x, y, colour);
    return p;
}

std::vector<std::tuple<int, int, int>> vertical(int x, int colour)
{
    std::vector<std::tuple<int, int, int>> p;
    for (int y = 0; y < 480; ++y)
        p.emplace_back(x, y, colour);
    return p;
}

std::vector<std::tuple<int, int, int>> diagonal(int colour)
{
    std::vector<std::tuple<int, int, int>> p;
    for (int x = 0; x < 640; ++x)
        p.emplace_back(x, x * 3 / 4, colour);
    return p;
}

struct Size {
    const char* name;
    int width, height;
};

// 1/2, 2/3, 0.4 and 0.98 of the frame, and a terminal's 2 x 2 cells of 80 x 24.
const Size kSizes[] = {{"half", 320, 240}, {"two_thirds", 427, 320}, {"point4", 256, 192},
                       {"point98", 627, 470}, {"terminal_80x24", 128, 48}};

// The target pixel of n across whose area holds source pixel i of size: the
// areas split the source into n runs, run k starting at k * size / n.
int areaOf(int i, int size, int n) { return ((i + 1) * n + size - 1) / size - 1; }

// What no reduction may do, whatever its size: lose a lit pixel, light a
// target pixel whose area was all black, or show a colour its area did not have.
void expectNothingLostOrInvented(const Frame& source, const Frame& reduced, const std::string& what)
{
    ASSERT_EQ(reduced.pixels.size(), static_cast<std::size_t>(reduced.width) * reduced.height);
    std::vector<std::uint16_t> coloursIn(reduced.pixels.size(), 0);  // a bit per colour
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const int tx = areaOf(x, source.width, reduced.width);
            const int ty = areaOf(y, source.height, reduced.height);
            coloursIn[static_cast<std::size_t>(ty) * reduced.width + tx] |=
                static_cast<std::uint16_t>(1u << source.at(x, y));
        }
    for (int y = 0; y < reduced.height; ++y)
        for (int x = 0; x < reduced.width; ++x) {
            const std::uint16_t in = coloursIn[static_cast<std::size_t>(y) * reduced.width + x];
            const int c = reduced.at(x, y);
            ASSERT_TRUE(in & (1u << c)) << what << ": colour " << c << " at " << x << "," << y
                                        << " is not in its area";
            if (in & ~1u) {
                ASSERT_NE(c, 0) << what << ": a lit area went black at " << x << "," << y;
            }
            // Where one colour alone is lit in the area, it is that colour.
            if (const unsigned lit = in & ~1u; lit && (lit & (lit - 1)) == 0) {
                ASSERT_EQ(1u << c, lit) << what << " at " << x << "," << y;
            }
        }
}

TEST(ReduceFrame, OnePixelLinesStayWholeAndUnbrokenAtEverySize)
{
    const Shape shapes[] = {
        {"horizontal", horizontal(239, 15), [](int w, int) { return w; }, true},
        {"vertical", vertical(319, 15), [](int, int h) { return h; }, true},
        {"diagonal", diagonal(14), [](int w, int h) { return std::max(w, h); }, false},
        {"edges",
         [] {
             auto p = horizontal(0, 12);
             for (auto q : vertical(639, 13))
                 p.push_back(q);
             return p;
         }(),
         [](int w, int h) { return w + h - 1; }, true}};
    for (const Shape& shape : shapes)
        for (const Size& size : kSizes) {
            Frame f(640, 480);
            for (const auto& [x, y, c] : shape.pixels)
                f.pixels[static_cast<std::size_t>(y) * 640 + x] = static_cast<std::uint8_t>(c);
            const Frame r = reduceFrame(f, size.width, size.height);
            const std::string what = std::string(shape.name) + " at " + size.name;
            expectNothingLostOrInvented(f, r, what);
            // Each line is one target pixel thick and reaches across the whole picture.
            int lit = 0;
            for (const std::uint8_t p : r.pixels)
                lit += p != 0;
            if (shape.exactly)
                EXPECT_EQ(lit, shape.litPixels(size.width, size.height)) << what;
            else
                EXPECT_GE(lit, shape.litPixels(size.width, size.height)) << what;
        }
}

TEST(ReduceFrame, EveryScreenKeepsItsAxesAndEveryDotAtEverySize)
{
    const std::vector<Frame> screens = demoScreens();
    ASSERT_EQ(screens.size(), 3u);
    const char* names[] = {"Sin", "Cos", "Lines"};
    for (std::size_t s = 0; s < screens.size(); ++s)
        for (const Size& size : kSizes) {
            const Frame r = reduceFrame(screens[s], size.width, size.height);
            const std::string what = std::string(names[s]) + " at " + size.name;
            expectNothingLostOrInvented(screens[s], r, what);
            // The axes through (319, 239) are whole: a lit pixel in every column
            // of the axis's row and every row of its column.
            const int axisRow = areaOf(239, 480, size.height);
            const int axisColumn = areaOf(319, 640, size.width);
            for (int x = 0; x < size.width; ++x) {
                ASSERT_NE(r.at(x, axisRow), 0) << what << ": horizontal axis broken at " << x;
            }
            for (int y = 0; y < size.height; ++y) {
                ASSERT_NE(r.at(axisColumn, y), 0) << what << ": vertical axis broken at " << y;
            }
        }
}

}  // namespace
