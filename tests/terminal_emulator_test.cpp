// The terminal driver in real terminal emulators on an X server of the test's
// own (Xvfb), with VGADEMO_DRIVER unset and no desktop for the demo: `xterm -ti
// vt340` with TERM=xterm, which libchafa alone would give no sixels; kitty;
// mlterm. Each window is captured with ImageMagick's import and the picture
// compared with the png driver's frames: centred, pixel for pixel, colours
// within one step of the palette's (sixel colours are given in percent).
// First in a window where the frame fits once, then enlarged while the screen
// waits, to where twice the frame fits: kitty and mlterm show it twice as
// large, xterm keeps it at its own size for its limit of 1000 x 1000 pixels.
// Skipped where the terminal, Xvfb, xdotool or import is missing (CI installs
// xterm; kitty and mlterm are for machines that have them).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/palette.h"
#include "png_reader.h"
#include "process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;

namespace {

using Clock = std::chrono::steady_clock;

std::string findInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (::access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return "";
}

// A child process with its output to a file, killed with its process group
// when the object goes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const fs::path& log, int keepFd = -1)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0), ::dup2(out, 1), ::dup2(out, 2);
            if (keepFd >= 0)
                ::dup2(keepFd, 3);  // without close-on-exec
            testing_support::execWithEnvironment(argv, env);
        }
    }
    ~Child()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(-pid_, SIGTERM);
            wait(5s);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status, or -1 if it had to be killed after the time given.
    int wait(std::chrono::duration<double> limit)
    {
        const auto deadline = Clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                ended_ = true;
                return -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// A screenshot as 8-bit RGB, read from a binary PPM.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    platform::Rgb at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

std::optional<Shot> readPpm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Shot s;
    if (!(in >> magic >> s.width >> s.height >> maxValue) || magic != "P6" || maxValue != 255)
        return std::nullopt;
    in.get();
    s.rgb.resize(static_cast<std::size_t>(s.width) * s.height * 3);
    if (!in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size())))
        return std::nullopt;
    return s;
}

// The window's background, a colour the palette does not have.
constexpr platform::Rgb kBackground{0x20, 0x30, 0x40};

bool near(platform::Rgb a, platform::Rgb b)
{
    // One step of a percent is 2.55; rounding on both sides makes it 3.
    const auto close = [](int x, int y) { return std::abs(x - y) <= 3; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

// Why the shot does not show the frame ("" when it does): the picture is what
// is not background, and must be the frame with each pixel scale x scale
// times, centred to within a cell.
std::string differenceFrom(const Shot& shot, const Frame& frame, int scale)
{
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (!(shot.at(x, y) == kBackground)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    const int width = right - left + 1, height = bottom - top + 1;
    if (width != frame.width * scale || height != frame.height * scale)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height);
    // Cells are at most 20 pixels tall here; the last row stays free.
    const int cell = 20;
    if (std::abs(left - (shot.width - width) / 2) > cell ||
        std::abs(top - (shot.height - height) / 2) > cell)
        return "the picture is at " + std::to_string(left) + "," + std::to_string(top) +
               " in a window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const platform::Rgb seen = shot.at(left + x, top + y);
            const int index = frame.at(x / scale, y / scale);
            if (!near(seen, platform::kPalette[index]))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(seen.r) + "," + std::to_string(seen.g) + "," +
                       std::to_string(seen.b) + " for colour " + std::to_string(index);
        }
    return "";
}

// A terminal emulator, how it runs a command in a window of a given size and
// title, and the scale it shows the frame at once twice the frame fits.
struct Emulator {
    const char* name;
    std::vector<std::string> (*arguments)(const std::string& geometry, const std::string& command);
    int largeScale;
};

void PrintTo(const Emulator& e, std::ostream* os) { *os << e.name; }

const Emulator kEmulators[] = {
    {"xterm",
     [](const std::string& geometry, const std::string& command) {
         return std::vector<std::string>{"-ti", "vt340", "-geometry", geometry + "+0+0", "-bg", "#203040",
                                         "-fg", "white", "-bw", "0", "-b", "0", "+sb", "-title",
                                         "vgademo-emulator", "-e", "sh", "-c", command};
     },
     1},
    {"kitty",
     [](const std::string& geometry, const std::string& command) {
         const std::string columns = geometry.substr(0, geometry.find('x'));
         const std::string rows = geometry.substr(geometry.find('x') + 1);
         return std::vector<std::string>{"-o", "remember_window_size=no", "-o",
                                         "initial_window_width=" + columns + "c", "-o",
                                         "initial_window_height=" + rows + "c", "-o",
                                         "background=#203040", "-o", "window_padding_width=0",
                                         "--title", "vgademo-emulator", "sh", "-c", command};
     },
     2},
    {"mlterm",
     [](const std::string& geometry, const std::string& command) {
         return std::vector<std::string>{"--geometry", geometry, "--bg", "#203040", "--sb=false",
                                         "-T", "vgademo-emulator", "-e", "sh", "-c", command};
     },
     2},
};

class RealTerminal : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override
    {
        for (const char* tool : {GetParam().name, "Xvfb", "xdotool", "import"})
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
        char pattern[] = "/tmp/vgademo-xterm-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const auto run = testing_support::runProgram({VGADEMO_PATH}, {"VGADEMO_DRIVER=png:" + (dir_ / "png").string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        for (const char* name : {"frame-1.png", "frame-2.png", "frame-3.png"}) {
            auto frame = testing_support::readFramePng((dir_ / "png" / name).string());
            ASSERT_TRUE(frame) << name;
            frames_.push_back(std::move(*frame));
        }
        startServer();
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    }
    void TearDown() override
    {
        terminal_.reset();
        server_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void startServer()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        server_.emplace(std::vector<std::string>{findInPath("Xvfb"), "-displayfd", "3", "-screen", "0",
                                                 "1600x1200x24", "-nolisten", "tcp"},
                        std::vector<std::string>{}, dir_ / "xvfb.log", fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&ready, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (c == '\n' && !number.empty())
            display_ = ":" + number;
    }

    // The demo in the terminal, in a window of columns x rows cells; the
    // window's id.
    std::string startTerminal(int columns, int rows)
    {
        // The demo runs with no desktop to open a window on, as over SSH.
        const std::string command = "env -u DISPLAY '" + std::string(VGADEMO_PATH) + "'; echo $? > '" +
                                    (dir_ / "status").string() + "'";
        std::vector<std::string> argv = GetParam().arguments(
            std::to_string(columns) + "x" + std::to_string(rows), command);
        argv.insert(argv.begin(), findInPath(GetParam().name));
        terminal_.emplace(argv,
                          std::vector<std::string>{"DISPLAY=" + display_, "VGADEMO_DRIVER", "COLORTERM",
                                                   "TERM_PROGRAM", "WAYLAND_DISPLAY"},
                          dir_ / "terminal.log");
        const auto deadline = Clock::now() + 20s;
        std::string id;
        while (id.empty() && Clock::now() < deadline) {
            std::istringstream(tool({"xdotool", "search", "--onlyvisible", "--name", "^vgademo-emulator$"})) >> id;
            if (id.empty())
                std::this_thread::sleep_for(100ms);
        }
        return id;
    }

    std::string tool(std::vector<std::string> argv)
    {
        argv[0] = findInPath(argv[0]);
        Child child(argv, {"DISPLAY=" + display_}, dir_ / "tool.log");
        if (child.wait(10s) != 0)
            return "";
        std::ifstream in(dir_ / "tool.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A key typed into the focused window (xterm ignores keys sent to it alone).
    void press(const std::string& id, const std::string& key)
    {
        tool({"xdotool", "windowfocus", "--sync", id});
        tool({"xdotool", "key", key});
    }

    // Waits until the window shows the frame; the last difference if it never does.
    std::string waitForScreen(const std::string& id, const Frame& frame, int scale)
    {
        const auto deadline = Clock::now() + 15s;
        std::string difference;
        do {
            const fs::path shot = dir_ / "shot.ppm";
            fs::remove(shot);
            tool({"import", "-window", id, "-depth", "8", "ppm:" + shot.string()});
            const auto seen = readPpm(shot);
            difference = seen ? differenceFrom(*seen, frame, scale) : "no capture";
            if (difference.empty())
                return "";
            std::this_thread::sleep_for(200ms);
        } while (Clock::now() < deadline);
        return difference;
    }

    fs::path dir_;
    std::vector<Frame> frames_;
    std::string display_;
    std::optional<Child> server_;
    std::optional<Child> terminal_;
};

TEST_P(RealTerminal, ShowsExactPixelsInASmallAndALargeWindow)
{
    // 110 x 40 cells: with xterm's default 6 x 13 font 660 x 520 pixels, room
    // for the frame once; the others' fonts are larger, but not twice.
    const std::string id = startTerminal(110, 40);
    ASSERT_FALSE(id.empty()) << "no terminal window";
    EXPECT_EQ(waitForScreen(id, frames_[0], 1), "") << "small window";

    // Room for twice the frame, a row of cells to spare.
    tool({"xdotool", "windowsize", id, "1500", "1100"});
    std::this_thread::sleep_for(500ms);
    const int scale = GetParam().largeScale;
    EXPECT_EQ(waitForScreen(id, frames_[0], scale), "") << "enlarged";
    for (std::size_t i = 1; i < 3; ++i) {
        press(id, "Return");
        EXPECT_EQ(waitForScreen(id, frames_[i], scale), "") << "screen " << i + 1;
    }
    press(id, "Return");
    EXPECT_EQ(terminal_->wait(15s), 0);
    std::ifstream status(dir_ / "status");
    int code = -1;
    status >> code;
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealTerminal, ::testing::ValuesIn(kEmulators),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
