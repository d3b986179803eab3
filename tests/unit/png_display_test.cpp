// The headless driver: indexed PNG files, complete or absent, one per key read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/display.h"
#include "platform/png/png_display.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "files.h"
#include "png_reader.h"

namespace fs = std::filesystem;
using testing_support::namesIn;

namespace {

// Each test gets its own scratch directory, and closing graphics in TearDown keeps one test's open
// driver from reaching the next, even when an ASSERT ends the body early.
class PngDriver : public ::testing::Test {
protected:
    void TearDown() override { closegraph(); }

    testing_support::ScratchDir scratch_{"png"};
    // Built from scratch_, so it must stay declared after it: members are initialised in
    // declaration order.
    const fs::path dir_ = scratch_ / "frames";  // not there until a test makes it
};

TEST_F(PngDriver, FramesAreWrittenAsIndexedPngsThatReadBackExactly)
{
    fs::create_directories(dir_);
    platform::Frame frame(640, 480);
    // The row number i / 640 shifts the pattern by one colour per row. Without it all rows would
    // be equal, since 640 * 7 is a multiple of 16, and swapped rows would go unnoticed. Pixel (0,
    // 1) has i = 640 and gets (4480 + 1) % 16 = 1.
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    std::string reason;
    const std::string path = (dir_ / "frame.png").string();
    ASSERT_TRUE(platform::writeFramePng(path, frame, reason)) << reason;

    // Colour type 3 is PNG's palette-indexed form.
    EXPECT_EQ(testing_support::pngColourType(path), 3);
    const auto back = testing_support::readFramePng(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    EXPECT_EQ(back->pixels, frame.pixels);
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"frame.png"});  // no temporary left behind
}

TEST_F(PngDriver, EachKeyReadWritesTheNextFrameAndAnswersEnter)
{
    const fs::path nested = dir_ / "a" / "b";  // created, parents too
    ::setenv("VGADEMO_DRIVER", ("png:" + nested.string()).c_str(), 1);
    std::int16_t driver = kDriverVga, mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), kGraphOk);
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(namesIn(nested).empty());  // nothing until the first key read

    putpixel(1, 2, 12);
    EXPECT_EQ(getch(), 13);
    putpixel(3, 4, 13);
    EXPECT_EQ(getch(), 13);
    // Closing before the listing shows that it adds no third frame.
    closegraph();

    EXPECT_EQ(namesIn(nested), (std::vector<std::string>{"frame-1.png", "frame-2.png"}));
    const auto first = testing_support::readFramePng((nested / "frame-1.png").string());
    const auto second = testing_support::readFramePng((nested / "frame-2.png").string());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->at(1, 2), 12);
    // Still black: the second pixel was drawn after the first key read, so a frame holds the
    // picture as it was at its own read.
    EXPECT_EQ(first->at(3, 4), 0);
    EXPECT_EQ(second->at(3, 4), 13);
}

TEST_F(PngDriver, DirectoriesThatCannotBeUsedFailWithIoError)
{
    fs::create_directories(dir_);
    std::ofstream(dir_ / "file") << "x";
    const std::string cases[] = {
        "",                                   // no directory given
        (dir_ / "file").string(),             // a file, not a directory
        (dir_ / "file" / "sub").string(),     // cannot be created
        "/proc/vgademo-cannot-exist",
        (dir_ / "new" / "deeper" / std::string(300, 'x')).string(),  // the last name too long
    };
    for (const std::string& dir : cases) {
        ::setenv("VGADEMO_DRIVER", ("png:" + dir).c_str(), 1);
        std::int16_t driver = kDriverVga, mode = kModeVga640x480;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), kGraphIoError) << dir;
        EXPECT_STREQ(grapherrormsg(kGraphIoError), "Graphics I/O error");
        EXPECT_EQ(getmaxx(), -1);
        EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"file"}) << dir;  // the folders it made are gone
    }
}

TEST_F(PngDriver, AFrameThatCannotBeWrittenEndsTheRunWithStatusOne)
{
    ::setenv("VGADEMO_DRIVER", ("png:" + dir_.string()).c_str(), 1);
    std::int16_t driver = kDriverVga, mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), kGraphOk);
    // The directory goes only after initgraph has accepted it, so the failure comes from the write
    // inside getch.
    fs::remove_all(dir_);

    // getch runs in a child process, whose exit leaves the test runner alive; the message is
    // matched as a regular expression against its stderr.
    EXPECT_EXIT(getch(), ::testing::ExitedWithCode(1),
                "vgademo: cannot write " + (dir_ / "frame-1.png").string());
    // The child shares the file system, so this shows that the failed write did not bring the
    // directory back.
    EXPECT_FALSE(fs::exists(dir_));
}

}  // namespace
