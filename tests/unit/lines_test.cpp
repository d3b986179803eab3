// The plotters against a putpixel that records every call, so counts, order,
// overwrites and colours are all visible.

#include <gtest/gtest.h>

#include <vector>

#include "lines/iterative_line.h"
#include "lines/parametric_lines.h"

namespace {

struct Pixel {
    int x, y, colour;
    friend bool operator==(const Pixel&, const Pixel&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Pixel& p)
    {
        return os << "(" << p.x << ", " << p.y << ") in " << p.colour;
    }
};

std::vector<Pixel> recorded;

template <typename Plot>
std::vector<Pixel> record(Plot plot)
{
    recorded.clear();
    plot();
    return recorded;
}

}  // namespace

void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour)
{
    recorded.push_back({x, y, colour});
}

struct Segment {
    int x1, y1, x2, y2;
};

// Diamond edges, steep and shallow lines, all four directions, points on the
// screen edges and far off it.
const Segment kSegments[] = {
    {319, 189, 369, 239}, {319, 289, 369, 239}, {269, 239, 319, 189}, {269, 239, 319, 289},
    {0, 0, 639, 479},     {639, 479, 0, 0},     {5, 5, 5, 5},         {0, 0, 1, 0},
    {100, 400, 110, 0},   {-300, 20, 900, 21},  {-32768, -32768, 32767, 32767},
};

TEST(Plotters, FixedNumberOfPixelsInOneColourForAnyEndPoints)
{
    for (const Segment& s : kSegments) {
        const auto fl = record([&] { FloatingPointLine(s.x1, s.y1, s.x2, s.y2); });
        const auto fx = record([&] { FixedPointLine(s.x1, s.y1, s.x2, s.y2); });
        const auto it = record([&] { IterativeLine(s.x1, s.y1, s.x2, s.y2); });
        ASSERT_EQ(fl.size(), 20u);
        ASSERT_EQ(fx.size(), 64u);
        ASSERT_EQ(it.size(), 65u);
        for (const Pixel& p : fl)
            EXPECT_EQ(p.colour, 12);
        for (const Pixel& p : fx)
            EXPECT_EQ(p.colour, 13);
        EXPECT_EQ(it.front(), (Pixel{s.x1, s.y1, 15}));
        for (std::size_t k = 1; k < it.size(); ++k)
            EXPECT_EQ(it[k].colour, 14);

        // The parametric forms start on (x1, y1); only the stepped form ends on (x2, y2).
        EXPECT_EQ(fl.front(), (Pixel{s.x1, s.y1, 12}));
        EXPECT_EQ(fx.front(), (Pixel{s.x1, s.y1, 13}));
        EXPECT_EQ(it.back(), (Pixel{s.x2, s.y2, 14}));
    }
}

// The k-th stepped pixel is the fixed-point sample at t = 4k: FixedPointLine
// samples 0 ... 252, IterativeLine 4 ... 256, both rounding toward minus infinity.
TEST(Plotters, SteppedPixelsAreTheFixedPointSamplesOneStepOn)
{
    for (const Segment& s : kSegments) {
        const auto fx = record([&] { FixedPointLine(s.x1, s.y1, s.x2, s.y2); });
        const auto it = record([&] { IterativeLine(s.x1, s.y1, s.x2, s.y2); });
        const int dx = static_cast<std::int16_t>(s.x2 - s.x1);
        const int dy = static_cast<std::int16_t>(s.y2 - s.y1);
        for (int k = 0; k < 64; ++k) {
            const auto floorDiv = [](long long a) { return static_cast<int>(a >= 0 ? a / 256 : -((-a + 255) / 256)); };
            const auto at = [&](int t) {
                return std::pair{static_cast<int>(static_cast<std::int16_t>(s.x1 + floorDiv(1LL * t * dx))),
                                 static_cast<int>(static_cast<std::int16_t>(s.y1 + floorDiv(1LL * t * dy)))};
            };
            EXPECT_EQ((std::pair{fx[k].x, fx[k].y}), at(4 * k)) << "sample " << k;
            EXPECT_EQ((std::pair{it[k + 1].x, it[k + 1].y}), at(4 * (k + 1))) << "step " << k + 1;
        }
    }
}

TEST(FloatingPointLine, DiamondEdge)
{
    const auto px = record([] { FloatingPointLine(319, 189, 369, 239); });
    EXPECT_EQ(px[0], (Pixel{319, 189, 12}));
    EXPECT_EQ(px[1], (Pixel{321, 191, 12}));
    EXPECT_EQ(px[2], (Pixel{324, 194, 12}));
    EXPECT_EQ(px[3], (Pixel{326, 196, 12}));
    EXPECT_EQ(px[19], (Pixel{366, 236, 12}));
}

// The products are formed in double: in single precision the 19th point of this
// edge would land on row 244.
TEST(FloatingPointLine, IntermediatesInDoublePrecision)
{
    const auto px = record([] { FloatingPointLine(319, 289, 369, 239); });
    EXPECT_EQ(px[18], (Pixel{364, 243, 12}));
}

TEST(FloatingPointLine, ValuesNoCoordinateHoldsAreDroppedOffScreen)
{
    const auto px = record([] { FloatingPointLine(1e9f, -1e9f, 0, 0); });
    EXPECT_EQ(px[0], (Pixel{-32768, -32768, 12}));
}

TEST(FixedPointLine, RoundsTowardMinusInfinity)
{
    const auto down = record([] { FixedPointLine(319, 139, 419, 239); });
    EXPECT_EQ(down.back(), (Pixel{417, 237, 13}));

    // Running up, the offset -1.5625 at t = 4 becomes -2: not the mirror image.
    const auto up = record([] { FixedPointLine(319, 339, 419, 239); });
    EXPECT_EQ(up[0], (Pixel{319, 339, 13}));
    EXPECT_EQ(up[1], (Pixel{320, 337, 13}));
    EXPECT_EQ(up[2], (Pixel{322, 335, 13}));
    EXPECT_EQ(up[3], (Pixel{323, 334, 13}));
}

TEST(Plotters, CoincidentEndPointsRepeatOnePixel)
{
    for (const auto& px : {record([] { FloatingPointLine(7, 9, 7, 9); }),
                           record([] { FixedPointLine(7, 9, 7, 9); })})
        for (const Pixel& p : px)
            EXPECT_EQ((std::pair{p.x, p.y}), (std::pair{7, 9}));

    const auto it = record([] { IterativeLine(7, 9, 7, 9); });
    EXPECT_EQ(it.front(), (Pixel{7, 9, 15}));
    for (std::size_t k = 1; k < it.size(); ++k)
        EXPECT_EQ(it[k], (Pixel{7, 9, 14}));
}

TEST(IterativeLine, OuterDiamondEdge)
{
    const auto px = record([] { IterativeLine(319, 89, 469, 239); });
    EXPECT_EQ(px[0], (Pixel{319, 89, 15}));
    EXPECT_EQ(px[1], (Pixel{321, 91, 14}));
    EXPECT_EQ(px[2], (Pixel{323, 93, 14}));
    EXPECT_EQ(px[3], (Pixel{326, 96, 14}));
    EXPECT_EQ(px[64], (Pixel{469, 239, 14}));
}

// Short lines: the first step does not leave the start pixel, which turns yellow.
TEST(IterativeLine, ShortLineOverwritesItsWhiteStart)
{
    const auto px = record([] { IterativeLine(0, 0, 1, 0); });
    EXPECT_EQ(px[0], (Pixel{0, 0, 15}));
    EXPECT_EQ(px[1], (Pixel{0, 0, 14}));
    EXPECT_EQ(px[64], (Pixel{1, 0, 14}));
}

TEST(IterativeLine, NegativeDirectionsRoundTowardMinusInfinity)
{
    const auto px = record([] { IterativeLine(10, 10, 9, 9); });
    // dx = -1/64 per step: the first step already floors to 9.
    EXPECT_EQ(px[1], (Pixel{9, 9, 14}));
    EXPECT_EQ(px[64], (Pixel{9, 9, 14}));
}
