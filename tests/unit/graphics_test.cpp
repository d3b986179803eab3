// The graphics layer through its public operations, on the scripted display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/font8x8.h"
#include "platform/graphics.h"
#include "platform/keys.h"
#include "environment.h"
#include "scripted_display.h"

using platform::Frame;
using platform::Key;
using testing_support::script;

namespace {

// initgraph takes pointers, so driver and mode need to be variables. It closes a display that is
// already open, which lets tests call this again in the middle. Reading graphresult also resets it
// to kGraphOk.
bool enterGraphics(std::int16_t mode = kModeVga640x480)
{
    std::int16_t driver = kDriverVga;
    initgraph(&driver, &mode, "");
    return graphresult() == kGraphOk;
}

// Each test starts in 640 x 480 with an empty script, and reads its drawing back from the frames
// the scripted display was shown.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before initgraph, which picks the driver from this variable. Clearing the
        // script before opening makes the opened count start at 1 in the test body.
        testing_support::setEnvironment("VGADEMO_DRIVER", "script");
        script() = {};
        // A fatal failure in SetUp keeps the test body from running without a display.
        ASSERT_TRUE(enterGraphics());
    }
    void TearDown() override { closegraph(); }

    // The frame as the display sees it at the next key read.
    static Frame shownFrame()
    {
        // The frame reaches the display only when a key is asked of it. With the second half of an
        // extended key still pending, getch would answer without showing anything, and back()
        // would be an older frame.
        getch();
        return script().shown.back();
    }

    static int countColour(const Frame& f, int colour)
    {
        int n = 0;
        for (const std::uint8_t p : f.pixels)
            n += p == colour;
        return n;
    }
};

TEST_F(Graphics, DefaultsAfterInitgraph)
{
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    // A line from a point to itself sets one pixel, which leaves 640 * 480 - 1 = 307199 in the
    // background.
    line(0, 0, 0, 0);  // the drawing colour shows in the pixel it sets
    const Frame f = shownFrame();
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.at(0, 0), 15);
    EXPECT_EQ(countColour(f, 0), 640 * 480 - 1);
}

TEST_F(Graphics, OtherVgaModesChangeTheHeight)
{
    for (const auto& [mode, maxy] : {std::pair{kModeVga640x200, 199}, {kModeVga640x350, 349}}) {
        ASSERT_TRUE(enterGraphics(mode));
        EXPECT_EQ(getmaxx(), 639);
        EXPECT_EQ(getmaxy(), maxy);
        putpixel(639, static_cast<std::int16_t>(maxy), 9);
        // Row 200 or 350 would be valid in the 480-line mode, so this fails if clipping uses a
        // fixed height instead of the current mode's.
        putpixel(0, static_cast<std::int16_t>(maxy + 1), 9);  // just below: dropped
        const Frame f = shownFrame();
        EXPECT_EQ(f.at(639, maxy), 9);
        EXPECT_EQ(countColour(f, 9), 1);
    }
}

TEST_F(Graphics, ClearviewportFillsWithBackground)
{
    line(0, 0, 639, 479);
    clearviewport();
    EXPECT_EQ(countColour(shownFrame(), 0), 640 * 480);
}

TEST_F(Graphics, PutpixelKeepsColourWithinThePalette)
{
    putpixel(1, 1, 12);
    putpixel(2, 1, 28);  // 28 & 15 = 12
    // In two's complement -1 has all bits set, so -1 & 15 is 15.
    putpixel(3, 1, -1);  // 15
    const Frame f = shownFrame();
    EXPECT_EQ(f.at(1, 1), 12);
    EXPECT_EQ(f.at(2, 1), 12);
    EXPECT_EQ(f.at(3, 1), 15);
}

// Points anywhere in 16-bit space: only the on-screen ones land, and nothing is
// written out of bounds (the sanitizer build would see it).
TEST_F(Graphics, ClippingDropsEveryPointOffTheScreen)
{
    // The values sit on both sides of each edge: 479 is the last row and 480 the first below it,
    // though 480 is still a valid column. Four columns times two rows leave 8 of the 64 points.
    const std::int16_t coords[] = {-32768, -1, 0, 479, 480, 639, 640, 32767};
    for (const std::int16_t x : coords)
        for (const std::int16_t y : coords)
            putpixel(x, y, 14);
    outtextxy(-32768, -32768, "far off");
    // The text extends past the 16-bit range: seven characters of 8 pixels end at 32767 + 55 =
    // 32822.
    outtextxy(32767, 32767, "far off");
    const Frame f = shownFrame();
    // On screen: x in {0, 479, 480, 639} with y in {0, 479}.
    EXPECT_EQ(countColour(f, 14), 8);
    EXPECT_EQ(f.at(639, 479), 14);
    EXPECT_EQ(f.at(0, 479), 14);
}

TEST_F(Graphics, LinesFarOffTheScreenSetExactlyTheirOnScreenPixels)
{
    // The extent is 65535, too large for a signed 16-bit difference. Since y equals x, the visible
    // part ends at the bottom row, after 480 pixels.
    line(-32768, -32768, 32767, 32767);  // the main diagonal, mostly off screen
    Frame f = shownFrame();
    EXPECT_EQ(countColour(f, 15), 480);
    for (int i = 0; i < 480; ++i)
        EXPECT_EQ(f.at(i, i), 15) << i;

    clearviewport();
    line(-32768, 100, 32767, 100);
    // Its rows cross the screen but its columns stay between -5000 and -4000. Clamping the points
    // to the edge instead of dropping them would light column 0 and raise the count above 640.
    line(-5000, -5000, -4000, 30000);  // wholly off screen
    f = shownFrame();
    EXPECT_EQ(countColour(f, 15), 640);
}

struct LineCase {
    int x1, y1, x2, y2;
};

TEST_F(Graphics, LinesIncludeBothEndsAndAreUnbroken)
{
    const LineCase cases[] = {
        {319, 0, 319, 479}, {0, 239, 639, 239}, {10, 10, 10, 10}, {0, 0, 639, 479},
        {639, 0, 0, 479},   {100, 50, 103, 400}, {400, 300, 20, 290},
    };
    for (const LineCase& c : cases) {
        // Without this, pixels of the earlier lines would be counted with this one's.
        clearviewport();
        line(c.x1, c.y1, c.x2, c.y2);
        const Frame f = shownFrame();
        // The longer extent sets the number of pixels: (100,50) to (103,400) gives max(3, 350) =
        // 350 steps and 351 pixels, while a single point gives 0 steps and 1 pixel.
        const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
        EXPECT_EQ(countColour(f, 15), steps + 1) << c.x1 << "," << c.y1;
        EXPECT_EQ(f.at(c.x1, c.y1), 15);
        EXPECT_EQ(f.at(c.x2, c.y2), 15);
        // One pixel in every column (or row) of the major axis, each next to the last.
        const bool steep = std::abs(c.y2 - c.y1) > std::abs(c.x2 - c.x1);
        int previous = -1;
        for (int major = 0; major <= steps; ++major) {
            // Counts up from the smaller end, so a line drawn backwards, such as (400,300) to
            // (20,290), is walked from column 20.
            const int m = (steep ? std::min(c.y1, c.y2) : std::min(c.x1, c.x2)) + major;
            int found = -1;
            for (int minor = 0; minor < (steep ? 640 : 480); ++minor)
                if ((steep ? f.at(minor, m) : f.at(m, minor)) == 15)
                    found = minor;
            // Every one of the steps + 1 positions must have a lit pixel. As the total is also
            // steps + 1, no position can have two.
            ASSERT_GE(found, 0) << "gap at " << m;
            if (previous >= 0) {
                EXPECT_LE(std::abs(found - previous), 1);
            }
            previous = found;
        }
    }
}

TEST_F(Graphics, TextUsesTheFontWithItsTopLeftCornerAtThePoint)
{
    outtextxy(5, 5, "Sin");
    const Frame f = shownFrame();
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool expected = false;
            // Three characters of 8 x 8 pixels cover x 5 to 28 and y 5 to 12; everywhere else the
            // frame must be black.
            if (x >= 5 && x < 5 + 24 && y >= 5 && y < 13) {
                // The offset from x = 5 is split into character and column: x = 14 gives 9, so
                // character 1, the 'i', and column 1, tested with mask 0x40.
                const platform::Glyph* g = platform::glyphFor(static_cast<unsigned char>("Sin"[(x - 5) / 8]));
                expected = ((*g)[y - 5] & (0x80u >> ((x - 5) % 8))) != 0;
            }
            // Fatal, so a misplaced text reports one pixel rather than thousands.
            ASSERT_EQ(f.at(x, y), expected ? 15 : 0) << x << "," << y;
            lit += expected;
        }
    // Guards against a pass with nothing drawn, which blank glyphs would allow.
    EXPECT_GT(lit, 0);
}

TEST_F(Graphics, TextClipsAtTheEdgesAndSkipsUnprintableBytes)
{
    outtextxy(-4, 0, "W");          // left half off screen
    // The cell spans x 636 to 643 and y 472 to 479, so glyph columns 0 to 3 are visible in all
    // eight rows.
    outtextxy(636, 472, "W");       // only the top-left quarter on screen
    // Codes 1, 127 and 255 have no glyph. Their three cells would span x 100 to 123, the area
    // checked at the end; a null text must draw nothing there either.
    outtextxy(100, 100, "\x01\x7f\xff");
    outtextxy(100, 100, nullptr);
    const Frame f = shownFrame();
    const platform::Glyph& w = *platform::glyphFor('W');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            // Starting at x = -4, the glyph's column 4 lands on screen column 0.
            const bool left = (w[y] & (0x80u >> (x + 4))) != 0;
            const bool right = (w[y] & (0x80u >> x)) != 0;
            EXPECT_EQ(f.at(x, y), left ? 15 : 0);
            EXPECT_EQ(f.at(636 + x, 472 + y), right ? 15 : 0);
        }
    for (int y = 100; y < 108; ++y)
        for (int x = 100; x < 124; ++x)
            EXPECT_EQ(f.at(x, y), 0);
}

TEST_F(Graphics, TextsAreKeptBesideThePixelsUntilTheScreenIsCleared)
{
    outtextxy(5, 5, "Sin");
    putpixel(0, 0, 3);
    outtextxy(100, 40, "two");
    // The replaced text leaves the list and the new one goes to its end, which is why "two" comes
    // first below.
    outtextxy(5, 5, "Cos");  // over the first: replaces it
    Frame f = shownFrame();
    ASSERT_EQ(f.texts.size(), 2u);
    EXPECT_EQ(f.texts[0], (platform::FrameText{100, 40, 15, "two"}));
    EXPECT_EQ(f.texts[1], (platform::FrameText{5, 5, 15, "Cos"}));

    clearviewport();
    f = shownFrame();
    EXPECT_TRUE(f.texts.empty());
    EXPECT_EQ(countColour(f, 0), 640 * 480);
}

TEST_F(Graphics, KeysArriveInOrderWithExtendedKeysInTwoHalves)
{
    // Four keys take six reads: an extended key gives 0 and then its scan code. The second half
    // comes from the layer itself, so the display is asked only four times.
    script().keys = {Key::character('a'), Key::extended(platform::scan::right),
                     Key::character(27), Key::extended(platform::scan::f12)};
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 77);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 134);
    // The display is asked for a key, and shown the frame, once per key it gives.
    EXPECT_EQ(script().shown.size(), 4u);
}

TEST_F(Graphics, SecondHalfOfAnExtendedKeyDoesNotOutliveTheDisplay)
{
    script().keys = {Key::extended(platform::scan::up), Key::character('x')};
    EXPECT_EQ(getch(), 0);
    // The 0 just read leaves the scan code of Up pending. Reopening must discard it, while the
    // script keeps its queue, so the next read gives 'x' and not 72.
    ASSERT_TRUE(enterGraphics());
    EXPECT_EQ(getch(), 'x');
}

TEST_F(Graphics, QuitKeyClosesTheDisplayAndEndsTheProgram)
{
    script().keys = {Key::quit(130)};
    // EXPECT_EXIT runs getch in a child process, so the test program survives and its own queue
    // still holds the key. The assignment below replaces that key instead of adding a second one.
    EXPECT_EXIT(getch(), ::testing::ExitedWithCode(130), "");
    script().keys = {Key::quit(0)};
    EXPECT_EXIT(getch(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Graphics, ClosegraphReleasesTheDisplayAndInitgraphStartsAfresh)
{
    putpixel(3, 3, 4);
    // SetUp opened the first display, so this makes two opened and one closed.
    ASSERT_TRUE(enterGraphics());  // the first display is closed, the frame is new
    EXPECT_EQ(script().opened, 2);
    EXPECT_EQ(script().closed, 1);
    EXPECT_EQ(shownFrame().at(3, 3), 0);
    closegraph();
    EXPECT_EQ(script().closed, 2);
    closegraph();  // twice is harmless
    EXPECT_EQ(script().closed, 2);
}

// Uses no fixture, so it closes graphics itself first. The drawing calls have no checks of their
// own: the test is that they return, and that the size then reads as -1.
TEST(GraphicsClosed, DrawingWithoutGraphicsModeIsHarmless)
{
    closegraph();
    putpixel(0, 0, 15);
    line(-32768, -32768, 32767, 32767);
    outtextxy(0, 0, "text");
    clearviewport();
    EXPECT_EQ(getmaxx(), -1);
    EXPECT_EQ(getmaxy(), -1);
}

// choice is the value of VGADEMO_DRIVER, and error is what graphresult must give for it.
struct InitCase {
    const char* choice;
    std::int16_t driver, mode;
    std::int16_t error;
};

TEST(GraphicsInit, FailuresLeaveNothingOpen)
{
    const InitCase cases[] = {
        {"script", 3, 2, kGraphNotDetected},   // a driver that is not VGA
        {"script", 0, 2, kGraphNotDetected},
        {"script", 9, 3, kGraphInvalidMode},   // a mode VGA does not have
        {"script", 9, -1, kGraphInvalidMode},
        {"nosuch", 9, 2, kGraphFileNotFound},
        {"png:", 9, 2, kGraphIoError},
    };
    for (const InitCase& c : cases) {
        testing_support::setEnvironment("VGADEMO_DRIVER", c.choice);
        script() = {};
        // Copies, because the case is const and initgraph takes pointers to values it may change.
        std::int16_t driver = c.driver, mode = c.mode;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), c.error) << c.choice << " " << c.driver << " " << c.mode;
        EXPECT_EQ(graphresult(), kGraphOk);  // read once, then reset
        // Still 0 even when the script driver is chosen: a bad driver number or mode must be
        // refused before a display is opened.
        EXPECT_EQ(script().opened, 0);
        EXPECT_EQ(getmaxx(), -1);
        putpixel(0, 0, 15);
    }
    initgraph(nullptr, nullptr, nullptr);
    EXPECT_EQ(graphresult(), kGraphNotDetected);
}

TEST(GraphicsInit, UnknownDriverIsNamedInTheMessage)
{
    testing_support::setEnvironment("VGADEMO_DRIVER", "nosuch:arg");
    std::int16_t driver = kDriverVga, mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    // Only the part before the colon is the driver's name; "arg" stays out of the message.
    EXPECT_STREQ(grapherrormsg(graphresult()), "Device driver file not found (nosuch)");
}

TEST(GraphicsErrors, MessagesForEveryCode)
{
    // Codes without a text of their own appear as unsigned 16-bit numbers: -15 gives 65536 - 15 =
    // 65521. The four codes whose messages include a file name have their own test below.
    const std::pair<std::int16_t, const char*> cases[] = {
        {0, "No error"},
        {-1, "Graphics not installed"},
        {-2, "Graphics hardware not detected"},
        {-5, "Not enough memory to load driver"},
        {-6, "Out of memory in scan fill"},
        {-7, "Out of memory in flood fill"},
        {-9, "Not enough memory to load font"},
        {-10, "Invalid graphics mode for selected driver"},
        {-11, "Graphics error"},
        {-12, "Graphics I/O error"},
        {-14, "Invalid font number"},
        {-15, "Graphics error (65521)"},
        {-16, "Invalid Printer Initialize"},
        {-17, "Printer Module Not Linked"},
        {-18, "Invalid File Version Number"},
        {-19, "Graphics error (65517)"},
        {-20, "Graphics error (65516)"},
        {5, "Graphics error (5)"},
        {32767, "Graphics error (32767)"},
        {-32768, "Graphics error (32768)"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(grapherrormsg(code), text) << code;
}

TEST(GraphicsErrors, FileMessagesNameTheFileOfTheLastFailure)
{
    testing_support::setEnvironment("VGADEMO_DRIVER", "gone");
    std::int16_t driver = kDriverVga, mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    // Reading the code resets it but must not clear the stored name, which the four messages below
    // still use, whichever error was the actual one.
    graphresult();
    EXPECT_STREQ(grapherrormsg(-3), "Device driver file not found (gone)");
    EXPECT_STREQ(grapherrormsg(-4), "Invalid device driver file (gone)");
    EXPECT_STREQ(grapherrormsg(-8), "Font file not found (gone)");
    EXPECT_STREQ(grapherrormsg(-13), "Invalid font file (gone)");
}

}  // namespace
