// The png driver's files as the Windows program writes them (WIC and Win32
// files): the header and palette of a 4-bit indexed PNG, complete frames under
// either separator, an existing frame replaced, no temporary left behind, and
// a folder that cannot be written. The pixels are compared with the Linux
// program's frames end to end (tests/windows/run-windows-test).

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/palette.h"
#include "platform/png/png_display.h"
#include "files.h"
#include "png_chunks.h"

namespace fs = std::filesystem;
using testing_support::contentsOf;
using testing_support::namesIn;
using testing_support::pngBigEndian32;
using testing_support::pngChunk;

namespace {

// Since 640 * 7 is a multiple of 16, the pixel at column x, row y comes out as (7x + y) % 16: row
// 0 starts 0, 7, 14, 5 and row 1 starts 1, 8, 15, 6. As 7 and 16 share no factor, any 16
// neighbouring pixels of a row hold all 16 indices. Without the i / 640 term every row would be
// the same, and swapped rows would go unnoticed.
platform::Frame patternFrame()
{
    platform::Frame frame(640, 480);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    return frame;
}

class WindowsPngFile : public ::testing::Test {
protected:
    testing_support::ScratchDir scratch_{"png"};
    // Initialised from scratch_, so it must stay declared after it. Each test gets a fixture, and
    // so a folder, of its own.
    const fs::path dir_ = scratch_.path();
};

TEST_F(WindowsPngFile, IsA4BitIndexedPngInTheDefaultPalette)
{
    const std::string png = platform::encodePng(patternFrame());
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    const std::string header = pngChunk(png, "IHDR");
    // Fatal, because the fixed offsets read below need all 13 bytes: width at 0, height at 4, then
    // one byte each for depth and colour type.
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(pngBigEndian32(header, 0), 640u);
    EXPECT_EQ(pngBigEndian32(header, 4), 480u);
    EXPECT_EQ(header[8], 4);  // bits a pixel
    EXPECT_EQ(header[9], 3);  // palette indices

    const std::string palette = pngChunk(png, "PLTE");
    ASSERT_EQ(palette.size(), 3 * platform::kPalette.size());
    for (std::size_t i = 0; i < platform::kPalette.size(); ++i) {
        // Three bytes an entry, so colour 5 is at bytes 15 to 17. The casts are needed because
        // char may be signed: a byte of 0xAA would otherwise read as -86, not 170.
        const platform::Rgb colour{static_cast<std::uint8_t>(palette[3 * i]),
                                   static_cast<std::uint8_t>(palette[3 * i + 1]),
                                   static_cast<std::uint8_t>(palette[3 * i + 2])};
        EXPECT_EQ(colour, platform::kPalette[i]) << "colour " << i;
    }
    EXPECT_TRUE(pngChunk(png, "tRNS").empty());  // every colour opaque
}

TEST_F(WindowsPngFile, FramesAreWrittenWholeUnderEitherSeparatorAndReplaceOldOnes)
{
    fs::create_directories(dir_ / "sub");
    const std::string expected = platform::encodePng(patternFrame());
    const std::string paths[] = {
        dir_.string() + "\\sub\\frame-1.png",
        dir_.string() + "/sub/frame-2.png",
    };
    for (const std::string& path : paths) {
        // The temporary stream closes at the end of this statement, so the test holds no handle on
        // the file when writeFramePng replaces it.
        std::ofstream(path, std::ios::binary) << "an older, longer file that must be replaced whole";
        std::string reason;
        ASSERT_TRUE(platform::writeFramePng(path, patternFrame(), reason)) << path << ": " << reason;
        // Compares every byte, so it relies on encodePng giving the same bytes for the same frame
        // each time.
        EXPECT_EQ(contentsOf(path), expected) << path;
    }
    EXPECT_EQ(namesIn(dir_ / "sub"), (std::vector<std::string>{"frame-1.png", "frame-2.png"}));
}

TEST_F(WindowsPngFile, AFolderThatIsGoneIsReportedInTheSystemsWords)
{
    std::string reason;
    EXPECT_FALSE(platform::writeFramePng((dir_ / "gone" / "frame-1.png").string(), patternFrame(), reason));
    EXPECT_FALSE(reason.empty());
    // Windows ends its system messages with a line break; the reason has to come without one to
    // fit on a line.
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    EXPECT_FALSE(platform::canWriteFramesIn((dir_ / "gone").string()));
    EXPECT_TRUE(platform::canWriteFramesIn(dir_.string()));
    EXPECT_TRUE(namesIn(dir_).empty());  // the probe leaves nothing behind
}

TEST_F(WindowsPngFile, TheDisplayMakesItsFolderWithEitherSeparator)
{
    const platform::Frame frame(640, 480);
    // Neither level of either path exists yet, so both have to be made.
    for (const std::string& dir : {dir_.string() + "\\a\\b", dir_.string() + "/c/d"}) {
        std::int16_t error = 0;
        auto display = platform::openPngDisplay(dir, frame, error);
        ASSERT_TRUE(display) << dir;
        EXPECT_EQ(error, 0);
        display->show(frame);
        EXPECT_EQ(display->readKey().kind, platform::Key::Kind::character);
        // The second display's first frame is frame-1.png too: numbering starts afresh with each
        // display.
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"frame-1.png"}) << dir;
    }
}

}  // namespace
