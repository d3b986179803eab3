#include "platform/terminal/terminal_symbols.h"

#include <algorithm>

#include "platform/frame_reduction.h"
#include "platform/palette.h"
#include "platform/terminal/terminal_canvas.h"

namespace platform {

namespace {

// A cell as a number, so rows compare cheaply: its first (most prominent)
// colour, its second, the first colour's quadrants; or a character of a text
// in its colour.
constexpr std::uint32_t kText = 1u << 12;

std::uint32_t blockCell(int first, int second, int quadrants)
{
    return static_cast<std::uint32_t>(first | second << 4 | quadrants << 8);
}

// A cell of 2 × 2 pixels (top-left, top-right, bottom-left, bottom-right) of
// two colours at most; without colours, its lit pixels.
std::uint32_t blockCell(const std::array<std::uint8_t, 4>& p, bool plain)
{
    const std::array<int, 16>& rank = rankByLuminance();
    int first = p[0], second = p[0];
    for (const int c : p)
        if (rank[static_cast<std::size_t>(c)] > rank[static_cast<std::size_t>(first)])
            first = c;
    int quadrants = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        quadrants |= (plain ? p[i] != 0 : p[i] == first) ? 1 << i : 0;
        second = p[i] != first ? p[i] : second;
    }
    return plain ? blockCell(15, 0, quadrants) : blockCell(first, second, quadrants);
}

std::uint32_t textCell(char c, std::uint8_t colour)
{
    return kText | (colour & 15u) | static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16;
}

// What drawing a cell whose first colour covers `quadrants` as `symbol` costs:
// 64 for each lit pixel shown black; for each shown in another colour or
// only approximately (a background that cannot show the colour exactly) 8
// where that is the first, the brighter colour, so that white stays white,
// and 1 where it is the second. Swapped, the first colour is the background.
// secondKind: 0 for black, 1 for a colour the background shows exactly, 2
// for one it does not.
int cost(int quadrants, int symbol, bool swapped, int secondKind, bool firstExact)
{
    const bool secondBlack = secondKind == 0, secondExact = secondKind != 2;
    int total = 0;
    for (int bit = 1; bit < 16; bit <<= 1) {
        const bool wantsFirst = (quadrants & bit) != 0;
        const bool inked = (symbol & bit) != 0;
        if (wantsFirst == (inked != swapped))
            total += inked || (wantsFirst ? firstExact : secondExact) ? 0 : wantsFirst ? 8 : 1;
        else
            total += !wantsFirst ? 1 : secondBlack ? 64 : 8;
    }
    return total;
}

// The nearest of the 256-colour palette's colours 16 … 255 (the cube and the
// greys; the first 16 are the terminal's own to change).
int nearest256(const Rgb& c)
{
    const auto level = [](int i) { return i == 0 ? 0 : 55 + 40 * i; };
    int best = 16;
    long bestDistance = -1;
    for (int n = 16; n < 256; ++n) {
        const int r = n < 232 ? level((n - 16) / 36) : 8 + 10 * (n - 232);
        const int g = n < 232 ? level((n - 16) / 6 % 6) : r;
        const int b = n < 232 ? level((n - 16) % 6) : r;
        const long d = (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
        if (bestDistance < 0 || d < bestDistance)
            best = n, bestDistance = d;
    }
    return best;
}

// The terminal's eight colours are red, green, blue bits; the palette's blue,
// green, red.
int ansi(int index)
{
    constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[index & 7];
}

// The Linux console has eight backgrounds: a bright colour's is its dark one,
// dark grey's the light grey, so that no lit colour turns black.
int consoleBackground(int index)
{
    return index < 8 ? index : index == 8 ? 7 : index - 8;
}

}  // namespace

SymbolOutput::SymbolOutput(const Layout& layout, ColourMode colours, BlockSymbols symbols)
    : layout_(layout), colours_(colours)
{
    for (int c = 0; c < 16; ++c)
        setParameters(c);
    for (int kind = 0; kind < 6; ++kind)
        for (int quadrants = 0; quadrants < 16; ++quadrants)
            chooseWays(kind, quadrants, symbols);
}

// The SGR parameters of palette colour c, and the colour its background shows.
void SymbolOutput::setParameters(int c)
{
    const Rgb& rgb = kPalette[static_cast<std::size_t>(c)];
    const auto i = static_cast<std::size_t>(c);
    sentBackground_[i] = colours_ == ColourMode::linuxConsole ? consoleBackground(c) : c;
    switch (colours_) {
    case ColourMode::truecolor: {
        const std::string value = std::to_string(rgb.r) + ';' + std::to_string(rgb.g) + ';' + std::to_string(rgb.b);
        foregrounds_[i] = "38;2;" + value;
        backgrounds_[i] = "48;2;" + value;
        break;
    }
    case ColourMode::indexed256:
        foregrounds_[i] = "38;5;" + std::to_string(nearest256(rgb));
        backgrounds_[i] = "48;5;" + std::to_string(nearest256(rgb));
        break;
    case ColourMode::indexed16:
    case ColourMode::linuxConsole:
        foregrounds_[i] = std::to_string((c < 8 ? 30 : 90) + ansi(c));
        backgrounds_[i] = colours_ == ColourMode::linuxConsole ? std::to_string(40 + ansi(consoleBackground(c)))
                                                               : std::to_string((c < 8 ? 40 : 100) + ansi(c));
        break;
    case ColourMode::plain: break;
    }
}

// The least costly symbol among those of the font for a kind of cell, with
// its first colour as foreground and as background; both where they cost
// the same. Without colours the symbols ink the lit pixels in the terminal's
// own, never swapped.
void SymbolOutput::chooseWays(int kind, int quadrants, BlockSymbols symbols)
{
    const auto k = static_cast<std::size_t>(kind), q = static_cast<std::size_t>(quadrants);
    int best = 1 << 30;
    for (int swapped = 0; swapped <= (colours_ != ColourMode::plain ? 1 : 0); ++swapped) {
        Choice choice{};
        int least = 1 << 30;
        for (int s = 0; s < 16; ++s) {
            const int c = cost(quadrants, s, swapped != 0, kind / 2, kind % 2 != 0);
            if ((symbols & (1u << s)) != 0 && c < least)
                least = c, choice = {static_cast<std::uint8_t>(s), swapped != 0};
        }
        if (least < best)
            choiceCount_[k][q] = 0, best = least;
        if (least == best)
            choices_[k][q][choiceCount_[k][q]++] = choice;
    }
}

std::string SymbolOutput::draw(const Frame& frame)
{
    std::vector<std::uint32_t> cells = cellsOf(frame);
    const auto columns = static_cast<std::size_t>(layout_.box.columns);
    std::string out;
    Colours now;  // each draw starts after a reset
    for (int row = 0; row < layout_.box.rows; ++row) {
        const auto start = static_cast<std::size_t>(row) * columns;
        if (cells_.size() == cells.size() &&
            std::equal(cells.begin() + static_cast<std::ptrdiff_t>(start),
                       cells.begin() + static_cast<std::ptrdiff_t>(start + columns),
                       cells_.begin() + static_cast<std::ptrdiff_t>(start)))
            continue;
        out += cursorTo(layout_.left, layout_.top + row);
        encodeRow(out, &cells[start], now);
    }
    out += "\033[0m";
    cells_ = std::move(cells);
    return out;
}

// The frame reduced to the picture's cells, two colours at most a cell, with
// the texts in place where they are written as characters.
std::vector<std::uint32_t> SymbolOutput::cellsOf(const Frame& frame) const
{
    const CellBox box = layout_.box;
    Frame picture = frameForLayout(frame, layout_);
    const bool texts = textTooSmallForCells(frame, box);
    if (texts)
        clearTextCells(picture, frame, box);
    keepTwoColoursPerCell(picture, kSubCells, kSubCells);
    const bool plain = colours_ == ColourMode::plain;
    std::vector<std::uint32_t> cells(static_cast<std::size_t>(box.columns) * box.rows);
    for (int row = 0; row < box.rows; ++row)
        for (int column = 0; column < box.columns; ++column) {
            const std::uint8_t* top = &picture.pixels[static_cast<std::size_t>(2 * row) * picture.width + 2 * column];
            cells[static_cast<std::size_t>(row) * box.columns + column] =
                blockCell({top[0], top[1], top[picture.width], top[picture.width + 1]}, plain);
        }
    if (texts)
        for (const CellText& t : textsInCells(frame, box))
            for (std::size_t i = 0; i < t.text.size(); ++i)
                cells[static_cast<std::size_t>(t.row) * box.columns + t.column + i] = textCell(t.text[i], t.colour);
    return cells;
}

void SymbolOutput::encodeRow(std::string& out, const std::uint32_t* cells, Colours& now) const
{
    for (int column = 0; column < layout_.box.columns; ++column)
        encodeCell(out, cells[column], now);
}

// One cell, in whichever of its best ways changes fewer colours (the first
// colour as foreground where that ties).
void SymbolOutput::encodeCell(std::string& out, std::uint32_t cell, Colours& now) const
{
    const int first = static_cast<int>(cell & 15), second = static_cast<int>(cell >> 4 & 15);
    if (cell & kText) {
        const char c = static_cast<char>(cell >> 16);
        setColours(out, now, c == ' ' ? -1 : first, 0);
        out += c;
        return;
    }
    const auto exact = [&](int c) { return sentBackground_[static_cast<std::size_t>(c)] == c; };
    const int kind = (second == 0 ? 0 : exact(second) ? 1 : 2) * 2 + (exact(first) ? 1 : 0);
    const auto quadrants = static_cast<std::size_t>(cell >> 8 & 15);
    const auto& choices = choices_[static_cast<std::size_t>(kind)][quadrants];
    const int count = choiceCount_[static_cast<std::size_t>(kind)][quadrants];
    const auto colours = [&](const Choice& c) {
        const int fg = c.swapped ? second : first, bg = c.swapped ? first : second;
        return Colours{c.symbol != 0 ? fg : -1,
                       c.symbol != 15 ? sentBackground_[static_cast<std::size_t>(bg)] : -1};
    };
    const auto changes = [&](const Choice& c) {
        const Colours want = colours(c);
        return (want.foreground >= 0 && want.foreground != now.foreground) +
               (want.background >= 0 && want.background != now.background);
    };
    // Black is never the ink: after a black foreground, every black cell would
    // be a full block of it (three bytes) rather than a space (one).
    const auto inksBlack = [&](const Choice& c) { return c.symbol != 0 && (c.swapped ? second : first) == 0; };
    Choice chosen = choices[0];
    if (count > 1 && inksBlack(choices[0]) != inksBlack(choices[1]))
        chosen = inksBlack(choices[0]) ? choices[1] : choices[0];
    else if (count > 1 && changes(choices[1]) < changes(choices[0]))
        chosen = choices[1];
    const Colours want = colours(chosen);
    setColours(out, now, want.foreground, want.background);
    out += blockSymbolText(chosen.symbol);
}

// The SGR sequence for the colours that change; -1 where any will do.
void SymbolOutput::setColours(std::string& out, Colours& now, int foreground, int background) const
{
    if (colours_ == ColourMode::plain)
        return;
    const bool fg = foreground >= 0 && foreground != now.foreground;
    const bool bg = background >= 0 && background != now.background;
    if (!fg && !bg)
        return;
    out += "\033[";
    if (fg) {
        // The Linux console's bright foregrounds set bold, which stays until
        // it is turned off: a dark colour after a bright one needs that.
        if (colours_ == ColourMode::linuxConsole && foreground < 8 && now.foreground >= 8)
            out += "22;";
        out += foregrounds_[static_cast<std::size_t>(foreground)];
        now.foreground = foreground;
    }
    if (bg) {
        if (fg)
            out += ';';
        out += backgrounds_[static_cast<std::size_t>(background)];
        now.background = background;
    }
    out += 'm';
}

}  // namespace platform
