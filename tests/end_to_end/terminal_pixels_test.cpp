// The terminal driver's graphics protocols, on a pseudo-terminal of the test's
// own that tells its cell size in pixels (a tmux pane does not): the images in
// the program's output against the png driver's frames of the same screens,
// pixel for pixel.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/palette.h"
#include "environment.h"
#include "files.h"
#include "png_reader.h"
#include "reference_frames.h"
#include "process.h"
#include "terminal_cells.h"
#include "terminal_sixel_reader.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;

namespace {

using Clock = std::chrono::steady_clock;

struct PtyRun {
    std::vector<std::string> screens;  // the output before each key, and after the last
    int status = -1;
    int threads = 0;  // the program's, once the first screen is drawn
};

int threadsOf(pid_t pid)
{
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

// Reads until the program has written something and then been quiet for a
// while, or it ends. A pause does not count as quiet before the output (after
// what came before it) holds mustHold: the first picture follows the queries
// only after the wait for their answers and the making of the image, which on
// a loaded machine can take longer than the quiet time.
std::string readUntilQuiet(int fd, Clock::time_point deadline, const std::string& before = "",
                           const std::string& mustHold = "")
{
    std::string out;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const auto quiet = out.empty() ? 100ms : 400ms;
        if (Clock::now() > deadline)
            return out;
        const int ready = ::poll(&p, 1, static_cast<int>(quiet.count()));
        if (ready == 0 && !out.empty() && (before + out).find(mustHold) != std::string::npos)
            return out;
        if (ready <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return out;  // the program ended
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Bytes the terminal sends, this long after the program asked for the
// device attributes.
struct Sent {
    std::chrono::milliseconds after;
    std::string bytes;
};

// Runs the program on a pseudo-terminal of the given size, pressing Enter
// after each of the three screens. Where replies are given, the terminal
// sends them once the program has asked for the device attributes, each at
// its time (the first screen's output holds all written until the last);
// otherwise it answers nothing. Where addressSpace is given, the program has
// no more than that many bytes of it.
PtyRun runOnPty(const std::vector<std::string>& env, winsize size, const std::vector<Sent>& replies,
                rlim_t addressSpace = RLIM_INFINITY)
{
    PtyRun run;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        testing_support::setOnlyEnvironment(env);
        const rlimit limit{addressSpace, addressSpace};
        if (addressSpace != RLIM_INFINITY)
            ::setrlimit(RLIMIT_AS, &limit);
        ::execl(VGADEMO_PATH, VGADEMO_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0)
        return run;
    const auto deadline = Clock::now() + 30s;
    std::string asked;
    std::optional<Clock::time_point> askedAt;
    std::size_t next = 0;
    while (next < replies.size() && Clock::now() < deadline) {
        if (askedAt && Clock::now() >= *askedAt + replies[next].after) {
            const std::string& bytes = replies[next++].bytes;
            [[maybe_unused]] const ssize_t n = ::write(master, bytes.data(), bytes.size());
            continue;
        }
        pollfd p{master, POLLIN, 0};
        char buffer[65536];
        if (::poll(&p, 1, 5) <= 0)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        asked.append(buffer, static_cast<std::size_t>(n));
        if (!askedAt && asked.find("\033[c") != std::string::npos)
            askedAt = Clock::now();
    }
    for (int i = 0; i < 3; ++i) {
        // The first picture starts by clearing the screen.
        run.screens.push_back(i == 0 ? asked + readUntilQuiet(master, deadline, asked, "\033[2J")
                                     : readUntilQuiet(master, deadline));
        if (i == 0)
            run.threads = threadsOf(pid);
        [[maybe_unused]] const ssize_t n = ::write(master, "\r", 1);
    }
    run.screens.push_back(readUntilQuiet(master, deadline));
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        char drain[4096];
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && ::read(master, drain, sizeof drain) <= 0)
            std::this_thread::sleep_for(10ms);
    }
    ::close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// The png driver's frames of the three screens; blank ones, after a failure
// said, so that the tests still run to their end.
std::vector<Frame> referenceFrames()
{
    std::string error;
    std::vector<Frame> frames = testing_support::renderReferenceFrames(VGADEMO_PATH, error);
    EXPECT_EQ(frames.size(), 3u) << error;
    frames.resize(3, Frame(640, 480));
    return frames;
}

PtyRun runOnPty(const std::vector<std::string>& env, winsize size, const std::string& replies = "")
{
    return runOnPty(env, size, replies.empty() ? std::vector<Sent>{} : std::vector<Sent>{{0ms, replies}});
}

// The last sixel image in some output, and the cursor move before it.
// Why a sixel image does not show the frame at its own size ("" when it
// does): its size, or the first pixel that differs.
std::string differenceFrom(const testing_support::SixelImage& image, const Frame& frame)
{
    if (image.width != frame.width || image.height != frame.height)
        return "the image is " + std::to_string(image.width) + " x " + std::to_string(image.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (image.at(x, y) != frame.at(x, y))
                return "the pixel at " + std::to_string(x) + "," + std::to_string(y) + " differs";
    return "";
}

std::optional<std::pair<std::string, std::string>> lastSixel(const std::string& out)
{
    const std::size_t start = out.rfind("\033P");
    if (start == std::string::npos)
        return std::nullopt;
    const std::size_t end = out.find("\033\\", start);
    const std::size_t move = out.rfind("\033[", start);
    if (end == std::string::npos || move == std::string::npos)
        return std::nullopt;
    return std::pair{out.substr(move, start - move), out.substr(start, end + 2 - start)};
}

std::string base64Decode(const std::string& text)
{
    std::string out;
    int bits = 0, value = 0;
    for (const char c : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(alphabet, c);
        if (c == '=' || at == nullptr)
            continue;
        value = value << 6 | static_cast<int>(at - alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xff);
        }
    }
    return out;
}

// The PNG of the last kitty image in some output: the payloads of its chunks,
// and whether every chunk but the last said more would follow.
std::string lastKittyPng(const std::string& out)
{
    const std::size_t start = out.rfind("\033_Ga=T");
    if (start == std::string::npos)
        return {};
    std::string data;
    bool more = true;
    for (std::size_t at = start; more && at != std::string::npos; at = out.find("\033_G", at + 1)) {
        const std::size_t semicolon = out.find(';', at), end = out.find("\033\\", at);
        EXPECT_LT(semicolon, end);
        EXPECT_LE(end - semicolon - 1, 4096u);
        more = out.substr(at, semicolon - at).find("m=1") != std::string::npos;
        data += out.substr(semicolon + 1, end - semicolon - 1);
    }
    EXPECT_FALSE(more) << "the last chunk says m=0";
    return base64Decode(data);
}

// A PNG's pixels as palette indices, through the png driver's reader.
std::optional<Frame> framePng(const std::string& png)
{
    const testing_support::ScratchDir dir("kitty");
    const fs::path path = dir / "image.png";
    testing_support::writeFile(path, png);
    return testing_support::readFramePng(path.string());
}

class TerminalPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { frames_ = referenceFrames(); }
    static inline std::vector<Frame> frames_;
    // 100 x 40 cells of 10 x 20 pixels: the frame fits once, in 64 x 24 cells,
    // centred at cell (18, 8).
    static constexpr winsize kSize{40, 100, 1000, 800};
};

TEST_F(TerminalPixels, SixelsShowEveryPixelInItsColour)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=foot"}, kSize);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.screens.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const auto sixel = lastSixel(run.screens[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(sixel) << "screen " << i + 1;
        EXPECT_EQ(sixel->first, "\033[9;19H");
        const auto image = testing_support::readSixel(sixel->second);
        ASSERT_EQ(differenceFrom(image, frames_[static_cast<std::size_t>(i)]), "") << "screen " << i + 1;
    }
    EXPECT_NE(run.screens.back().find("\033[?1049l"), std::string::npos) << "main screen back";
}

TEST_F(TerminalPixels, SixelsGrowByWholePixelsAndShrinkKeepingDots)
{
    const PtyRun large = runOnPty({"VGADEMO_DRIVER=terminal:sixel"}, winsize{60, 200, 2000, 1200});
    const auto big = lastSixel(large.screens.at(0));
    ASSERT_TRUE(big);
    const auto image = testing_support::readSixel(big->second);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 960);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            ASSERT_EQ(image.at(x, y), frames_[0].at(x / 2, y / 2)) << x << "," << y;

    const PtyRun small = runOnPty({"VGADEMO_DRIVER=terminal:sixel"}, winsize{20, 40, 400, 400});
    const auto tiny = lastSixel(small.screens.at(0));
    ASSERT_TRUE(tiny);
    const auto reduced = testing_support::readSixel(tiny->second);
    EXPECT_EQ(reduced.width, 400);
    EXPECT_EQ(reduced.height, 300);
    int red = 0;
    for (const int r : reduced.registers)
        red += r == 12;
    EXPECT_GT(red, 400) << "the curve survives the reduction";
}

TEST_F(TerminalPixels, KittyImagesArePngsOfTheExactFrames)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm-kitty"}, kSize);
    EXPECT_EQ(run.status, 0);
    for (int i = 0; i < 3; ++i) {
        const std::string& out = run.screens.at(static_cast<std::size_t>(i));
        EXPECT_NE(out.find("\033_Ga=d\033\\\033[9;19H\033_Ga=T,f=100,q=2,"), std::string::npos)
            << "old images removed, then the new one placed";
        const auto frame = framePng(lastKittyPng(out));
        ASSERT_TRUE(frame) << "screen " << i + 1;
        EXPECT_EQ(frame->pixels, frames_.at(static_cast<std::size_t>(i)).pixels) << "screen " << i + 1;
    }

    // Where the frame fits twice, each pixel is 2 x 2 of the image.
    const PtyRun large = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm-kitty"}, winsize{60, 200, 2000, 1200});
    const auto frame = framePng(lastKittyPng(large.screens.at(0)));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, 1280);
    ASSERT_EQ(frame->height, 960);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            ASSERT_EQ(frame->at(x, y), frames_[0].at(x / 2, y / 2)) << x << "," << y;
}

TEST_F(TerminalPixels, Iterm2ImagesArePngsOfTheExactFrames)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM_PROGRAM=iTerm.app", "TERM=xterm-256color"}, kSize);
    EXPECT_EQ(run.status, 0);
    const std::string& out = run.screens.at(0);
    const std::string head = "\033[9;19H\033]1337;File=inline=1;size=";
    const std::size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos);
    const std::size_t colon = out.find(':', at), end = out.find('\a', at);
    EXPECT_NE(out.substr(at, colon - at).find(";width=640px;height=480px;"), std::string::npos);
    const auto frame = framePng(base64Decode(out.substr(colon + 1, end - colon - 1)));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixels, frames_.at(0).pixels);
}

// ---- Terminals that answer the queries -------------------------------------

const std::string kXtermVt340 = "\033P>|XTerm(379)\033\\\033[?63;1;2;4;6;9;15;16;22;28c";
const std::string kXterm = "\033P>|XTerm(379)\033\\\033[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string kKitty = "\033_Gi=31;OK\033\\\033P>|kitty(0.26.5)\033\\\033[?62;c";

// Every sixel image in some output.
std::vector<testing_support::SixelImage> sixels(const std::string& out)
{
    std::vector<testing_support::SixelImage> images;
    for (std::size_t at = out.find("\033P"); at != std::string::npos; at = out.find("\033P", at + 1)) {
        const std::size_t end = out.find("\033\\", at);
        if (end == std::string::npos)
            break;
        images.push_back(testing_support::readSixel(out.substr(at, end + 2 - at)));
    }
    return images;
}

// Like xterm -ti vt340, with TERM=xterm that libchafa gives no sixels: the
// answers choose sixels, and in a window where scale 2 would fit, xterm's
// limit of 1000 x 1000 keeps the image at scale 1.
TEST_F(TerminalPixels, AnXtermThatSaysItHasSixelsGetsExactSixelsWithinItsLimit)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm"}, winsize{60, 200, 2000, 1200},
                                kXtermVt340);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.screens.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const auto images = sixels(run.screens[static_cast<std::size_t>(i)]);
        ASSERT_FALSE(images.empty()) << "screen " << i + 1;
        for (const auto& image : images) {
            EXPECT_LE(image.width, 1000);
            EXPECT_LE(image.height, 1000);
        }
        const auto& image = images.back();
        ASSERT_EQ(differenceFrom(image, frames_[static_cast<std::size_t>(i)]), "") << "screen " << i + 1;
    }
}

// Enter typed while the driver waits for the answers, between them: kept, so
// the first screen is passed at once and the second one waits.
TEST_F(TerminalPixels, AKeyTypedAmidTheAnswersIsKept)
{
    const std::string version = "\033P>|XTerm(379)\033\\";
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm"}, kSize,
                                version + "\r" + kXtermVt340.substr(version.size()));
    EXPECT_EQ(run.status, 0);
    const auto images = sixels(run.screens.at(0));
    ASSERT_EQ(images.size(), 2u) << "Sin, then Cos";
    EXPECT_EQ(images[1].registers.size(), frames_[1].pixels.size());
    for (std::size_t i = 0; i < frames_[1].pixels.size(); ++i)
        ASSERT_EQ(images[1].registers[i], frames_[1].pixels[i]) << i;
}

TEST_F(TerminalPixels, AKittyTerminalGetsKittyImagesWhateverTermSays)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm-256color"}, kSize, kKitty);
    EXPECT_EQ(run.status, 0);
    const auto frame = framePng(lastKittyPng(run.screens.at(0)));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixels, frames_.at(0).pixels);
}

// ---- Terminals that answer late, as over a slow link ------------------------

// Where the block symbols (U+2580 ... U+259F) first appear; npos for nowhere.
std::size_t firstBlockSymbol(const std::string& out)
{
    for (std::size_t at = out.find("\xe2\x96"); at != std::string::npos; at = out.find("\xe2\x96", at + 1))
        if (at + 2 < out.size() && static_cast<unsigned char>(out[at + 2]) >= 0x80 &&
            static_cast<unsigned char>(out[at + 2]) <= 0x9f)
            return at;
    return std::string::npos;
}

struct LateCase {
    int delayMs;
    bool symbolsFirst;  // the first picture could not wait for the answers
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.delayMs << " ms"; }

class LateAnswers : public TerminalPixels, public ::testing::WithParamInterface<LateCase> {};

// Answers that come after the first picture are still read as answers: the
// screen is drawn again in sixels while the key is awaited, and every later
// screen is sixels from the start.
TEST_P(LateAnswers, UpgradeXtermToSixels)
{
    const LateCase& c = GetParam();
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm"}, kSize,
                                {{std::chrono::milliseconds(c.delayMs), kXtermVt340}});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.screens.size(), 4u);
    const std::string& first = run.screens[0];
    const std::size_t symbols = firstBlockSymbol(first), sixel = first.find("\033P");
    ASSERT_NE(sixel, std::string::npos) << "no sixels on the first screen";
    if (c.symbolsFirst)
        EXPECT_LT(symbols, sixel) << "block symbols, then sixels";
    else
        EXPECT_EQ(symbols, std::string::npos) << "sixels from the start";
    for (int i = 0; i < 3; ++i) {
        const std::string& out = run.screens[static_cast<std::size_t>(i)];
        const auto image = lastSixel(out);
        ASSERT_TRUE(image) << "screen " << i + 1;
        EXPECT_EQ(image->first, "\033[9;19H");
        ASSERT_EQ(differenceFrom(testing_support::readSixel(image->second),
                                 frames_[static_cast<std::size_t>(i)]),
                  "")
            << "screen " << i + 1;
        if (i > 0) {
            EXPECT_EQ(firstBlockSymbol(out), std::string::npos) << "screen " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, LateAnswers,
                         ::testing::Values(LateCase{150, false}, LateCase{500, true},
                                           LateCase{1000, true}),
                         [](const auto& info) { return std::to_string(info.param.delayMs) + "ms"; });

TEST_F(TerminalPixels, AKittyThatAnswersLateGetsKittyImages)
{
    const PtyRun run =
        runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm-256color"}, kSize, {{1000ms, kKitty}});
    EXPECT_EQ(run.status, 0);
    const std::string& first = run.screens.at(0);
    EXPECT_LT(firstBlockSymbol(first), first.find("\033_Ga=T")) << "block symbols, then kitty images";
    for (int i = 0; i < 3; ++i) {
        const auto frame = framePng(lastKittyPng(run.screens.at(static_cast<std::size_t>(i))));
        ASSERT_TRUE(frame) << "screen " << i + 1;
        EXPECT_EQ(frame->pixels, frames_.at(static_cast<std::size_t>(i)).pixels) << "screen " << i + 1;
    }
}

// Enter typed before the late answers come moves on at once; the answers,
// when they come, are no key: the second screen is drawn again in sixels and
// still waits.
TEST_F(TerminalPixels, AKeyTypedBeforeLateAnswersIsKeptAndTheAnswersAreNoKey)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm"}, kSize,
                                {{300ms, "\r"}, {600ms, kXtermVt340}});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.screens.size(), 4u);
    const std::string& first = run.screens[0];
    EXPECT_NE(first.find("Cos"), std::string::npos) << "the second screen in block symbols";
    const auto images = sixels(first);
    ASSERT_EQ(images.size(), 1u) << "the second screen once in sixels";
    EXPECT_EQ(differenceFrom(images[0], frames_[1]), "");
    const auto lines = lastSixel(run.screens[1]);
    ASSERT_TRUE(lines);
    EXPECT_EQ(differenceFrom(testing_support::readSixel(lines->second), frames_[2]), "");
    EXPECT_NE(run.screens[2].find("\033[?1049l"), std::string::npos) << "ended after the third key";
}

// Answers that come in two pieces far apart, as over a link that stalls:
// the second piece completes the answer, wherever the first one ends (after
// an Esc, inside a CSI sequence, inside a string or its terminator), and no
// piece becomes a key: every screen waits for its Enter, in sixels.
TEST_F(TerminalPixels, AnswersInPiecesAreNoKeys)
{
    const std::size_t attributes = kXtermVt340.find("\033[?");
    const struct {
        const char* name;
        std::size_t cut;
    } cuts[] = {{"after the Esc", attributes + 1},
                {"inside the parameters", kXtermVt340.find(";4;")},
                {"inside a string", 6},
                {"inside the string terminator", kXtermVt340.find("\033\\") + 1}};
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm"}, kSize,
                                    {{0ms, kXtermVt340.substr(0, c.cut)}, {300ms, kXtermVt340.substr(c.cut)}});
        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(run.screens.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(run.screens[i].find("\033[?1049l"), std::string::npos) << "ended at screen " << i + 1;
            const auto image = lastSixel(run.screens[i]);
            ASSERT_TRUE(image) << "screen " << i + 1;
            EXPECT_EQ(differenceFrom(testing_support::readSixel(image->second), frames_[i]), "")
                << "screen " << i + 1;
        }
        EXPECT_NE(run.screens[3].find("\033[?1049l"), std::string::npos) << "ended after the third key";
    }
}

// Where the kernel has no pixel size, the terminal's cell size stands in.
TEST_F(TerminalPixels, TheCellSizeTheTerminalTellsPlacesTheImage)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm"}, winsize{40, 100, 0, 0},
                                "\033[6;20;10t" + kXtermVt340);
    EXPECT_EQ(run.status, 0);
    const auto sixel = lastSixel(run.screens.at(0));
    ASSERT_TRUE(sixel);
    EXPECT_EQ(sixel->first, "\033[9;19H") << "centred in cells of 10 x 20";
    EXPECT_EQ(testing_support::readSixel(sixel->second).width, 640);
}

// A terminal that tells absurd sizes, in its answers or through the kernel:
// the demo goes through its three screens as usual, each picture at most 8
// times the frame.
TEST_F(TerminalPixels, AbsurdSizesGiveABoundedPicture)
{
    const struct {
        const char* what;
        std::string replies;
        winsize size;
    } cases[] = {
        {"kitty, cells of 1000 x 1000", "\033_Gi=31;OK\033\\\033[6;1000;1000t\033[?62c", {24, 80, 0, 0}},
        {"sixels, cells of 9999 x 9999", "\033[6;9999;9999t\033[?62;4c", {24, 80, 0, 0}},
        {"sixels, a text area of 65535 x 65535", "\033[4;65535;65535t\033[?62;4c", {24, 80, 0, 0}},
        {"sixels, the kernel's 65535 x 65535 pixels", "\033[?62;4c", {24, 80, 65535, 65535}},
    };
    for (const auto& c : cases) {
        const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm"}, c.size, c.replies);
        EXPECT_EQ(run.status, 0) << c.what;
        ASSERT_EQ(run.screens.size(), 4u) << c.what;
        const auto sixel = lastSixel(run.screens[0]);
        if (sixel) {
            const auto image = testing_support::readSixel(sixel->second);
            EXPECT_LE(image.width, 8 * 640) << c.what;
            EXPECT_LE(image.height, 8 * 480) << c.what;
        } else {
            EXPECT_NE(run.screens[0].find("\033_Ga=T"), std::string::npos) << c.what;
        }
        for (const std::string& screen : run.screens)
            EXPECT_LT(screen.size(), 4u << 20) << c.what;
    }
}

// TERM=linux away from a virtual console (a serial line, SSH from one), chosen
// automatically: nothing is asked (the console has no graphics to tell of,
// and older kernels show the kitty query as text), the characters every
// console font has, 16 foregrounds on the 8 dark backgrounds; every lit area
// of the frame lit in its cell, the axes white, the caption as characters,
// drawn on the program's one thread.
TEST_F(TerminalPixels, TermLinuxGetsTheConsolesCommonCharactersAndNoQuery)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=", "TERM=linux"}, winsize{24, 80, 0, 0});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.threads, 1) << "no worker threads";
    ASSERT_EQ(run.screens.size(), 4u);
    const std::vector<Frame> frames = referenceFrames();
    const char* captions[] = {"Sin", "Cos", "Lines"};
    testing_support::CellScreen screen(80, 24, true);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(captions[i]);
        const std::string& out = run.screens[static_cast<std::size_t>(i)];
        for (const char* query : {"\033[c", "\033_G", "\033[>q", "\033P"})
            EXPECT_EQ(out.find(query), std::string::npos) << "sent " << query + 1;
        for (std::size_t at = out.find("\033["); at != std::string::npos; at = out.find("\033[", at + 1)) {
            const std::size_t m = out.find_first_of("mHJhl", at + 2);
            if (m == std::string::npos || out[m] != 'm')
                continue;
            std::stringstream parameters(out.substr(at + 2, m - at - 2));
            for (std::string p; std::getline(parameters, p, ';');) {
                const int v = p.empty() ? 0 : std::atoi(p.c_str());
                EXPECT_TRUE(v == 0 || v == 22 || (v >= 30 && v <= 37) || (v >= 90 && v <= 97) ||
                            (v >= 40 && v <= 47))
                    << "SGR " << v;
            }
        }
        screen.write(out);
        // 64 x 24 cells from column 8, each 10 x 20 pixels of the frame.
        const Frame& frame = frames[static_cast<std::size_t>(i)];
        std::string caption;
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 64; ++column) {
                const auto& cell = screen.at(8 + column, row);
                bool lit = false, white = false;
                for (int y = row * 20; y < row * 20 + 20; ++y)
                    for (int x = column * 10; x < column * 10 + 10; ++x)
                        lit = lit || frame.at(x, y) != 0, white = white || frame.at(x, y) == 15;
                const bool letter = cell.character > U' ' && cell.character < 0x7f;
                if (letter && row == 0)
                    caption += static_cast<char>(cell.character);
                ASSERT_TRUE(letter || cell.character == U' ' || cell.character == U'\u2588')
                    << "U+" << std::hex << static_cast<int>(cell.character) << " at " << std::dec << column << "," << row;
                const int shown = letter || cell.character == U'\u2588' ? cell.foreground : cell.background;
                EXPECT_EQ(shown > 0, lit) << column << "," << row;
                if (white) {
                    EXPECT_EQ(shown, 15) << column << "," << row;
                }
            }
        EXPECT_EQ(caption, captions[i]);
    }
}

// Where memory is short (16 MB of address space), block symbols are drawn all
// the same: on the program's own thread, with no pool of worker threads that
// could wait for good.
TEST_F(TerminalPixels, BlockSymbolsAreDrawnWhereMemoryIsShort)
{
#ifdef VGADEMO_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than that";
#endif
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal", "TERM=linux"}, winsize{24, 80, 0, 0},
                                std::vector<Sent>{}, 16 << 20);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_NE(run.screens[0].find("\033[1;9H\033[97;40mSin"), std::string::npos);
    EXPECT_NE(run.screens[2].find("\033[97;40mLines"), std::string::npos);
}

// The block symbols are UTF-8 whatever the locale: C, POSIX, Latin-1 or one
// that is not installed.
TEST_F(TerminalPixels, BlockSymbolsAreUtf8InAnyLocale)
{
    for (const char* locale : {"LANG=C", "LC_ALL=POSIX", "LANG=de_DE.ISO-8859-1", "LANG=xx_YY.UTF-16"}) {
        const PtyRun run =
            runOnPty({"VGADEMO_DRIVER=terminal", "TERM=xterm-256color", "COLORTERM=truecolor", locale}, kSize,
                     "\033[?62c");
        EXPECT_EQ(run.status, 0) << locale;
        EXPECT_NE(run.screens.at(0).find("\u2590"), std::string::npos) << locale << ": the vertical axis";
    }
}

// Where memory runs out while a picture is made (no allocation of 512 KiB or
// more succeeds, and block symbols on 640 x 480 cells need them), the run
// ends with status 1 and says why once the terminal is back, not on the
// alternate screen.
TEST_F(TerminalPixels, RunningOutOfMemoryWhileDrawingIsToldOnceTheTerminalIsBack)
{
#ifdef VGADEMO_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator cannot be replaced by a preloaded one";
#endif
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal:truecolor", "TERM=xterm-256color",
                                 std::string("LD_PRELOAD=") + NO_LARGE_ALLOCATIONS_PATH},
                                winsize{480, 640, 0, 0}, "\033[?62c");
    EXPECT_EQ(run.status, 1);
    std::string out;
    for (const std::string& screen : run.screens)
        out += screen;
    const std::size_t restored = out.rfind("\033[?1049l");
    const std::size_t said = out.find("vgademo: not enough memory to draw in the terminal");
    ASSERT_NE(said, std::string::npos) << out;
    EXPECT_LT(restored, said) << "said after the terminal is back";
}

// A terminal that says it is dumb gets no graphics: the driver does not open
// there and sends it nothing, whether asked for or tried by the automatic
// choice (which then has no driver left: the error line and status 10).
TEST_F(TerminalPixels, ADumbTerminalGetsNoGraphics)
{
    for (const char* driver : {"VGADEMO_DRIVER=terminal", "VGADEMO_DRIVER="}) {
        SCOPED_TRACE(driver);
        const PtyRun run = runOnPty({driver, "TERM=dumb"}, kSize);
        EXPECT_EQ(run.status, 10);
        std::string out;
        for (const std::string& screen : run.screens)
            out += screen;
        EXPECT_NE(out.find("Error: Graphics hardware not detected"), std::string::npos) << out;
        EXPECT_EQ(out.find('\033'), std::string::npos) << out;
    }
}

// A forced mode the terminal says it lacks gives way to what it has, and says
// so on standard error once the terminal is back.
TEST_F(TerminalPixels, AForcedModeTheTerminalLacksFallsBackAndSaysWhy)
{
    const std::string tmux = "\033P>|tmux 3.3a\033\\\033[?1;2c";
    const struct {
        const char* driver;
        const std::string& replies;
        const char* shown;  // what the first screen holds instead
        const char* note;
        const char* inside = "";  // TMUX, where set
    } cases[] = {
        {"VGADEMO_DRIVER=terminal:sixel", kKitty, "\033_Ga=T", "the terminal says it has no sixel graphics"},
        {"VGADEMO_DRIVER=terminal:kitty", kXterm, "\u2590", "did not answer the kitty graphics query"},
        {"VGADEMO_DRIVER=terminal:iterm2", kXterm, "\u2590",
         "the terminal (XTerm(379)) is not one known to show iTerm2 images"},
        {"VGADEMO_DRIVER=terminal:kitty", tmux, "\u2590",
         "the kitty graphics protocol does not get through tmux, so it was not tried", "TMUX=/tmp/tmux-0/default,1,0"},
        {"VGADEMO_DRIVER=terminal:iterm2", tmux, "\u2590",
         "the terminal (tmux 3.3a) is not one known to show iTerm2 images", "TMUX=/tmp/tmux-0/default,1,0"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> env{c.driver, "TERM=xterm-256color"};
        if (*c.inside != '\0')
            env = {c.driver, "TERM=tmux-256color", c.inside};
        const PtyRun run = runOnPty(env, kSize, c.replies);
        EXPECT_EQ(run.status, 0) << c.driver;
        EXPECT_NE(run.screens.at(0).find(c.shown), std::string::npos) << c.driver;
        const std::string& last = run.screens.back();
        const std::size_t restored = last.find("\033[?1049l"), note = last.find(c.note);
        ASSERT_NE(note, std::string::npos) << c.driver;
        EXPECT_LT(restored, note) << "the note comes after the terminal is back";
    }
}

// A terminal that answers nothing and tells no pixel size: block symbols, even
// where a graphics mode is asked for.
TEST_F(TerminalPixels, ATerminalThatDoesNotTellItsPixelsGetsSymbols)
{
    const PtyRun run = runOnPty({"VGADEMO_DRIVER=terminal:sixel"}, winsize{40, 100, 0, 0});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.screens.at(0).find("\033P"), std::string::npos);
    EXPECT_NE(run.screens.at(0).find("\u2590"), std::string::npos) << "block symbols";
}

}  // namespace
