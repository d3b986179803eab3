// The headless driver: indexed PNG files, complete or absent, one per key read.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/png/png_display.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "files.h"
#include "png_reader.h"

namespace fs = std::filesystem;
using testing_support::namesIn;
using testing_support::writeFile;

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
        dir_.string() + "//new//deeper//" + std::string(300, 'x'),  // the same, separators doubled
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

// A folder below base whose name is exactly length characters long, in
// folders of at most 200 characters.
fs::path folderOfLength(const fs::path& base, std::size_t length)
{
    std::string name = base.string();
    while (name.size() < length) {
        const std::size_t part = std::min<std::size_t>(200, length - name.size() - 1);
        name += "/" + std::string(std::max<std::size_t>(part, 1), 'd');
    }
    return name.substr(0, length);
}

// The longest folder the driver takes is one whose every file name (the
// temporary ones too: ".frame-", a PID, "-" and a counter, 28 characters at
// most) fits in PATH_MAX. It is made and its frames are written, over older
// ones too; a longer one is refused at once, before anything is made.
TEST_F(PngDriver, AFolderIsTakenOnlyIfItsFramesNamesFit)
{
    constexpr std::size_t kLongest = PATH_MAX - 1 - 1 - 28;  // less the NUL and the "/"
    const struct {
        std::size_t length;
        bool taken;
    } cases[] = {{kLongest, true}, {kLongest + 1, false}, {PATH_MAX, false}, {40000, false}};
    for (const auto& c : cases) {
        const fs::path dir = folderOfLength(dir_, c.length);
        ASSERT_EQ(dir.string().size(), c.length);
        ::setenv("VGADEMO_DRIVER", ("png:" + dir.string()).c_str(), 1);
        for (int run = 0; run < (c.taken ? 2 : 1); ++run) {  // the second over the first's frames
            std::int16_t driver = kDriverVga, mode = kModeVga640x480;
            initgraph(&driver, &mode, "");
            ASSERT_EQ(graphresult(), c.taken ? kGraphOk : kGraphIoError) << c.length;
            if (!c.taken)
                break;
            putpixel(0, 0, static_cast<std::int16_t>(run + 1));
            EXPECT_EQ(getch(), 13);
            closegraph();
            const auto frame = testing_support::readFramePng((dir / "frame-1.png").string());
            ASSERT_TRUE(frame.has_value()) << c.length;
            EXPECT_EQ(frame->at(0, 0), run + 1);
        }
        EXPECT_EQ(fs::exists(dir_), c.taken) << c.length;  // nothing made for a refused one
        fs::remove_all(dir_);
    }
}

// Deep folders, made one at a time from the top; a failure deep down takes
// every folder made on the way away again.
TEST_F(PngDriver, DeepFoldersAreMadeAndTakenAwayAgainOnFailure)
{
    std::string deep = dir_.string();
    for (int i = 0; i < 1900; ++i)
        deep += "/f";
    ::setenv("VGADEMO_DRIVER", ("png:" + deep + "/").c_str(), 1);
    std::int16_t driver = kDriverVga, mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), kGraphOk);
    EXPECT_EQ(getch(), 13);
    closegraph();
    EXPECT_EQ(namesIn(deep), std::vector<std::string>{"frame-1.png"});

    fs::remove_all(dir_);
    fs::create_directories(dir_ / "f" / "f");
    writeFile(dir_ / "f" / "f" / "file", "x");
    ::setenv("VGADEMO_DRIVER", ("png:" + dir_.string() + "/f/f/g/g/g/g/" + std::string(300, 'x')).c_str(), 1);
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), kGraphIoError);
    EXPECT_EQ(namesIn(dir_ / "f" / "f"), std::vector<std::string>{"file"});  // g/g/g/g gone again
}

// A process that has ended, for a PID that no process has.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The temporary names that runs killed while writing left are removed when
// the driver opens the folder: those of processes that have ended, and only
// regular files of exactly that pattern.
TEST_F(PngDriver, TemporaryFilesOfEndedRunsAreRemovedWhenTheFolderIsOpened)
{
    fs::create_directories(dir_);
    const std::string ended = std::to_string(endedProcess());
    const std::string alive = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    const std::vector<std::string> removed = {".frame-" + ended + "-1", ".frame-" + ended + "-Ab3xY9"};
    const std::vector<std::string> kept = {
        ".frame-" + alive + "-1", ".frame-" + self + "-2", ".frame-" + ended + "-",
        ".frame-" + ended + "-a.b", ".frame--1", ".frame-x" + ended + "-1", ".frame-" + ended,
        "frame-" + ended + "-1", ".frame-" + ended + "-1.png", ".frame-12345678901-1", "frame-1.png"};
    for (const std::string& name : removed)
        writeFile(dir_ / name, "x");
    for (const std::string& name : kept)
        writeFile(dir_ / name, "x");
    fs::create_directory(dir_ / (".frame-" + ended + "-7"));  // not a file
    fs::create_symlink("frame-1.png", dir_ / (".frame-" + ended + "-8"));

    ::setenv("VGADEMO_DRIVER", ("png:" + dir_.string()).c_str(), 1);
    std::int16_t driver = kDriverVga, mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), kGraphOk);

    std::vector<std::string> expected = kept;
    expected.push_back(".frame-" + ended + "-7");
    expected.push_back(".frame-" + ended + "-8");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir_), expected);
}

}  // namespace
