#include "platform/terminal/terminal_sixel.h"

#include <algorithm>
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
// sixel bits at each column (a row of width bytes a colour), and which
// colours occur at all. Made in one pass over the frame's pixels the band
// covers, without the scaled frame.
struct Band {
    std::size_t width = 0;
    std::vector<std::uint8_t> bits;
    std::uint32_t used = 0;  // bit c: colour c occurs

    void take(const Frame& frame, int scale, int top)
    {
        width = static_cast<std::size_t>(frame.width) * scale;
        bits.resize(16 * width);
        for (std::size_t colour = 0; colour < 16; ++colour)
            if (used & (1u << colour))
                std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(colour * width), width, 0);
        std::uint32_t occurs = 0;  // kept apart from the member, in a register
        for (int dy = 0; dy < kBandHeight && top + dy < frame.height * scale; ++dy) {
            const std::uint8_t* row = &frame.pixels[static_cast<std::size_t>((top + dy) / scale) * frame.width];
            const auto bit = static_cast<std::uint8_t>(1 << dy);
            if (scale == 1)
                occurs |= takeRow(row, static_cast<std::size_t>(frame.width), bit);
            else
                occurs |= takeScaledRow(row, static_cast<std::size_t>(frame.width), scale, bit);
        }
        used = occurs;
    }

    // The bits of one row at the frame's own size; the colours that occur.
    // Its own loop: the one for any scale is several times slower.
    std::uint32_t takeRow(const std::uint8_t* row, std::size_t count, std::uint8_t bit)
    {
        std::uint8_t* const out = bits.data();
        const std::size_t stride = width;  // in a register: the stores below may alias it
        std::uint32_t occurs = 0;
        for (std::size_t x = 0; x < count; ++x) {
            const std::uint8_t colour = row[x];
            if (colour >= 16)
                continue;  // no palette colour: left unpainted
            out[colour * stride + x] |= bit;
            occurs |= 1u << colour;
        }
        return occurs;
    }

    std::uint32_t takeScaledRow(const std::uint8_t* row, std::size_t count, int scale, std::uint8_t bit)
    {
        std::uint32_t occurs = 0;
        for (std::size_t x = 0; x < count; ++x) {
            const std::uint8_t colour = row[x];
            if (colour >= 16)
                continue;
            std::uint8_t* at = &bits[colour * width + x * static_cast<std::size_t>(scale)];
            for (int i = 0; i < scale; ++i)
                at[i] |= bit;
            occurs |= 1u << colour;
        }
        return occurs;
    }

    const std::uint8_t* of(std::size_t colour) const { return &bits[colour * width]; }
};

// The sixels of one colour across one band, without the empty tail, as runs.
void appendColourRow(std::string& out, const std::uint8_t* bits, std::size_t width)
{
    for (std::size_t x = 0; x < width;) {
        std::size_t end = x + 1;
        while (end < width && bits[end] == bits[x])
            ++end;
        if (bits[x] != 0 || end < width)  // an empty run only where something follows
            appendRun(out, static_cast<char>('?' + bits[x]), static_cast<int>(end - x));
        x = end;
    }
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
            if (!(band.used & (1u << colour)))
                continue;
            if (!first)
                out += '$';  // back to the band's start for the next colour
            out += '#';
            out += std::to_string(colour);
            appendColourRow(out, band.of(colour), band.width);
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
    if (layout_.reducedWidth == frame.width && layout_.reducedHeight == frame.height)
        return cursorTo(layout_.left, layout_.top) + encodeSixel(frame, layout_.scale);  // no copy of the frame
    return cursorTo(layout_.left, layout_.top) + encodeSixel(frameForLayout(frame, layout_), layout_.scale);
}

}  // namespace platform
