// The terminal driver as a person uses it: the built program in a tmux pane of
// a tmux server of the test's own, keys sent with send-keys, the screen read
// back with capture-pane (colours included) and decoded cell by cell into the
// block symbols' 2 x 2 pixels. After the program ends, the pane's terminal must
// be as it was: the same stty settings, the cursor shown, the main screen, no
// colour left set. Skipped where tmux is missing.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/palette.h"
#include "files.h"
#include "process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::contentsOf;
using testing_support::runProgram;

namespace {

using Clock = std::chrono::steady_clock;


// Standard output of a shell command.
std::string shell(const std::string& command)
{
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

bool haveTmux()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// ---- The pane's picture -----------------------------------------------------

// The colours the demo draws, or none of them.
enum class Colour { black, lightRed, lightMagenta, yellow, white, other };

Colour classify(int r, int g, int b)
{
    const struct {
        Colour colour;
        platform::Rgb rgb;
    } known[] = {{Colour::black, platform::kPalette[0]},
                 {Colour::lightRed, platform::kPalette[12]},
                 {Colour::lightMagenta, platform::kPalette[13]},
                 {Colour::yellow, platform::kPalette[14]},
                 {Colour::white, platform::kPalette[15]}};
    // Near enough for the 256-colour cube's nearest colours (85 -> 95).
    for (const auto& k : known)
        if (std::abs(r - k.rgb.r) <= 12 && std::abs(g - k.rgb.g) <= 12 &&
            std::abs(b - k.rgb.b) <= 12)
            return k.colour;
    return Colour::other;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb xterm256(int n)
{
    if (n >= 16 && n < 232) {
        const int levels[] = {0, 95, 135, 175, 215, 255};
        n -= 16;
        return {levels[n / 36], levels[n / 6 % 6], levels[n % 6]};
    }
    if (n >= 232) {
        const int v = 8 + 10 * (n - 232);
        return {v, v, v};
    }
    return {-100, -100, -100};  // the system colours: not what the driver uses
}

// The 16 colours of SGR 30 ... 37 and 90 ... 97 as the palette's: the
// terminal's order is red, green, blue, the palette's blue, green, red.
Rgb ansi16(int n, bool bright)
{
    constexpr int kPaletteIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const platform::Rgb c = platform::kPalette[static_cast<std::size_t>(kPaletteIndex[n] + (bright ? 8 : 0))];
    return {c.r, c.g, c.b};
}

// Which of a cell's 2 x 2 pixels (bits: top-left, top-right, bottom-left,
// bottom-right) a block symbol covers, or -1 for no block symbol.
int blockMask(char32_t c)
{
    switch (c) {
    case U' ': return 0;
    case U'\u2598': return 1;   // ▘
    case U'\u259D': return 2;   // ▝
    case U'\u2580': return 3;   // ▀
    case U'\u2596': return 4;   // ▖
    case U'\u258C': return 5;   // ▌
    case U'\u259E': return 6;   // ▞
    case U'\u259B': return 7;   // ▛
    case U'\u2597': return 8;   // ▗
    case U'\u259A': return 9;   // ▚
    case U'\u2590': return 10;  // ▐
    case U'\u259C': return 11;  // ▜
    case U'\u2584': return 12;  // ▄
    case U'\u2599': return 13;  // ▙
    case U'\u259F': return 14;  // ▟
    case U'\u2588': return 15;  // █
    default: return -1;
    }
}

// The pane as pixels, two per cell each way, in the demo's colours.
struct Picture {
    int width = 0, height = 0;
    std::vector<Colour> pixels;
    int unknownSymbols = 0;
    // The printable ASCII characters among the cells, as words on their row.
    struct Word {
        int column = 0, row = 0;
        Colour colour = Colour::other;
        std::string text;
    };
    std::vector<Word> words;
    const Word* word(const std::string& text) const
    {
        for (const Word& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    }

    Colour at(int x, int y) const
    {
        return x < width && y < height ? pixels[static_cast<std::size_t>(y) * width + x]
                                       : Colour::black;
    }
    int count(Colour c) const { return static_cast<int>(std::count(pixels.begin(), pixels.end(), c)); }
    // The row (or column) holding the most of a colour.
    int fullestRow(Colour c) const
    {
        int best = -1, most = 0;
        for (int y = 0; y < height; ++y) {
            int n = 0;
            for (int x = 0; x < width; ++x)
                n += at(x, y) == c;
            if (n > most)
                best = y, most = n;
        }
        return best;
    }
    int fullestColumn(Colour c) const
    {
        int best = -1, most = 0;
        for (int x = 0; x < width; ++x) {
            int n = 0;
            for (int y = 0; y < height; ++y)
                n += at(x, y) == c;
            if (n > most)
                best = x, most = n;
        }
        return best;
    }
    struct Extent {
        int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    };
    Extent extent(Colour c) const
    {
        Extent e;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) == c) {
                    e.minX = std::min(e.minX, x);
                    e.maxX = std::max(e.maxX, x);
                    e.minY = std::min(e.minY, y);
                    e.maxY = std::max(e.maxY, y);
                }
        return e;
    }
};

// Decodes capture-pane -e -p: SGR colours (true colour and 256), reverse video,
// UTF-8 block symbols.
Picture decodePane(const std::string& capture, int columns, int rows)
{
    Picture p;
    p.width = columns * 2;
    p.height = rows * 2;
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, Colour::black);
    const Rgb kDefaultFg{-1000, 0, 0}, kDefaultBg{0, 0, 0};
    int row = 0, column = 0;
    Rgb fg = kDefaultFg, bg = kDefaultBg;
    bool reverse = false;
    for (std::size_t i = 0; i < capture.size();) {
        const unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            ++row, column = 0, ++i;  // attributes carry on: tmux writes only changes
            continue;
        }
        if (c == 27 && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7e))
                ++end;
            if (end == capture.size())
                break;
            if (capture[end] == 'm') {
                std::vector<int> v;
                std::stringstream ps(capture.substr(i + 2, end - i - 2));
                for (std::string part; std::getline(ps, part, ';');)
                    v.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
                if (v.empty())
                    v.push_back(0);
                for (std::size_t k = 0; k < v.size(); ++k) {
                    if (v[k] == 0)
                        fg = kDefaultFg, bg = kDefaultBg, reverse = false;
                    else if (v[k] == 7)
                        reverse = true;
                    else if (v[k] == 27)
                        reverse = false;
                    else if (v[k] == 39)
                        fg = kDefaultFg;
                    else if (v[k] == 49)
                        bg = kDefaultBg;
                    else if ((v[k] >= 30 && v[k] <= 37) || (v[k] >= 90 && v[k] <= 97))
                        fg = ansi16(v[k] % 10, v[k] >= 90);
                    else if ((v[k] >= 40 && v[k] <= 47) || (v[k] >= 100 && v[k] <= 107))
                        bg = ansi16(v[k] % 10, v[k] >= 100);
                    else if ((v[k] == 38 || v[k] == 48) && k + 1 < v.size()) {
                        Rgb& target = v[k] == 38 ? fg : bg;
                        if (v[k + 1] == 2 && k + 4 < v.size()) {
                            target = {v[k + 2], v[k + 3], v[k + 4]};
                            k += 4;
                        } else if (v[k + 1] == 5 && k + 2 < v.size()) {
                            target = xterm256(v[k + 2]);
                            k += 2;
                        }
                    }
                }
            }
            i = end + 1;
            continue;
        }
        // One UTF-8 character.
        char32_t ch = c;
        int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        if (extra > 0)
            ch = c & (0x3f >> extra);
        for (++i; extra > 0 && i < capture.size(); --extra, ++i)
            ch = (ch << 6) | (static_cast<unsigned char>(capture[i]) & 0x3f);
        const int mask = blockMask(ch);
        const Rgb on = reverse ? bg : fg, off = reverse ? fg : bg;
        if (mask < 0)
            ++p.unknownSymbols;
        if (ch > U' ' && ch <= U'~') {
            if (p.words.empty() || p.words.back().row != row ||
                p.words.back().column + static_cast<int>(p.words.back().text.size()) != column)
                p.words.push_back({column, row, classify(on.r, on.g, on.b), ""});
            p.words.back().text += static_cast<char>(ch);
        }
        for (int bit = 0; bit < 4; ++bit) {
            const int x = column * 2 + (bit & 1), y = row * 2 + bit / 2;
            const Rgb& rgb = (mask > 0 && (mask & (1 << bit))) ? on : off;
            if (x < p.width && y < p.height)
                p.pixels[static_cast<std::size_t>(y) * p.width + x] = classify(rgb.r, rgb.g, rgb.b);
        }
        ++column;
    }
    return p;
}

// ---- A pane running the program ---------------------------------------------

struct PaneSetup {
    int columns = 100, rows = 40;
    std::vector<std::string> environment = {"COLORTERM=truecolor"};
    std::string driver = "terminal";
    // The program run by a shell with job control, as from a prompt: stopped,
    // it is continued with fg once the test creates the file "go".
    bool jobControl = false;
    // A program the demo runs under inside the pane, such as a terminal
    // multiplexer; empty for none.
    std::string launcher;
    // Shell commands run in the pane just before the program.
    std::string before;
};

class TerminalPane {
public:
    explicit TerminalPane(const PaneSetup& run) : run_(run)
    {
        server_ = "vgademo-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_);
        std::ofstream script(dir_ / "run.sh");
        script << (run.jobControl ? "set -m\n" : "")
               << "ulimit -c 0\n"
               << "D='" << dir_.string() << "'\n"
               << "stty -a > \"$D/before\"\n";
        for (const std::string& e : run.environment)
            script << "export '" << e << "'\n";
        script << run.before << "\n"
               << "export VGADEMO_DRIVER='" << run.driver << "'\n"
               << run.launcher << (run.launcher.empty() ? "" : " ")
               << "sh -c 'echo $$ > \"$1/pid\"; exec \"$2\"' sh \"$D\" '" << VGADEMO_PATH << "'\n";
        if (run.jobControl)
            script << "status=$?\n"
                   << "if [ $status -eq 148 ]; then\n"
                   << "  while [ ! -e \"$D/go\" ]; do sleep 0.02; done\n"
                   << "  fg; status=$?\n"
                   << "fi\n"
                   << "echo $status > \"$D/status.part\"\n";
        else
            script << "echo $? > \"$D/status.part\"\n";
        script
               << "stty -a > \"$D/after\"\n"
               << "printf 'AFTER\\n'\n"
               << "mv \"$D/status.part\" \"$D/status\"\n"
               << "exec sleep 600\n";
        script.close();
        tmux("new-session -d -x " + std::to_string(run.columns) + " -y " +
             std::to_string(run.rows) + " -s t '" + (run.jobControl ? "bash " : "sh ") +
             (dir_ / "run.sh").string() + "'");
    }
    ~TerminalPane()
    {
        tmux("kill-server");
    }
    TerminalPane(const TerminalPane&) = delete;
    TerminalPane& operator=(const TerminalPane&) = delete;

    std::string tmux(const std::string& args) const
    {
        return shell("env -u TMUX tmux -L " + server_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    std::string capture() const { return tmux("capture-pane -e -p -t t"); }
    Picture picture() const { return decodePane(capture(), columns_, rows_); }
    void keys(const std::string& keys) const { tmux("send-keys -t t " + keys); }
    void resize(int columns, int rows)
    {
        columns_ = columns, rows_ = rows;
        tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }

    // Waits until the pane's picture satisfies the test, or for 15 s; returns
    // the last picture.
    Picture waitFor(const std::function<bool(const Picture&)>& test) const
    {
        const auto deadline = Clock::now() + 15s;
        Picture p = picture();
        while (!test(p) && Clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            p = picture();
        }
        return p;
    }
    // Waits until the picture is not the one given.
    Picture waitForChange(const Picture& before) const
    {
        return waitFor([&](const Picture& p) { return p.pixels != before.pixels; });
    }

    int pid() const
    {
        waitForFile("pid");
        return std::atoi(contentsOf(dir_ / "pid").c_str());
    }
    // The program's exit status once the pane's script has finished with it.
    int status() const
    {
        return waitForFile("status") ? std::atoi(contentsOf(dir_ / "status").c_str()) : -1;
    }
    std::string file(const char* name) const { return contentsOf(dir_ / name); }
    void createFile(const char* name) const { std::ofstream(dir_ / name) << "\n"; }

private:
    bool waitForFile(const char* name) const
    {
        const auto deadline = Clock::now() + 15s;
        while (!fs::exists(dir_ / name)) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    PaneSetup run_;
    testing_support::ScratchDir scratch_{"terminal"};
    const fs::path dir_ = scratch_.path();
    std::string server_;
    int columns_ = run_.columns, rows_ = run_.rows;
    static inline int serial_ = 0;
};

// ---- What the screens show --------------------------------------------------

struct Axes {
    int x = -1, y = -1;
};

Axes axes(const Picture& p)
{
    return {p.fullestColumn(Colour::white), p.fullestRow(Colour::white)};
}

// White axes crossing near the pane's middle, a white row and column at
// least half the picture long.
bool showsAxes(const Picture& p)
{
    const Axes a = axes(p);
    return a.x >= 0 && a.y >= 0 && std::abs(a.x - p.width / 2) <= 3 &&
           std::abs(a.y - p.height / 2) <= 3 && p.count(Colour::white) > p.height / 2 + p.width / 2;
}

// A red wave that passes above the x axis on the left and below it on the right.
bool showsSine(const Picture& p)
{
    if (!showsAxes(p) || p.count(Colour::lightMagenta) + p.count(Colour::yellow) > 0)
        return false;
    const Axes a = axes(p);
    int aboveLeft = 0, belowRight = 0, wrong = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) == Colour::lightRed) {
                aboveLeft += x < a.x - 1 && y < a.y - 1;
                belowRight += x > a.x + 1 && y > a.y + 1;
                wrong += (x < a.x - 1 && y > a.y + 1) || (x > a.x + 1 && y < a.y - 1);
            }
    return aboveLeft > 10 && belowRight > 10 && wrong == 0;
}

// Three diamonds around the centre, red inside magenta inside yellow.
bool showsDiamonds(const Picture& p)
{
    if (!showsAxes(p))
        return false;
    const Axes a = axes(p);
    const auto r = p.extent(Colour::lightRed), m = p.extent(Colour::lightMagenta),
               y = p.extent(Colour::yellow);
    return y.minX < m.minX && m.minX < r.minX && r.minX < a.x && a.x < r.maxX &&
           r.maxX < m.maxX && m.maxX < y.maxX && y.minY < m.minY && m.minY < r.minY &&
           r.minY < a.y && a.y < r.maxY && r.maxY < m.maxY && m.maxY < y.maxY;
}

// The terminal as it was: settings, cursor, main screen, colours.
void expectTerminalRestored(const TerminalPane& pane)
{
    EXPECT_EQ(pane.file("after"), pane.file("before"));
    EXPECT_EQ(pane.tmux("display-message -p -t t '#{cursor_flag} #{alternate_on}'"), "1 0\n")
        << "cursor shown, main screen";
    // What the script printed after the program came out in plain colours.
    const std::string screen = pane.capture();
    const std::size_t after = screen.find("AFTER");
    ASSERT_NE(after, std::string::npos) << screen;
    const std::size_t lineStart = screen.rfind('\n', after);
    const std::string line = screen.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                           after - (lineStart == std::string::npos ? 0 : lineStart + 1));
    EXPECT_EQ(line.find("\033["), std::string::npos) << "attributes left set: " << line;
}

class TerminalDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTmux())
            GTEST_SKIP() << "tmux is not installed";
    }
};

TEST_F(TerminalDriver, ShowsTheThreeScreensInTrueColourAndRestoresTheTerminal)
{
    TerminalPane pane(PaneSetup{});
    const Picture sine = pane.waitFor(showsSine);
    ASSERT_TRUE(showsSine(sine)) << pane.capture();
    EXPECT_EQ(sine.unknownSymbols, 3) << "block symbols, and the caption's three letters";
    EXPECT_EQ(sine.count(Colour::other), 0);
    // The caption at (5, 5) of the frame, in white, in the picture's first
    // cell: the picture is 100 x 37 cells from row 1.
    const Picture::Word* caption = sine.word("Sin");
    ASSERT_NE(caption, nullptr) << pane.capture();
    EXPECT_EQ(caption->column, 0);
    EXPECT_EQ(caption->row, 1);
    EXPECT_EQ(caption->colour, Colour::white);
    const std::string capture = pane.capture();
    EXPECT_NE(capture.find(";2;255;85;85m"), std::string::npos) << "light red in true colour";

    pane.keys("Enter");
    const Picture cosine = pane.waitForChange(sine);
    EXPECT_TRUE(showsAxes(cosine));
    EXPECT_GT(cosine.count(Colour::lightRed), 50);
    EXPECT_NE(cosine.word("Cos"), nullptr) << pane.capture();
    EXPECT_EQ(cosine.word("Sin"), nullptr) << "the last screen's caption is gone";

    pane.keys("Enter");
    const Picture lines = pane.waitFor(showsDiamonds);
    EXPECT_TRUE(showsDiamonds(lines)) << pane.capture();
    EXPECT_EQ(lines.count(Colour::other), 0);
    EXPECT_NE(lines.word("Lines"), nullptr) << pane.capture();

    pane.keys("Enter");
    EXPECT_EQ(pane.status(), 0);
    expectTerminalRestored(pane);
}

TEST_F(TerminalDriver, FitsSmallAndLargeTerminalsAndRefitsOnResize)
{
    PaneSetup run;
    run.columns = 80, run.rows = 24;
    TerminalPane pane(run);
    const Picture small = pane.waitFor(showsSine);
    ASSERT_TRUE(showsSine(small)) << pane.capture();
    // 4 : 3 in cells twice as tall as wide: 64 x 24 cells, centred.
    const auto extent = small.extent(Colour::white);
    EXPECT_EQ(extent.maxX - extent.minX + 1, 128);

    pane.resize(200, 60);
    const Picture large = pane.waitFor([](const Picture& p) { return showsSine(p); });
    ASSERT_TRUE(showsSine(large)) << pane.capture();
    const auto wide = large.extent(Colour::white);
    EXPECT_EQ(wide.maxX - wide.minX + 1, 320);

    pane.keys("Enter Enter");
    const Picture lines = pane.waitFor(showsDiamonds);
    EXPECT_TRUE(showsDiamonds(lines)) << pane.capture();
    pane.resize(80, 24);
    EXPECT_TRUE(showsDiamonds(pane.waitFor(showsDiamonds))) << pane.capture();

    pane.keys("Enter");
    EXPECT_EQ(pane.status(), 0);
}

// Why the caption's corner of the picture is not clean ("" when it is): each
// cell that its glyphs (8 x 8 frame pixels a letter from (5, 5)) reach into,
// in the reduction's split of the frame, holds a letter of the caption or is
// blank. The axes span the picture, so their extent gives its cells.
std::string captionMess(const Picture& p, const std::string& caption)
{
    const auto e = p.extent(Colour::white);
    const int left = e.minX / 2, top = e.minY / 2;
    const int columns = (e.maxX - e.minX + 1) / 2, rows = (e.maxY - e.minY + 1) / 2;
    if (columns <= 0 || rows <= 0)
        return "no axes";
    const Picture::Word* word = p.word(caption);
    if (word == nullptr)
        return "no caption";
    // Cell c of n covers the frame's pixels from 2c * size / 2n to (2c + 2) * size / 2n.
    const auto reaches = [](int cell, int n, int size, int from, int to) {
        const int begin = 2 * cell * size / (2 * n);
        const int end = std::max((2 * cell + 1) * size / (2 * n) + 1, (2 * cell + 2) * size / (2 * n));
        return begin < to && end > from;
    };
    const int right = 5 + 8 * static_cast<int>(caption.size());
    for (int row = 0; row < rows; ++row) {
        if (!reaches(row, rows, 480, 5, 13))
            continue;
        for (int column = 0; column < columns; ++column) {
            if (!reaches(column, columns, 640, 5, right))
                continue;
            const int x = left + column, y = top + row;
            if (y == word->row && x >= word->column && x < word->column + static_cast<int>(caption.size()))
                continue;
            for (int k = 0; k < 4; ++k)
                if (p.at(x * 2 + k % 2, y * 2 + k / 2) != Colour::black)
                    return "cell " + std::to_string(x) + "," + std::to_string(y) + " is not blank";
            for (const Picture::Word& w : p.words)
                if (w.row == y && x >= w.column && x < w.column + static_cast<int>(w.text.size()))
                    return "cell " + std::to_string(x) + "," + std::to_string(y) + " holds " + w.text;
        }
    }
    return "";
}

struct PaneSize {
    int columns, rows;
};

void PrintTo(const PaneSize& s, std::ostream* os) { *os << s.columns << "x" << s.rows; }

class CleanCaptions : public TerminalDriver, public ::testing::WithParamInterface<PaneSize> {};

// The captions in block symbols, in every colour mode, on each screen: only
// their letters where their glyphs would be, no fragments beside or below.
TEST_P(CleanCaptions, OnlyTheLettersWhereTheGlyphsWouldBe)
{
    const char* captions[] = {"Sin", "Cos", "Lines"};
    for (const char* driver : {"terminal:truecolor", "terminal:256", "terminal:16"}) {
        SCOPED_TRACE(driver);
        PaneSetup run;
        run.columns = GetParam().columns, run.rows = GetParam().rows;
        run.driver = driver;
        TerminalPane pane(run);
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                pane.keys("Enter");
            const Picture p = pane.waitFor([&](const Picture& p) {
                return showsAxes(p) && captionMess(p, captions[i]).empty();
            });
            EXPECT_EQ(captionMess(p, captions[i]), "") << captions[i] << "\n" << pane.capture();
        }
        pane.keys("Enter");
        EXPECT_EQ(pane.status(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CleanCaptions,
                         ::testing::Values(PaneSize{80, 24}, PaneSize{120, 40}, PaneSize{160, 50},
                                           PaneSize{250, 70}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

TEST_F(TerminalDriver, Uses256ColoursWhereThatIsAllTheTerminalHas)
{
    PaneSetup run;
    run.environment = {"COLORTERM=", "TERM=xterm-256color"};
    TerminalPane pane(run);
    const Picture sine = pane.waitFor(showsSine);
    ASSERT_TRUE(showsSine(sine)) << pane.capture();
    const std::string capture = pane.capture();
    EXPECT_NE(capture.find("8;5;"), std::string::npos);
    EXPECT_EQ(capture.find("8;2;"), std::string::npos) << "no true colour";
    pane.keys("Enter Enter");
    EXPECT_TRUE(showsDiamonds(pane.waitFor(showsDiamonds))) << pane.capture();
    pane.keys("Enter");
    EXPECT_EQ(pane.status(), 0);
    expectTerminalRestored(pane);
}

// GNU screen's sessions in a socket folder of the test's own. Each session is
// a daemon that outlives the terminal it was started in (and the test's tmux
// server): quit when the test is done with it, however the test ends, and
// the folder removed.
class ScreenSessions {
public:
    explicit ScreenSessions(fs::path dir) : dir_(std::move(dir)) {}
    ~ScreenSessions()
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir_, ec))
            quit(entry.path().filename().string());
        fs::remove_all(dir_, ec);
    }
    ScreenSessions(const ScreenSessions&) = delete;
    ScreenSessions& operator=(const ScreenSessions&) = delete;

    const fs::path& dir() const { return dir_; }

private:
    // Whether the process runs: there, and not a zombie waiting for init.
    static bool running(pid_t pid)
    {
        const std::string stat = contentsOf("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && stat.substr(close + 2, 1) != "Z";
    }

    // A session's socket is named "PID.TTY.HOST" after its daemon, which
    // quits on SIGTERM at once (screen -X quit takes a second).
    void quit(const std::string& socket) const
    {
        const pid_t daemon = std::atoi(socket.c_str());
        if (daemon <= 0)
            return;
        ::kill(daemon, SIGTERM);
        const auto deadline = Clock::now() + 3s;
        while (running(daemon) && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        if (running(daemon)) {
            ADD_FAILURE() << "screen's daemon " << daemon << " did not quit";
            ::kill(daemon, SIGKILL);
        }
    }

    fs::path dir_;
};

// GNU screen answers the driver's queries itself, without sixels or the kitty
// protocol: block symbols in the 16 colours its TERM=screen gets through,
// drawn by screen into the pane.
TEST_F(TerminalDriver, InsideGnuScreenGetsBlockSymbols)
{
    if (std::system("command -v screen >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "screen is not installed";
    const testing_support::ScratchDir sockets("screens");
    const ScreenSessions sessions(sockets.path());
    PaneSetup run;
    // COLORTERM as the terminal outside sets it: screen passes no true colour.
    run.environment = {"COLORTERM=truecolor", "SCREENDIR=" + sessions.dir().string()};
    // -U: UTF-8 whatever the locale, as the block symbols are (CI may have none).
    run.launcher = "screen -q -U";
    TerminalPane pane(run);
    const Picture sine = pane.waitFor(showsSine);
    EXPECT_TRUE(showsSine(sine)) << pane.capture();
    EXPECT_EQ(sine.count(Colour::other), 0);
    EXPECT_NE(sine.word("Sin"), nullptr) << pane.capture();
    pane.keys("Enter");
    EXPECT_NE(pane.waitFor([](const Picture& p) { return p.word("Cos") != nullptr; }).word("Cos"), nullptr);
    pane.keys("Enter");
    EXPECT_TRUE(showsDiamonds(pane.waitFor(showsDiamonds))) << pane.capture();
    pane.keys("Enter");
    EXPECT_EQ(pane.status(), 0);
    expectTerminalRestored(pane);
}

// Nothing the driver sends changes the pane's title (tmux takes an APC
// string, such as the kitty graphics query, for one) or leaves other marks.
TEST_F(TerminalDriver, TheTmuxPaneKeepsItsTitle)
{
    PaneSetup run;
    run.before = "printf '\\033]2;title before\\033\\\\'";
    TerminalPane pane(run);
    const auto title = [&] { return pane.tmux("display-message -p -t t '#{pane_title}'"); };
    ASSERT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
    EXPECT_EQ(title(), "title before\n") << "during the run";
    pane.keys("Enter Enter Enter");
    EXPECT_EQ(pane.status(), 0);
    EXPECT_EQ(title(), "title before\n") << "after the run";
    expectTerminalRestored(pane);
}

bool showsBlockSymbols(const std::string& capture)
{
    return capture.find("\xe2\x96") != std::string::npos;
}

// In GNU screen the demo runs from a shell inside screen's window, which
// then prints a line and stays; with screen's default settings the
// alternate screen is ignored, with altscreen on it works.
struct ScreenSettings {
    const char* name;
    const char* screenrc;
    bool earlierLinesBack;  // leaving the alternate screen restores them
};

void PrintTo(const ScreenSettings& s, std::ostream* os) { *os << s.name; }

class TerminalInScreen : public TerminalDriver, public ::testing::WithParamInterface<ScreenSettings> {};

// However the program ends (normally, Ctrl-C, a signal, a crash), the shell
// in the window goes on on a clean screen
// (or on its earlier lines, where the alternate screen works), not over the
// last picture; and the pane's title is left alone.
TEST_P(TerminalInScreen, TheShellGoesOnOnACleanScreen)
{
    if (std::system("command -v screen >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "screen is not installed";
    const testing_support::ScratchDir scratch("screens");
    const fs::path& dir = scratch.path();
    std::ofstream(dir / "screenrc") << GetParam().screenrc;
    std::ofstream(dir / "inner.sh") << "echo EARLIER LINE\n"
                                    << "\"$@\"\n"
                                    << "echo \"ended with $?\"\n"
                                    << "exec sleep 600\n";
    const struct {
        const char* keys;  // sent with send-keys, or
        int signal;        // sent with kill
        int status;
    } endings[] = {{"Enter Enter Enter", 0, 0}, {"C-c", 0, 130}, {nullptr, SIGTERM, 143},
                   {nullptr, SIGSEGV, 139}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.keys != nullptr ? ending.keys : strsignal(ending.signal));
        const ScreenSessions sessions(dir / "sockets");
        PaneSetup run;
        run.environment = {"SCREENDIR=" + (dir / "sockets").string()};
        run.launcher = "screen -q -U -c '" + (dir / "screenrc").string() + "' sh '" +
                       (dir / "inner.sh").string() + "'";
        run.before = "mkdir -m 700 '" + (dir / "sockets").string() + "'; printf '\\033]2;title before\\033\\\\'";
        TerminalPane pane(run);
        ASSERT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
        if (ending.keys != nullptr)
            pane.keys(ending.keys);
        else
            ASSERT_EQ(::kill(pane.pid(), ending.signal), 0);
        const std::string expected = "ended with " + std::to_string(ending.status);
        // The shell's line, read from the same snapshot as the colours.
        const Picture after = pane.waitFor([&](const Picture& p) {
            return p.word("ended") != nullptr && p.word(std::to_string(ending.status)) != nullptr;
        });
        const std::string capture = pane.capture();
        EXPECT_NE(capture.find(expected), std::string::npos) << capture;
        EXPECT_FALSE(showsBlockSymbols(capture)) << "the last picture is gone:\n" << capture;
        EXPECT_EQ(capture.find("EARLIER LINE") != std::string::npos, GetParam().earlierLinesBack)
            << capture;
        EXPECT_EQ(after.count(Colour::white) + after.count(Colour::lightRed), 0) << capture;
        EXPECT_EQ(pane.tmux("display-message -p -t t '#{pane_title}'").find("Gi="), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, TerminalInScreen,
                         ::testing::Values(ScreenSettings{"Default", "", false},
                                           ScreenSettings{"Altscreen", "altscreen on\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalDriver, AnUnknownModeIsAnErrorThatLeavesTheTerminalAlone)
{
    PaneSetup run;
    run.driver = "terminal:bogus";
    TerminalPane pane(run);
    EXPECT_EQ(pane.status(), 10);
    EXPECT_NE(pane.capture().find("Error: Invalid graphics mode for selected driver"),
              std::string::npos);
    expectTerminalRestored(pane);
}

// Stopped by job control, the program puts the terminal back first; continued,
// it takes the terminal again, draws the screen anew and still waits for its key.
struct Stop {
    const char* name;
    const char* keys;  // sent with send-keys, or else SIGTSTP with kill
};

void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

class TerminalStop : public TerminalDriver, public ::testing::WithParamInterface<Stop> {};

TEST_P(TerminalStop, PutsTheTerminalBackAndRedrawsOnContinue)
{
    PaneSetup run;
    run.jobControl = true;
    TerminalPane pane(run);
    ASSERT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
    const int pid = pane.pid();
    if (GetParam().keys != nullptr)
        pane.keys(GetParam().keys);
    else
        ASSERT_EQ(::kill(pid, SIGTSTP), 0);

    const auto state = [&] { return pane.tmux("display-message -p -t t '#{cursor_flag} #{alternate_on}'"); };
    const auto deadline = Clock::now() + 15s;
    while (state() != "1 0\n" && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(state(), "1 0\n") << "cursor shown, main screen";
    const std::string tty = pane.tmux("display-message -p -t t '#{pane_tty}'");
    EXPECT_EQ(shell("stty -a < " + tty), pane.file("before")) << "settings put back";
    // The process state in /proc/PID/stat, after the name in parentheses.
    const auto stopped = [&] {
        const std::string stat = contentsOf("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && stat.substr(close + 2, 1) == "T";
    };
    while (!stopped() && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(stopped());

    pane.createFile("go");  // the shell's fg continues it
    EXPECT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
    EXPECT_EQ(state(), "0 1\n");
    pane.keys("Enter");
    EXPECT_TRUE(showsAxes(pane.waitFor([](const Picture& p) { return p.word("Cos") != nullptr; })));
    pane.keys("Enter Enter");
    EXPECT_EQ(pane.status(), 0);
    expectTerminalRestored(pane);
}

// Where no shell could continue it, the stop is discarded: the program takes
// the terminal again at once and goes on.
TEST_F(TerminalDriver, AStopThatCannotHappenLeavesThePictureInPlace)
{
    TerminalPane pane(PaneSetup{});  // the pane's own process group, orphaned
    ASSERT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
    ASSERT_EQ(::kill(pane.pid(), SIGTSTP), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
    EXPECT_EQ(pane.tmux("display-message -p -t t '#{cursor_flag} #{alternate_on}'"), "0 1\n");
    pane.keys("Enter Enter Enter");
    EXPECT_EQ(pane.status(), 0);
    expectTerminalRestored(pane);
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalStop,
                         ::testing::Values(Stop{"SIGTSTP", nullptr}, Stop{"CtrlZ", "C-z"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalDriverWithoutTerminal, IsNotDetected)
{
    const auto result = runProgram({VGADEMO_PATH}, {"VGADEMO_DRIVER=terminal"}, 20);
    EXPECT_EQ(result.exitStatus, 10);
    EXPECT_EQ(result.out, "Error: Graphics hardware not detected\n");
}

// Every way the program is ended early, and the status it ends with.
struct Ending {
    const char* name;
    const char* keys;  // sent with send-keys, or
    int signal;        // sent with kill
    int status;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class TerminalEnding : public TerminalDriver, public ::testing::WithParamInterface<Ending> {};

TEST_P(TerminalEnding, RestoresTheTerminalAndEndsWithTheUsualStatus)
{
    const Ending& e = GetParam();
    TerminalPane pane(PaneSetup{});
    ASSERT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
    if (e.keys != nullptr)
        pane.keys(e.keys);
    else
        ASSERT_EQ(::kill(pane.pid(), e.signal), 0);
    EXPECT_EQ(pane.status(), e.status);
    expectTerminalRestored(pane);
}

Ending bySignal(const char* name, int signal) { return {name, nullptr, signal, 128 + signal}; }

// Every signal whose default action ends the process, the crashes and the
// real-time signals included.
INSTANTIATE_TEST_SUITE_P(Ways, TerminalEnding,
                         ::testing::Values(Ending{"CtrlC", "C-c", 0, 130},
                                           // Ctrl-C in the kitty keyboard protocol and in
                                           // xterm's modifyOtherKeys.
                                           Ending{"KittyCtrlC", "-H 1b 5b 39 39 3b 35 75", 0, 130},
                                           Ending{"ModifyOtherKeysCtrlC", "-H 1b 5b 32 37 3b 35 3b 39 39 7e", 0, 130},
                                           bySignal("SIGINT", SIGINT), bySignal("SIGTERM", SIGTERM),
                                           bySignal("SIGHUP", SIGHUP), bySignal("SIGQUIT", SIGQUIT),
                                           bySignal("SIGSEGV", SIGSEGV), bySignal("SIGABRT", SIGABRT),
                                           bySignal("SIGBUS", SIGBUS), bySignal("SIGFPE", SIGFPE),
                                           bySignal("SIGILL", SIGILL), bySignal("SIGTRAP", SIGTRAP),
                                           bySignal("SIGSYS", SIGSYS), bySignal("SIGXCPU", SIGXCPU),
                                           bySignal("SIGXFSZ", SIGXFSZ), bySignal("SIGPIPE", SIGPIPE),
                                           bySignal("SIGUSR1", SIGUSR1), bySignal("SIGUSR2", SIGUSR2),
                                           bySignal("SIGALRM", SIGALRM), bySignal("SIGVTALRM", SIGVTALRM),
                                           bySignal("SIGPROF", SIGPROF), bySignal("SIGPWR", SIGPWR),
                                           bySignal("SIGSTKFLT", SIGSTKFLT), bySignal("SIGIO", SIGIO),
                                           bySignal("SIGRTMIN", SIGRTMIN), bySignal("SIGRTMAX", SIGRTMAX)),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that come as more than one byte each move on by one screen, and a
// key typed at once after one is a key of its own: Alt and a letter, Alt
// and "[" with Enter, a character beyond ASCII (UTF-8 or Latin-1), an emoji,
// the keypad in application mode. Shift-Tab and keypad 5 are extended keys,
// which getch gives as two codes, as arrows are: they come last.
TEST_F(TerminalDriver, EveryKeyMovesOnByOneScreen)
{
    struct Step {
        const char* keys;     // for send-keys
        const char* caption;  // the screen it leads to, or nullptr for the end
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"Alt+a, UTF-8 e acute, Shift-Tab", {{"M-a", "Cos"}, {"-H c3 a9", "Lines"}, {"BTab", nullptr}}},
        {"Alt+[ and Enter at once, keypad 5 in application mode",
         {{"-H 1b 5b 0d", "Lines"}, {"-H 1b 4f 75", nullptr}}},
        {"an emoji, Latin-1 e acute, keypad 5",
         {{"-H f0 9f 98 80", "Cos"}, {"-H e9", "Lines"}, {"-H 1b 5b 45", nullptr}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalPane pane(PaneSetup{});
        ASSERT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.keys);
            pane.keys(step.keys);
            if (step.caption == nullptr)
                break;
            const std::string caption = step.caption;
            const Picture shown = pane.waitFor([&](const Picture& p) { return p.word(caption) != nullptr; });
            ASSERT_NE(shown.word(caption), nullptr) << pane.capture();
        }
        EXPECT_EQ(pane.status(), 0);
        expectTerminalRestored(pane);
    }
}

// A signal the program was started with ignored ends nothing, as without the
// driver: the screens go on.
TEST_F(TerminalDriver, ASignalIgnoredFromTheStartStaysIgnored)
{
    PaneSetup run;
    run.before = "trap '' USR1 PIPE";
    TerminalPane pane(run);
    ASSERT_TRUE(showsSine(pane.waitFor(showsSine))) << pane.capture();
    ASSERT_EQ(::kill(pane.pid(), SIGUSR1), 0);
    ASSERT_EQ(::kill(pane.pid(), SIGPIPE), 0);
    pane.keys("Enter");
    EXPECT_NE(pane.waitFor([](const Picture& p) { return p.word("Cos") != nullptr; }).word("Cos"), nullptr)
        << pane.capture();
    pane.keys("Enter Enter");
    EXPECT_EQ(pane.status(), 0);
    expectTerminalRestored(pane);
}

}  // namespace
