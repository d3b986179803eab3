/*
 * Picks the screen's mode and turns palette indices into 32-bit pixels, without calling the card.
 * paintScreen composes one row at a time in ordinary memory, through paintRow and xrgb, and copies
 * it out, so the screen's buffer is written but not read.
 */
#include "platform/drm/drm_screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/frame_reduction.h"
#include "platform/palette.h"
#include "platform/window_placement.h"

namespace platform {

namespace {

std::uint32_t xrgb(std::uint8_t index)
{
    // The mask keeps any index inside the 16 colours: 17 gives colour 1.
    const Rgb c = kPalette[index & 15];
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// One screen row through the picture: black, each of the frame's pixels
// `scale` times, black.
void paintRow(const Frame& frame, int frameY, const Placement& place, int scale, std::vector<std::uint32_t>& row)
{
    std::fill(row.begin(), row.end(), 0);
    // place.x plus frame.width times scale must not exceed the row's length, as fill_n checks no
    // bounds.
    std::uint32_t* out = row.data() + place.x;
    for (int x = 0; x < frame.width; ++x)
        out = std::fill_n(out, scale, xrgb(frame.at(x, frameY)));
}

}  // namespace

std::optional<std::size_t> chooseMode(std::span<const ScreenMode> modes, std::optional<std::size_t> current,
                                      int frameWidth, int frameHeight)
{
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width == frameWidth && modes[i].height == frameHeight)
            return i;
    // An index beyond the list counts as no current mode.
    if (current && *current < modes.size())
        return current;
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (modes[i].preferred)
            return i;
    if (modes.empty())
        return std::nullopt;
    return 0;
}

void paintScreen(const Frame& frame, std::span<std::byte> pixels, int width, int height, int pitch)
{
    Placement place = placeFrame(width, height, frame.width, frame.height);
    if (place.width <= 0 || place.height <= 0)
        place = {};  // no room for a picture: all black
    const bool reduced = place.width > 0 && place.width < frame.width;
    const Frame shown = reduced ? reduceFrame(frame, place.width, place.height) : Frame{};
    const Frame& source = reduced ? shown : frame;
    // A 640-pixel frame placed 1280 wide gives scale 2; a reduced one matches its place and gives
    // 1. The inner max avoids dividing by zero for an empty frame, the outer keeps the remainder
    // below defined.
    const int scale = std::max(place.width / std::max(source.width, 1), 1);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width), 0);
    const std::size_t rowBytes = row.size() * sizeof row[0];
    // The row is rebuilt only when the frame's row changes: at scale 2, offsets 0 and 1 both copy
    // frame row 0.
    for (int y = 0; y < height; ++y) {
        if (y < place.y || y >= place.y + place.height)
            std::fill(row.begin(), row.end(), 0);
        else if ((y - place.y) % scale == 0)
            paintRow(source, (y - place.y) / scale, place, scale, row);
        // Rows start pitch bytes apart, which may be more than rowBytes; the padding is left as it
        // was.
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * pitch, row.data(), rowBytes);
    }
}

}  // namespace platform
