// Where the terminal driver puts the picture, as a table of terminal sizes:
// the windows the terminals were seen in, the pseudo-terminals of the tests,
// and terminals that do not tell their pixels.

#include <gtest/gtest.h>

#include "platform/terminal/terminal_layout.h"
#include "case_name.h"

namespace {

using platform::ImageLimit;
using platform::Layout;
using platform::PixelMode;
using platform::TerminalSize;

struct Case {
    const char* terminal;
    PixelMode mode;
    TerminalSize size;
    ImageLimit limit;
    // What comes out: the mode used, the box in cells, its top-left cell, the
    // frame's reduced size and the scale.
    PixelMode pixels;
    int columns, rows, left, top, reducedWidth, reducedHeight, scale;
};

const Case kCases[] = {
    // xterm 379 in 140 x 52 cells of 6 x 13: it states the window as its limit.
    {"xterm, 140 x 52", PixelMode::sixel, {140, 52, 840, 676}, {840, 676},
     PixelMode::sixel, 107, 37, 16, 7, 640, 480, 1},
    // 230 x 80: its limit of 1000 x 1000 keeps the frame at its own size.
    {"xterm, 230 x 80", PixelMode::sixel, {230, 80, 1380, 1040}, {1000, 1000},
     PixelMode::sixel, 107, 37, 61, 21, 640, 480, 1},
    // kitty, 160 x 60 cells of 9 x 18: twice the frame fits above the last row.
    {"kitty, enlarged", PixelMode::kitty, {160, 60, 1440, 1080}, {},
     PixelMode::kitty, 143, 54, 8, 3, 640, 480, 2},
    // Not quite twice: the last row stays free.
    {"kitty, a row short", PixelMode::kitty, {160, 54, 1440, 972}, {},
     PixelMode::kitty, 72, 27, 44, 13, 640, 480, 1},
    // The tests' pseudo-terminal: 100 x 40 cells of 10 x 20.
    {"pseudo-terminal", PixelMode::sixel, {100, 40, 1000, 800}, {},
     PixelMode::sixel, 64, 24, 18, 8, 640, 480, 1},
    {"pseudo-terminal, iTerm2", PixelMode::iterm2, {100, 40, 1000, 800}, {},
     PixelMode::iterm2, 64, 24, 18, 8, 640, 480, 1},
    // Smaller than the frame: reduced to what fits, keeping 4 : 3.
    {"small", PixelMode::sixel, {40, 20, 400, 400}, {}, PixelMode::sixel, 40, 15, 0, 2, 400, 300, 1},
    {"foot, limit stated", PixelMode::sixel, {200, 60, 2000, 1200}, {10000, 10000},
     PixelMode::sixel, 128, 48, 36, 6, 640, 480, 2},
    // Block symbols: 4 : 3 in cells of 1 : 2 where the pixels are unknown.
    {"80 x 24, symbols", PixelMode::symbols, {80, 24, 0, 0}, {},
     PixelMode::symbols, 64, 24, 8, 0, 128, 48, 4},
    {"tmux pane, 100 x 40", PixelMode::symbols, {100, 40, 0, 0}, {},
     PixelMode::symbols, 100, 38, 0, 1, 200, 76, 4},
    // Cells of a known shape: square cells of 10 x 10 make the picture wider in rows.
    {"symbols in square cells", PixelMode::symbols, {80, 24, 800, 240}, {},
     PixelMode::symbols, 32, 24, 24, 0, 64, 48, 4},
    // Terminals larger than the picture can use: it stops where each frame
    // pixel has a sub-cell of its own, centred.
    {"symbols, 640 x 480 cells", PixelMode::symbols, {640, 480, 0, 0}, {},
     PixelMode::symbols, 640, 240, 0, 120, 1280, 480, 4},
    {"symbols, 640 x 480 square cells", PixelMode::symbols, {640, 480, 6400, 4800}, {},
     PixelMode::symbols, 320, 240, 160, 120, 640, 480, 4},
    {"symbols, 400 x 300 square cells", PixelMode::symbols, {400, 300, 4000, 3000}, {},
     PixelMode::symbols, 320, 240, 40, 30, 640, 480, 4},
    // A graphics mode where the pixels are unknown: block symbols.
    {"sixels, pixels unknown", PixelMode::sixel, {80, 24, 0, 0}, {},
     PixelMode::symbols, 64, 24, 8, 0, 128, 48, 4},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.terminal; }

class TerminalLayout : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalLayout, PlacesThePicture)
{
    const Case& c = GetParam();
    const Layout l = platform::layoutFor(c.mode, c.size, c.limit, 640, 480);
    EXPECT_EQ(l.pixels, c.pixels);
    EXPECT_EQ(l.box.columns, c.columns);
    EXPECT_EQ(l.box.rows, c.rows);
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.reducedWidth, c.reducedWidth);
    EXPECT_EQ(l.reducedHeight, c.reducedHeight);
    EXPECT_EQ(l.scale, c.scale);
    EXPECT_LE(l.left + l.box.columns, c.size.columns);
    EXPECT_LE(l.top + l.box.rows, c.size.rows);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testing_support::caseName(info.param.terminal); });

TEST(TerminalLayoutSize, TheCellSizeToldStandsInWhereTheKernelHasNoPixels)
{
    EXPECT_EQ(platform::withCellSize({100, 40, 0, 0}, 10, 20), (TerminalSize{100, 40, 1000, 800}));
    EXPECT_EQ(platform::withCellSize({100, 40, 900, 700}, 10, 20), (TerminalSize{100, 40, 900, 700}));
    EXPECT_EQ(platform::withCellSize({100, 40, 0, 0}, 0, 0), (TerminalSize{100, 40, 0, 0}));
}

// Sizes from a hostile terminal or kernel: whatever they say, the picture
// stays within the terminal, at most 8 times the frame, and the pixels made
// for it are bounded, computed without overflow.
TEST(TerminalLayoutBounds, HostileSizesGiveABoundedPicture)
{
    constexpr int kBig = 65535, kHuge = 2147483647;
    const struct {
        const char* what;
        TerminalSize size;
        ImageLimit limit;
    } cases[] = {
        {"cells of 1000 x 1000 told on 80 x 24", platform::withCellSize({80, 24, 0, 0}, 1000, 1000), {}},
        {"cells of 9999 x 9999 told", platform::withCellSize({80, 24, 0, 0}, 9999, 9999), {}},
        {"cells of the largest int told", platform::withCellSize({80, 24, 0, 0}, kHuge, kHuge), {}},
        {"a text area of 65535 x 65535 on 80 x 24", {80, 24, kBig, kBig}, {}},
        {"65535 x 65535 cells, no pixels", {kBig, kBig, 0, 0}, {}},
        {"65535 x 65535 cells of 256 x 256", platform::withCellSize({kBig, kBig, 0, 0}, 256, 256), {}},
        {"one cell of 65535 pixels", {1, 1, kBig, kBig}, {}},
        {"an image limit of the largest int", {80, 24, 80 * 1000, 24 * 1000}, {kHuge, kHuge}},
        {"sizes below zero", {-5, -7, -100, -100}, {-1, -1}},
        {"the largest ints", {kHuge, kHuge, kHuge, kHuge}, {kHuge, kHuge}},
    };
    for (const auto& c : cases)
        for (const PixelMode mode : {PixelMode::symbols, PixelMode::sixel, PixelMode::kitty}) {
            const Layout l = platform::layoutFor(mode, c.size, c.limit, 640, 480);
            const std::string where = std::string(c.what) + ", mode " + std::to_string(static_cast<int>(mode));
            EXPECT_GE(l.scale, 1) << where;
            EXPECT_LE(l.scale, 8) << where;
            EXPECT_GE(l.box.columns, 1) << where;
            EXPECT_GE(l.box.rows, 1) << where;
            EXPECT_LE(l.left + l.box.columns, std::max(c.size.columns, 1)) << where;
            EXPECT_LE(l.top + l.box.rows, std::max(c.size.rows, 1)) << where;
            // What is made for the picture: the image, or libchafa's 8 x 8 pixels a cell.
            const long long pixels =
                l.pixels == PixelMode::symbols
                    ? 64LL * l.box.columns * l.box.rows
                    : static_cast<long long>(l.reducedWidth) * l.scale * l.reducedHeight * l.scale;
            EXPECT_LE(pixels, 5120LL * 3840 * 2) << where;
            EXPECT_LE(static_cast<long long>(l.reducedWidth) * l.reducedHeight, 1280LL * 960) << where;
        }
}

}  // namespace
