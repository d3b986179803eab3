/*
 * Plays terminal output into a grid of cells, so that a test can look up what stands where. write
 * splits the bytes into control sequences and characters; control moves the cursor or passes
 * colour codes on, and put stores a character with the colours then in force. Cursor, colours and
 * bold last from one write to the next, but a sequence or character must be whole within one call.
 * blockQuadrants then turns a character read back into the pixels it inks.
 */
#pragma once
// A terminal screen as the tests read the block-symbol output back: cursor
// moves (CSI row ; column H), colours (SGR 0, 1, 22, 30-37, 90-97, 40-47,
// 100-107, 38/48;2;r;g;b and 38/48;5;n, all as palette colours) and UTF-8
// characters, each cell its character and colours. As the Linux console
// does, 90-97 may set bold, which keeps 30-37 bright until 22 or 0, and
// 100-107 give the dark backgrounds.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/palette.h"

namespace testing_support {

class CellScreen {
public:
    struct Cell {
        char32_t character = U' ';
        int foreground = -1, background = -1;  // palette colours; -1 the terminal's own
    };

    CellScreen(int columns, int rows, bool linuxConsole = false)
        : columns_(columns), rows_(rows), linux_(linuxConsole),
          cells_(static_cast<std::size_t>(columns) * rows)
    {
    }

    void write(const std::string& bytes)
    {
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                std::size_t end = i + 2;
                // Parameters run up to the first byte from 0x40 to 0x7e, which names the command:
                // "5;9H" gives "5;9" and 'H'. If the bytes end before it, the rest is dropped.
                while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e))
                    ++end;
                if (end == bytes.size())
                    return;
                control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
                continue;
            }
            const auto c = static_cast<unsigned char>(bytes[i]);
            // The first byte tells how many more follow, and the mask keeps its own bits. U+2580
            // comes as e2 96 80: e2 gives 2 with two to follow, then 0x96, then 0x2580.
            int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
            char32_t ch = extra > 0 ? c & (0x3f >> extra) : c;
            for (++i; extra > 0 && i < bytes.size(); --extra, ++i)
                ch = (ch << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3f);
            put(ch);
        }
    }

    const Cell& at(int column, int row) const
    {
        // Both count from 0 and are not checked, so they must lie within the screen.
        return cells_[static_cast<std::size_t>(row) * columns_ + column];
    }

    // The palette colour nearest to an RGB colour.
    static int nearest(int r, int g, int b)
    {
        int best = 0;
        long least = -1;
        for (int i = 0; i < 16; ++i) {
            const platform::Rgb& c = platform::kPalette[static_cast<std::size_t>(i)];
            const long d = (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
            // Only a smaller distance replaces the best, so of two equally near colours the lower
            // index wins.
            if (least < 0 || d < least)
                best = i, least = d;
        }
        return best;
    }

private:
    void put(char32_t ch)
    {
        if (column_ < columns_ && row_ < rows_) {
            // Bold is applied as the cell is stored and foreground_ stays dark, so 22 can undo it:
            // after 1 and 31 cells get 12, after 22 they get 4.
            const int fg = linux_ && bold_ && foreground_ >= 0 && foreground_ < 8 ? foreground_ + 8 : foreground_;
            cells_[static_cast<std::size_t>(row_) * columns_ + column_] = {ch, fg, background_};
        }
        // The cursor also moves beyond the right edge, where characters are dropped: nothing wraps
        // or scrolls.
        ++column_;
    }

    void control(const std::string& parameters, char final)
    {
        if (parameters.find_first_not_of("0123456789;") != std::string::npos)
            return;  // a private mode, no colours nor cursor
        std::vector<int> v;
        // Running while start <= size makes an empty part count as 0, also at the end: "" gives
        // {0} and "5;" gives {5, 0}. So v is never empty, and a bare "m" resets.
        for (std::size_t start = 0; start <= parameters.size();) {
            const std::size_t end = std::min(parameters.find(';', start), parameters.size());
            v.push_back(end > start ? std::stoi(parameters.substr(start, end - start)) : 0);
            start = end + 1;
        }
        if (final == 'H') {
            // The terminal counts from 1 and takes 0 or nothing as 1: "3;10" sets row_ 2 and
            // column_ 9.
            row_ = std::max(v[0], 1) - 1;
            column_ = v.size() > 1 ? std::max(v[1], 1) - 1 : 0;
        } else if (final == 'm') {
            colours(v);
        }
    }

    static int fromAnsi(int n, bool bright)
    {
        // ANSI has red in the lowest bit and blue in the highest, the palette the other way round:
        // red 1 becomes 4, blue 4 becomes 1.
        constexpr int kPaletteIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return kPaletteIndex[n & 7] + (bright ? 8 : 0);
    }

    static int from256(int n)
    {
        if (n < 16)
            return fromAnsi(n & 7, n >= 8);
        if (n >= 232)
            return nearest(8 + 10 * (n - 232), 8 + 10 * (n - 232), 8 + 10 * (n - 232));
        const auto level = [](int i) { return i == 0 ? 0 : 55 + 40 * i; };
        // What is left is a cube of 6 x 6 x 6 colours: 196 becomes 180, so the levels are 5, 0, 0
        // and the colour 255, 0, 0.
        n -= 16;
        return nearest(level(n / 36), level(n / 6 % 6), level(n % 6));
    }

    void colours(const std::vector<int>& v)
    {
        // 38 and 48 also step k over their own values, which would otherwise be read as codes: the
        // 1 in 38;5;1 would set bold.
        for (std::size_t k = 0; k < v.size(); ++k) {
            const int p = v[k];
            if (p == 0)
                foreground_ = background_ = -1, bold_ = false;
            else if (p == 1)
                bold_ = true;
            else if (p == 22)
                bold_ = false;
            else if (p >= 30 && p <= 37)
                foreground_ = fromAnsi(p - 30, false);
            else if (p >= 90 && p <= 97)
                foreground_ = linux_ ? fromAnsi(p - 90, false) : fromAnsi(p - 90, true), bold_ = bold_ || linux_;
            else if (p >= 40 && p <= 47)
                background_ = fromAnsi(p - 40, false);
            else if (p >= 100 && p <= 107)
                background_ = fromAnsi(p - 100, !linux_);
            else if ((p == 38 || p == 48) && k + 2 < v.size() && v[k + 1] == 5)
                (p == 38 ? foreground_ : background_) = from256(v[k + 2]), k += 2;
            else if ((p == 38 || p == 48) && k + 4 < v.size() && v[k + 1] == 2)
                (p == 38 ? foreground_ : background_) = nearest(v[k + 2], v[k + 3], v[k + 4]), k += 4;
        }
    }

    int columns_, rows_;
    bool linux_;
    std::vector<Cell> cells_;
    int column_ = 0, row_ = 0;
    int foreground_ = -1, background_ = -1;
    bool bold_ = false;
};

// Which of a cell's 2 x 2 pixels (bits: top-left, top-right, bottom-left,
// bottom-right) a block symbol inks, or -1 for no block symbol.
inline int blockQuadrants(char32_t c)
{
    // The index is the bit mask itself: U+2580, the upper half, stands at 3 = 1 + 2. A space gives
    // 0, not -1.
    constexpr char32_t kSymbols[16] = {U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C',
                                       U'\u259E', U'\u259B', U'\u2597', U'\u259A', U'\u2590', U'\u259C',
                                       U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
    for (int m = 0; m < 16; ++m)
        if (kSymbols[m] == c)
            return m;
    return -1;
}

}  // namespace testing_support
