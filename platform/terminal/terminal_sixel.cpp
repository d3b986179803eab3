#include "platform/terminal/terminal_sixel.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/palette.h"

namespace platform {

namespace {

constexpr int kBandHeight = 6;

int percent(std::uint8_t level)
{
    return (level * 100 + 127) / 255;
}

void appendPalette(std::string& out)
{
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        const Rgb& c = kPalette[i];
        out += '#' + std::to_string(i) + ";2;" + std::to_string(percent(c.r)) + ';' +
               std::to_string(percent(c.g)) + ';' + std::to_string(percent(c.b));
    }
}

// One run of the same sixel, with the repeat introducer where it is shorter.
void appendRun(std::string& out, char sixel, int count)
{
    if (count > 3)
        out += '!' + std::to_string(count) + sixel;
    else
        out.append(static_cast<std::size_t>(count), sixel);
}

// One band of six rows of the frame scaled by scale: for each colour, its
// sixel bits at each column, and whether it occurs at all. Made in one pass
// over the frame's pixels that the band covers, without the scaled frame.
struct Band {
    std::array<std::vector<std::uint8_t>, 16> bits;
    std::array<bool, 16> used{};

    void take(const Frame& frame, int scale, int top)
    {
        used.fill(false);
        for (std::vector<std::uint8_t>& b : bits)
            b.assign(static_cast<std::size_t>(frame.width) * scale, 0);
        for (int dy = 0; dy < kBandHeight && top + dy < frame.height * scale; ++dy) {
            const std::uint8_t* row = &frame.pixels[static_cast<std::size_t>((top + dy) / scale) * frame.width];
            for (int x = 0; x < frame.width; ++x) {
                const std::uint8_t colour = row[x];
                if (colour >= bits.size())
                    continue;  // no palette colour: left unpainted
                std::uint8_t* at = &bits[colour][static_cast<std::size_t>(x) * scale];
                for (int i = 0; i < scale; ++i)
                    at[i] |= static_cast<std::uint8_t>(1 << dy);
                used[colour] = true;
            }
        }
    }
};

// The sixels of one colour across one band, without the empty tail.
std::string colourRow(const std::vector<std::uint8_t>& bits)
{
    std::string row;
    char run = 0;
    int count = 0;
    int pendingEmpty = 0;  // empty sixels, written only if something follows
    for (const std::uint8_t b : bits) {
        const char sixel = static_cast<char>('?' + b);
        if (sixel == run) {
            ++count;
            continue;
        }
        if (count > 0) {
            if (run == '?') {
                pendingEmpty = count;
            } else {
                if (pendingEmpty > 0)
                    appendRun(row, '?', pendingEmpty);
                pendingEmpty = 0;
                appendRun(row, run, count);
            }
        }
        run = sixel;
        count = 1;
    }
    if (run != '?' && count > 0) {
        if (pendingEmpty > 0)
            appendRun(row, '?', pendingEmpty);
        appendRun(row, run, count);
    }
    return row;
}

}  // namespace

std::string encodeSixel(const Frame& frame, int scale)
{
    // P2 = 1: pixels no colour names keep what is beneath (there are none).
    const int width = frame.width * scale, height = frame.height * scale;
    std::string out = "\033P0;1;0q\"1;1;" + std::to_string(width) + ';' + std::to_string(height);
    appendPalette(out);
    Band band;
    for (int top = 0; top < height; top += kBandHeight) {
        band.take(frame, scale, top);
        bool first = true;
        for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
            if (!band.used[colour])
                continue;
            const std::string row = colourRow(band.bits[colour]);
            if (row.empty())
                continue;
            if (!first)
                out += '$';  // back to the band's start for the next colour
            out += '#' + std::to_string(colour) + row;
            first = false;
        }
        if (top + kBandHeight < height)
            out += '-';
    }
    out += "\033\\";
    return out;
}

std::string SixelOutput::draw(const Frame& frame)
{
    return cursorTo(layout_.left, layout_.top) + encodeSixel(frameForLayout(frame, layout_), layout_.scale);
}

}  // namespace platform
