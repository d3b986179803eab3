// The console's graphics driver without a card: which mode it sets, and the
// frame painted into the screen's pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/drm/drm_screen.h"
#include "platform/frame_reduction.h"
#include "platform/palette.h"

namespace {

using platform::Frame;
using platform::ScreenMode;

struct ModeCase {
    const char* name;
    std::vector<ScreenMode> modes;
    std::optional<std::size_t> current;
    std::optional<std::size_t> chosen;
};

class ChooseMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ChooseMode, TheFramesSizeElseTheConsolesElseThePreferred)
{
    const ModeCase& c = GetParam();
    EXPECT_EQ(platform::chooseMode(c.modes, c.current, 640, 480), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseMode,
    ::testing::Values(
        ModeCase{"frame_size_over_current", {{1024, 768, true}, {800, 600}, {640, 480}}, 0, 2},
        ModeCase{"first_of_the_frame_size", {{640, 480}, {640, 480}}, std::nullopt, 0},
        ModeCase{"current_without_the_frame_size", {{1400, 1050, true}, {800, 600}}, 1, 1},
        ModeCase{"preferred_without_current", {{1920, 1080}, {1280, 800, true}}, std::nullopt, 1},
        ModeCase{"first_without_preferred", {{720, 400}, {1280, 800}}, std::nullopt, 0},
        ModeCase{"640_wide_is_not_enough", {{640, 400}, {800, 480, true}}, std::nullopt, 1},
        ModeCase{"none", {}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

std::uint32_t xrgb(int index)
{
    const platform::Rgb c = platform::kPalette[static_cast<std::size_t>(index)];
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// A screen of width × height pixels, `pitch` bytes a row, its padding
// bytes set so that a write past a row shows.
struct Screen {
    int width, height, pitch;
    std::vector<std::byte> bytes;
    Screen(int w, int h, int p) : width(w), height(h), pitch(p), bytes(static_cast<std::size_t>(h) * p, std::byte{0xee}) {}
    std::uint32_t at(int x, int y) const
    {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + static_cast<std::size_t>(y) * pitch + x * 4, 4);
        return v;
    }
    void paint(const Frame& frame) { platform::paintScreen(frame, bytes, width, height, pitch); }
};

// Every pixel a colour of its own place, so that a misplaced one shows.
Frame numbered(int width, int height)
{
    Frame frame(width, height);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = static_cast<std::uint8_t>(1 + i % 15);
    return frame;
}

TEST(PaintScreen, WholeScaleCentredBlackBarsRowPaddingUntouched)
{
    const Frame frame = numbered(4, 3);
    Screen screen(11, 9, 11 * 4 + 8);
    screen.paint(frame);
    // Twice the frame (8 × 6) at (1, 1): one column and row of black before it.
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const bool inside = x >= 1 && x < 9 && y >= 1 && y < 7;
            const std::uint32_t expected = inside ? xrgb(frame.at((x - 1) / 2, (y - 1) / 2)) : 0;
            ASSERT_EQ(screen.at(x, y), expected) << "at " << x << "," << y;
        }
    for (int y = 0; y < screen.height; ++y)
        for (int b = screen.width * 4; b < screen.pitch; ++b)
            ASSERT_EQ(screen.bytes[static_cast<std::size_t>(y) * screen.pitch + b], std::byte{0xee});
}

TEST(PaintScreen, SmallerThanTheFrameReducedToFit)
{
    const Frame frame = numbered(8, 6);
    Screen screen(6, 4, 6 * 4);
    screen.paint(frame);
    // 6 × 4 is wider than the frame's shape: 5 × 4 (its width rounded down), centred.
    const Frame reduced = platform::reduceFrame(frame, 5, 4);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(screen.at(5, y), 0u);
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(screen.at(x, y), xrgb(reduced.at(x, y))) << "at " << x << "," << y;
    }
}

TEST(PaintScreen, EachPaletteColourAsItsRgb)
{
    Frame frame(16, 1);
    for (int i = 0; i < 16; ++i)
        frame.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    Screen screen(16, 1, 64);
    screen.paint(frame);
    EXPECT_EQ(screen.at(15, 0), 0xffffffu);
    EXPECT_EQ(screen.at(12, 0), 0xff5555u);
    EXPECT_EQ(screen.at(6, 0), 0xaa5500u);
}

}  // namespace
