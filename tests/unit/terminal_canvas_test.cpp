// The terminal driver's fitting of a frame: the picture's size in cells, and
// the two colours a character cell can show.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/frame_reduction.h"
#include "platform/palette.h"
#include "platform/terminal/terminal_canvas.h"

namespace {

using platform::CellBox;
using platform::Frame;
using platform::fitCells;

struct FitCase {
    int columns, rows, cellWidth, cellHeight;
    CellBox expected;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.columns << "x" << c.rows << " cells of " << c.cellWidth << "x" << c.cellHeight;
}

class FitCells : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitCells, KeepsFourToThreeWithinTheTerminal)
{
    const FitCase& c = GetParam();
    const CellBox box = fitCells(c.columns, c.rows, c.cellWidth, c.cellHeight, 640, 480);
    EXPECT_EQ(box.columns, c.expected.columns);
    EXPECT_EQ(box.rows, c.expected.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FitCells,
    ::testing::Values(FitCase{80, 24, 1, 2, {64, 24}},      // height bound
                      FitCase{100, 40, 1, 2, {100, 38}},    // width bound
                      FitCase{200, 60, 1, 2, {160, 60}},
                      FitCase{80, 24, 10, 20, {64, 24}},    // cell size in pixels
                      FitCase{80, 24, 9, 16, {57, 24}},     // a squarer cell: narrower picture
                      FitCase{1, 1, 1, 2, {1, 1}},          // never empty
                      FitCase{300, 2, 1, 2, {5, 2}}));

// What a 2 x 2 cell keeps of its colours, row by row.
struct CellCase {
    std::vector<std::uint8_t> before, after;
};

void PrintTo(const CellCase& c, std::ostream* os)
{
    for (const int p : c.before)
        *os << p << " ";
}

class KeepTwoColours : public ::testing::TestWithParam<CellCase> {};

TEST_P(KeepTwoColours, LeavesAtMostTheTwoMostProminent)
{
    Frame f(2, 2);
    f.pixels = GetParam().before;
    platform::keepTwoColoursPerCell(f, 2, 2);
    EXPECT_EQ(f.pixels, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, KeepTwoColours,
    ::testing::Values(CellCase{{0, 0, 0, 0}, {0, 0, 0, 0}},
                      CellCase{{0, 12, 0, 0}, {0, 12, 0, 0}},
                      CellCase{{15, 15, 12, 0}, {15, 15, 12, 12}},   // a curve across an axis
                      CellCase{{1, 12, 14, 15}, {14, 14, 14, 15}},
                      CellCase{{12, 13, 12, 13}, {12, 13, 12, 13}}));

TEST(KeepTwoColours, WorksCellByCellWithPartCellsAtTheEdges)
{
    Frame f(3, 1);
    f.pixels = {12, 14, 15};  // cells {12, 14} and {15}
    platform::keepTwoColoursPerCell(f, 2, 1);
    EXPECT_EQ(f.pixels, (std::vector<std::uint8_t>{12, 14, 15}));
    Frame g(5, 1);
    g.pixels = {0, 0, 12, 14, 15};  // cells {0, 0, 12, 14} and {15}
    platform::keepTwoColoursPerCell(g, 4, 1);
    EXPECT_EQ(g.pixels, (std::vector<std::uint8_t>{12, 12, 12, 14, 15}));
}

TEST(FrameToRgba, RepeatsEachPixelAndPadsWithOpaqueBlack)
{
    Frame f(2, 1);
    f.pixels = {12, 15};
    const std::vector<std::uint8_t> rgba = platform::frameToRgba(f, 2, 5, 3);
    ASSERT_EQ(rgba.size(), 5u * 3 * 4);
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = &rgba[static_cast<std::size_t>(y * 5 + x) * 4];
        return std::tuple{p[0], p[1], p[2], p[3]};
    };
    using T = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>;
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(at(0, y), (T{255, 85, 85, 255}));
        EXPECT_EQ(at(1, y), (T{255, 85, 85, 255}));
        EXPECT_EQ(at(2, y), (T{255, 255, 255, 255}));
        EXPECT_EQ(at(3, y), (T{255, 255, 255, 255}));
        EXPECT_EQ(at(4, y), (T{0, 0, 0, 255}));
    }
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(at(x, 2), (T{0, 0, 0, 255}));
}

// Texts go where their first character starts, on the row of their middle;
// what goes past the picture's right edge is cut, unprintable bytes are spaces.
TEST(TerminalCanvas, TextsAsCharactersOnTheCells)
{
    Frame f(640, 480);
    f.texts = {{5, 5, 15, "Sin"},
               {320, 236, 12, "mid"},
               {600, 0, 14, "cut here"},
               {0, 470, 9, "a\tb\xe9"},
               {-8, 5, 15, "off"},
               {0, 476, 15, "below"}};
    const std::vector<platform::CellText> cells = platform::textsInCells(f, CellBox{64, 24});
    const std::vector<platform::CellText> expected = {{0, 0, 15, "Sin"},
                                                      {32, 12, 12, "mid"},
                                                      {60, 0, 14, "cut "},
                                                      {0, 23, 9, "a b "}};
    EXPECT_EQ(cells, expected);
}

TEST(TerminalCanvas, TextsAreCharactersOnlyWhereBlocksCannotShowTheFont)
{
    const Frame f(640, 480);
    EXPECT_TRUE(platform::textTooSmallForCells(f, CellBox{64, 24}));    // 80 x 24
    EXPECT_TRUE(platform::textTooSmallForCells(f, CellBox{320, 120}));  // 2 x 4 pixels a cell
    EXPECT_FALSE(platform::textTooSmallForCells(f, CellBox{320, 240}));  // 2 x 2: exact
}

// Where the texts are written as characters, every cell their glyphs reach
// into is blank, and only those: a frame of 32 x 16 lit pixels in 4 x 2 cells
// of 8 x 8 frame pixels each.
TEST(TerminalCanvas, TextCellsAreBlankWhereTheGlyphsReach)
{
    const struct {
        int x, y;
        const char* text;
        const char* cells;  // the cells left lit, row by row ('#' lit, '.' blank)
    } cases[] = {
        {2, 1, "A", "..##..##"},   // across two cells and two rows
        {8, 8, "A", "#####.##"},   // on a cell's edges: that cell alone...
        {8, 8, "AB", "#####..#"},  // ...or two
        {-20, 0, "AB", "########"},  // wholly outside the frame
        {28, 12, "AB", "#######."},  // cut off at the edge
    };
    for (const auto& c : cases) {
        platform::Frame frame(32, 16);
        std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint8_t{15});
        frame.texts.push_back({c.x, c.y, 15, c.text});
        const platform::CellBox box{4, 2};
        platform::Frame picture = platform::reduceFrame(frame, 8, 4);
        platform::clearTextCells(picture, frame, box);
        std::string cells;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column) {
                int lit = 0;
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 2; ++x)
                        lit += picture.at(column * 2 + x, row * 2 + y) != 0;
                EXPECT_TRUE(lit == 0 || lit == 4) << c.x << "," << c.y << ": whole cells";
                cells += lit ? '#' : '.';
            }
        EXPECT_EQ(cells, c.cells) << c.text << " at " << c.x << "," << c.y;
    }
}

}  // namespace
