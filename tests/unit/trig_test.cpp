#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "trig/trig.h"

// Every entry against an independent computation in long double, truncated
// toward zero; no entry lies near enough to an integer for the truncation to
// be in doubt.
TEST(CosineTable, EveryEntryIsTheTruncatedCosine)
{
    for (int i = 0; i <= 1024; ++i) {
        const long double exact = 16384.0L * std::cos(i * std::numbers::pi_v<long double> / 2048.0L);
        if (i > 0 && i < 1024) {
            ASSERT_GT(std::fabs(exact - std::round(exact)), 1e-6L) << i;
        }
        EXPECT_EQ(cosineTable[i], static_cast<int>(std::trunc(exact))) << "entry " << i;
    }
}

TEST(CosineTable, AnchorsAndShape)
{
    EXPECT_EQ(cosineTable[0], 16384);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(cosineTable[i], 16383) << i;
    EXPECT_EQ(cosineTable[8], 16382);
    EXPECT_EQ(cosineTable[512], 11585);
    EXPECT_EQ(cosineTable[1023], 25);
    EXPECT_EQ(cosineTable[1024], 0);
    for (int i = 1; i <= 1024; ++i)
        EXPECT_LE(cosineTable[i], cosineTable[i - 1]) << i;
}

struct TrigCase {
    int angle;
    int cosine;
};

TEST(Cosine, EdgeAngles)
{
    const TrigCase cases[] = {
        {0, 16384},      {1, 16384},     {15, 16384},     {16, 16383},
        {-1, 16383},     {-16, 16383},   {-17, 16383},    {16368, 25},
        {16384, 0},      {16384 + 15, 0}, {16384 + 16, -25}, {-16384, 0},
        {-32768, -16384}, {-32753, -16384}, {-32752, -16383}, {32767, -16383},
    };
    for (const TrigCase& c : cases)
        EXPECT_EQ(cosine(static_cast<Angle>(c.angle)), c.cosine) << "angle " << c.angle;
}

TEST(Sine, EdgeAngles)
{
    const TrigCase cases[] = {
        {0, 0}, {1, 0}, {16384, 16384}, {-16384, -16384}, {-32768, 0}, {32767, 25},
    };
    for (const TrigCase& c : cases)
        EXPECT_EQ(sine(static_cast<Angle>(c.angle)), c.cosine) << "angle " << c.angle;
}

// Over the whole turn: the sine is the cosine a quarter turn back, values stay
// within +-1.0, and the folded table never strays more than one table step
// (about 25 units) from the true cosine.
TEST(Cosine, WholeTurn)
{
    for (int a = -32768; a <= 32767; ++a) {
        const auto angle = static_cast<Angle>(a);
        const int c = cosine(angle);
        ASSERT_EQ(sine(angle), cosine(static_cast<Angle>(a - 0x4000))) << a;
        ASSERT_GE(c, -16384) << a;
        ASSERT_LE(c, 16384) << a;
        const double exact = 16384.0 * std::cos(a * std::numbers::pi / 32768.0);
        ASSERT_LT(std::fabs(c - exact), 27.0) << a;
    }
}
