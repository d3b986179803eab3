// The terminal driver's block symbols, read back through a model of the
// terminal's screen: with every quadrant symbol each cell shows its two
// colours exactly; with the few a Linux console font has, every lit cell is
// still lit, white stays white, and only those characters are used. Redrawn,
// the screen ends as a fresh picture would; black costs one space a cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/frame_reduction.h"
#include "platform/terminal/terminal_blocks.h"
#include "platform/terminal/terminal_canvas.h"
#include "platform/terminal/terminal_layout.h"
#include "platform/terminal/terminal_symbols.h"
#include "terminal_cells.h"

namespace {

using platform::BlockSymbols;
using platform::ColourMode;
using platform::Frame;
using platform::Layout;
using testing_support::CellScreen;

void plot(Frame& f, int x, int y, std::uint8_t colour)
{
    if (x >= 0 && y >= 0 && x < f.width && y < f.height)
        f.pixels[static_cast<std::size_t>(y) * f.width + x] = colour;
}

// White axes, a light red wave, a blue and a dark grey line across it, and a
// caption: bright and dark colours side by side in many cells.
Frame testFrame(double phase = 0)
{
    Frame f(640, 480);
    for (int x = 0; x < 640; ++x) {
        plot(f, x, 239, 15);
        plot(f, x, 239 - static_cast<int>(150 * std::sin(x / 60.0 + phase)), 12);
        plot(f, x, x * 480 / 640, 1);
        plot(f, x, 100 + x / 8, 8);
    }
    for (int y = 0; y < 480; ++y)
        plot(f, 319, y, 15);
    for (int y = 5; y < 13; ++y)
        for (int x = 5; x < 29; x += 2)
            plot(f, x, y, 15);
    f.texts.push_back({5, 5, 15, "Sin"});
    return f;
}

Layout layoutOf(int columns, int rows)
{
    return platform::layoutFor(platform::PixelMode::symbols, {columns, rows, 0, 0}, {}, 640, 480);
}

// What the cells are to show: the frame reduced to them, two colours a cell,
// the caption's cells blanked.
Frame expectedPicture(const Frame& frame, const Layout& layout)
{
    Frame picture = platform::reduceFrame(frame, layout.reducedWidth, layout.reducedHeight);
    platform::clearTextCells(picture, frame, layout.box);
    platform::keepTwoColoursPerCell(picture, 2, 2);
    return picture;
}

// A cell's four pixels as the screen shows them (-1: the terminal's own
// colour), or nothing for a character that is no block symbol.
std::optional<std::array<int, 4>> shown(const CellScreen::Cell& cell)
{
    const int quadrants = testing_support::blockQuadrants(cell.character);
    if (quadrants < 0)
        return std::nullopt;
    std::array<int, 4> p{};
    for (int i = 0; i < 4; ++i)
        p[static_cast<std::size_t>(i)] = quadrants & (1 << i) ? cell.foreground : cell.background;
    return p;
}

std::array<int, 4> wanted(const Frame& picture, int column, int row)
{
    return {picture.at(2 * column, 2 * row), picture.at(2 * column + 1, 2 * row),
            picture.at(2 * column, 2 * row + 1), picture.at(2 * column + 1, 2 * row + 1)};
}

struct SymbolCase {
    const char* name;
    ColourMode colours;
    BlockSymbols symbols;
    bool exact;  // every cell its colours exactly
};

void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.name; }

class BlockSymbolsReadBack : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(BlockSymbolsReadBack, ShowTheCellsAsTheSymbolsAllow)
{
    const SymbolCase& c = GetParam();
    for (const auto& [columns, rows] : {std::pair{80, 24}, std::pair{160, 50}, std::pair{250, 70}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        const Layout layout = layoutOf(columns, rows);
        const Frame frame = testFrame();
        platform::SymbolOutput output(layout, c.colours, c.symbols);
        CellScreen screen(columns, rows, c.colours == ColourMode::linuxConsole);
        screen.write(output.draw(frame));
        const Frame picture = expectedPicture(frame, layout);
        const std::vector<platform::CellText> texts = platform::textsInCells(frame, layout.box);
        ASSERT_EQ(texts.size(), 1u);
        int failures = 0;
        for (int row = 0; row < layout.box.rows && failures < 5; ++row)
            for (int column = 0; column < layout.box.columns && failures < 5; ++column) {
                const CellScreen::Cell& cell = screen.at(layout.left + column, layout.top + row);
                const std::string where = std::to_string(column) + "," + std::to_string(row);
                const bool inText = row == texts[0].row && column >= texts[0].column &&
                                    column < texts[0].column + static_cast<int>(texts[0].text.size());
                if (inText) {
                    EXPECT_EQ(cell.character, static_cast<char32_t>(texts[0].text[static_cast<std::size_t>(column - texts[0].column)])) << where;
                    EXPECT_EQ(cell.foreground, 15) << where;
                    continue;
                }
                const auto p = shown(cell);
                ASSERT_TRUE(p) << "not a block symbol at " << where;
                const int quadrants = testing_support::blockQuadrants(cell.character);
                failures += !(c.symbols & (1u << quadrants));
                EXPECT_TRUE(c.symbols & (1u << quadrants)) << "a symbol the font lacks at " << where;
                const std::array<int, 4> w = wanted(picture, column, row);
                if (c.exact) {
                    failures += *p != w;
                    EXPECT_EQ(*p, w) << where;
                    continue;
                }
                const auto lit = [](const std::array<int, 4>& a) {
                    return std::any_of(a.begin(), a.end(), [](int v) { return v > 0; });
                };
                const auto has = [](const std::array<int, 4>& a, int v) {
                    return std::find(a.begin(), a.end(), v) != a.end();
                };
                const bool ok = lit(*p) == lit(w) && (!has(w, 15) || has(*p, 15)) &&
                                (w[0] != w[1] || w[0] != w[2] || w[0] != w[3] || *p == w);
                failures += !ok;
                EXPECT_TRUE(ok) << "cell " << where << " shows " << (*p)[0] << " " << (*p)[1] << " "
                                << (*p)[2] << " " << (*p)[3] << " for " << w[0] << " " << w[1] << " " << w[2]
                                << " " << w[3];
            }
    }
}

constexpr BlockSymbols kHalves = 0x8001 | 1 << 3 | 1 << 5 | 1 << 10 | 1 << 12;  // ▀ ▌ ▐ ▄

INSTANTIATE_TEST_SUITE_P(
    Modes, BlockSymbolsReadBack,
    ::testing::Values(SymbolCase{"truecolor", ColourMode::truecolor, platform::kEveryBlockSymbol, true},
                      SymbolCase{"256", ColourMode::indexed256, platform::kEveryBlockSymbol, true},
                      SymbolCase{"16", ColourMode::indexed16, platform::kEveryBlockSymbol, true},
                      SymbolCase{"console_all", ColourMode::linuxConsole, platform::kEveryBlockSymbol, false},
                      SymbolCase{"console_halves", ColourMode::linuxConsole, kHalves, false},
                      SymbolCase{"console_common", ColourMode::linuxConsole, platform::kSpaceAndFullBlock, false},
                      SymbolCase{"truecolor_common", ColourMode::truecolor, platform::kSpaceAndFullBlock, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the rows that changed are written again, starting from whatever
// colours the last row left: the screen ends as a fresh picture's would.
TEST(BlockSymbolsRedrawn, EndAsAFreshPicture)
{
    for (const ColourMode colours : {ColourMode::truecolor, ColourMode::linuxConsole}) {
        const Layout layout = layoutOf(120, 40);
        const bool console = colours == ColourMode::linuxConsole;
        platform::SymbolOutput output(layout, colours);
        CellScreen redrawn(120, 40, console);
        redrawn.write(output.draw(testFrame()));
        const std::string again = output.draw(testFrame(1.0));
        redrawn.write(again);
        platform::SymbolOutput fresh(layout, colours);
        CellScreen once(120, 40, console);
        const std::string whole = fresh.draw(testFrame(1.0));
        once.write(whole);
        EXPECT_LT(again.size(), whole.size()) << "rows that did not change are not written";
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 120; ++column)
                ASSERT_EQ(shown(redrawn.at(column, row)), shown(once.at(column, row)))
                    << column << "," << row;
        EXPECT_EQ(output.draw(testFrame(1.0)), "\033[0m") << "nothing changed";
    }
}

// Black is a space on a black background set once, not a sequence a cell.
TEST(BlockSymbolsBytes, BlackIsOneSpaceACell)
{
    const Layout layout = layoutOf(10, 4);
    ASSERT_EQ(layout.box.columns, 10);
    ASSERT_EQ(layout.box.rows, 4);
    platform::SymbolOutput output(layout, ColourMode::truecolor);
    const std::string row(10, ' ');
    EXPECT_EQ(output.draw(Frame(640, 480)), "\033[1;1H\033[48;2;0;0;0m" + row + "\033[2;1H" + row + "\033[3;1H" +
                                                row + "\033[4;1H" + row + "\033[0m");
}

// The block symbols among a font's characters.
TEST(BlockSymbolsAmong, AFontsCharacters)
{
    const struct {
        const char* font;
        std::u32string characters;
        BlockSymbols expected;
    } cases[] = {
        {"shades and the full block, as Debian's console fonts", U"AB\u2591\u2592\u2588", platform::kSpaceAndFullBlock},
        {"code page 437's halves", U"\u2580\u2584\u258C\u2590\u2588 a", kHalves},
        {"no block symbol at all", U"abc", 1},
        {"all sixteen", U" \u2598\u259D\u2580\u2596\u258C\u259E\u259B\u2597\u259A\u2590\u259C\u2584\u2599\u259F\u2588",
         platform::kEveryBlockSymbol},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::blockSymbolsAmong(std::span(c.characters.data(), c.characters.size())), c.expected)
            << c.font;
}

}  // namespace
