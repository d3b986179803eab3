// The built program, run headless with the png driver, and its failure path.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "png_reader.h"
#include "files.h"
#include "process.h"

namespace fs = std::filesystem;
using testing_support::readFramePng;
using testing_support::runProgram;

namespace {

constexpr int kCx = 319, kCy = 239;

bool onAxes(int x, int y) { return x == kCx || y == kCy; }
bool inCaption(int x, int y) { return x >= 5 && x < 5 + 8 * 5 && y >= 5 && y < 13; }

struct Census {
    int count[16] = {};
    int offAxes[16] = {};
    int minX = 640, maxX = -1, minY = 480, maxY = -1;  // extent of colour `of`
};

Census census(const platform::Frame& f, int of)
{
    Census c;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int p = f.at(x, y);
            ++c.count[p];
            if (!onAxes(x, y))
                ++c.offAxes[p];
            if (p == of) {
                c.minX = std::min(c.minX, x);
                c.maxX = std::max(c.maxX, x);
                c.minY = std::min(c.minY, y);
                c.maxY = std::max(c.maxY, y);
            }
        }
    return c;
}

// What every screen shares: white axes through the centre, wherever nothing
// else was drawn over them, and a white caption; nothing else is white.
void expectAxesAndCaption(const platform::Frame& f, const std::set<std::pair<int, int>>& overdrawn)
{
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (onAxes(x, y) && !overdrawn.count({x, y})) {
                ASSERT_EQ(f.at(x, y), 15) << x << "," << y;
            }
            if (!onAxes(x, y) && !inCaption(x, y)) {
                ASSERT_NE(f.at(x, y), 15) << x << "," << y;
            }
        }
}

std::set<std::pair<int, int>> lit(const platform::Frame& f, int colour)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (f.at(x, y) == colour)
                s.insert({x, y});
    return s;
}

class Demo : public ::testing::Test {
protected:
    testing_support::ScratchDir scratch_{"run"};
    const fs::path dir_ = scratch_ / "frames";  // made by the program
};

TEST_F(Demo, HeadlessRunWritesThreeExactFrames)
{
    const auto run = runProgram({VGADEMO_PATH}, {"VGADEMO_DRIVER=png:" + dir_.string()});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    ASSERT_EQ(testing_support::namesIn(dir_), (std::vector<std::string>{"frame-1.png", "frame-2.png", "frame-3.png"}));

    const auto sin = readFramePng((dir_ / "frame-1.png").string());
    const auto cos = readFramePng((dir_ / "frame-2.png").string());
    const auto lines = readFramePng((dir_ / "frame-3.png").string());
    ASSERT_TRUE(sin && cos && lines);

    // Sine: one period, 512 columns wide, 128 pixels of amplitude, positive
    // values below the axis.
    {
        const Census c = census(*sin, 12);
        EXPECT_EQ(c.count[12], 950);
        EXPECT_EQ(c.count[0] + c.count[12] + c.count[15], 640 * 480);
        EXPECT_EQ((std::array{c.minX, c.maxX, c.minY, c.maxY}), (std::array{63, 574, 111, 367}));
        for (const auto& [x, y] : {std::pair{447, 367}, {191, 111}, {63, 239}, {319, 239}})
            EXPECT_EQ(sin->at(x, y), 12) << x << "," << y;
        expectAxesAndCaption(*sin, lit(*sin, 12));
    }
    // Cosine: the same over a quarter turn's shift; the centre keeps its white.
    {
        const Census c = census(*cos, 12);
        EXPECT_EQ(c.count[12], 950);
        EXPECT_EQ(c.count[0] + c.count[12] + c.count[15], 640 * 480);
        EXPECT_EQ((std::array{c.minX, c.maxX, c.minY, c.maxY}), (std::array{63, 574, 111, 367}));
        EXPECT_EQ(cos->at(319, 367), 12);
        EXPECT_EQ(cos->at(63, 111), 12);
        EXPECT_EQ(cos->at(319, 239), 15);
        expectAxesAndCaption(*cos, lit(*cos, 12));
    }
    // Lines: three diamonds, one colour per method.
    {
        const Census c = census(*lines, -1);
        EXPECT_EQ(c.offAxes[12], 76);
        EXPECT_EQ(c.offAxes[13], 252);
        EXPECT_EQ(c.offAxes[14], 252);
        EXPECT_EQ(c.count[0] + c.count[12] + c.count[13] + c.count[14] + c.count[15], 640 * 480);
        const struct {
            int x, y, colour;
        } named[] = {
            {369, 239, 15}, {419, 239, 15},                  // right vertices never plotted
            {319, 189, 12}, {319, 289, 12}, {269, 239, 12},  // inner diamond's other vertices
            {319, 139, 13}, {319, 339, 13}, {219, 239, 13},  // middle diamond's
            {319, 89, 14},  {319, 389, 14},                  // outer starts, overwritten by ends
            {469, 239, 14}, {169, 239, 15},                  // outer right end, left start
            {321, 91, 14},  {323, 93, 14},  {326, 96, 14},   // outer first edge
            {417, 237, 13}, {418, 238, 0},                   // middle first edge stops short
            {320, 337, 13}, {322, 335, 13}, {323, 334, 13},  // middle second edge, rounded up
            {366, 236, 12},                                  // inner first edge's last point
        };
        for (const auto& p : named)
            EXPECT_EQ(lines->at(p.x, p.y), p.colour) << p.x << "," << p.y;
        std::set<std::pair<int, int>> overdrawn;
        for (const int colour : {12, 13, 14})
            for (const auto& p : lit(*lines, colour))
                overdrawn.insert(p);
        overdrawn.insert({169, 239});  // the outer left start is white anyway
        expectAxesAndCaption(*lines, overdrawn);
    }
}

// The only failure the demo reports: one line on standard output, status 10,
// and no key waited for (standard input stays open, so a wait would time out).
TEST(DemoFailure, OneErrorLineAndStatusTen)
{
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"VGADEMO_DRIVER=nosuch"}, "Error: Device driver file not found (nosuch)\n"},
        {{"VGADEMO_DRIVER=no\nsuch\x1b[2J"}, "Error: Device driver file not found (no?such?[2J)\n"},
        {{"VGADEMO_DRIVER=png:/proc/vgademo-cannot-exist"}, "Error: Graphics I/O error\n"},
        {{"VGADEMO_DRIVER", "DISPLAY", "WAYLAND_DISPLAY"}, "Error: Graphics hardware not detected\n"},
    };
    for (const auto& [env, line] : cases) {
        const auto run = runProgram({VGADEMO_PATH}, env, 10);
        EXPECT_FALSE(run.timedOut) << line;
        EXPECT_EQ(run.exitStatus, 10) << line;
        EXPECT_EQ(run.out, line);
        EXPECT_EQ(run.err, "") << line;
    }
}

}  // namespace
