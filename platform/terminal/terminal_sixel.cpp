#include "platform/terminal/terminal_sixel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/frame_reduction.h"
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

// One band of six rows: for each colour, its sixel bits at each column (a
// row of width bytes a colour), and which colours occur at all. Made in one
// pass over the band's pixels.
struct Band {
    std::size_t width = 0;
    std::vector<std::uint8_t> bits;
    std::uint32_t used = 0;  // bit c: colour c occurs

    void take(const Frame& frame, int top)
    {
        width = static_cast<std::size_t>(frame.width);
        bits.resize(16 * width);
        for (std::size_t colour = 0; colour < 16; ++colour)
            if (used & (1u << colour))
                std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(colour * width), width, 0);
        std::uint32_t occurs = 0;  // kept apart from the member, in a register
        for (int dy = 0; dy < kBandHeight && top + dy < frame.height; ++dy) {
            const std::uint8_t* row = &frame.pixels[static_cast<std::size_t>(top + dy) * frame.width];
            const auto bit = static_cast<std::uint8_t>(1 << dy);
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t colour = row[x];
                if (colour >= 16)
                    continue;  // no palette colour: left unpainted
                bits[colour * width + x] |= bit;
                occurs |= 1u << colour;
            }
        }
        used = occurs;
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

std::string encodeSixel(const Frame& frame)
{
    // P2 = 1: pixels no colour names keep what is beneath (there are none).
    std::string out = "\033P0;1;0q\"1;1;" + std::to_string(frame.width) + ';' +
                      std::to_string(frame.height);
    appendPalette(out);
    Band band;
    for (int top = 0; top < frame.height; top += kBandHeight) {
        band.take(frame, top);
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
        if (top + kBandHeight < frame.height)
            out += '-';
    }
    out += "\033\\";
    return out;
}

std::string SixelOutput::draw(const Frame& frame)
{
    const int scale = layout_.scale;
    if (scale == 1 && layout_.reducedWidth == frame.width && layout_.reducedHeight == frame.height)
        return cursorTo(layout_.left, layout_.top) + encodeSixel(frame);  // no copy of the frame
    const Frame picture = frameForLayout(frame, layout_);
    return cursorTo(layout_.left, layout_.top) +
           encodeSixel(scale == 1 ? picture
                                  : reduceFrame(picture, picture.width * scale, picture.height * scale));
}

}  // namespace platform
