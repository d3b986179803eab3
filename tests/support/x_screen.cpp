/*
 * Runs an X server as a child process and works on it through command-line tools, each a child of
 * its own that finds the server by the display name read at start-up. If that name never arrives
 * it stays empty, so callers check it before anything else. A second kind of display is just a
 * listening socket. The free functions compare captured pictures pixel by pixel, repeat a check
 * until a deadline, and check how a child process ended.
 */
#include "x_screen.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <thread>

#include "files.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace testing_support {

std::string VirtualScreen::missingTool()
{
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (findInPath(tool).empty())
            return tool;
    return "";
}

VirtualScreen::VirtualScreen(const fs::path& dir, const std::string& geometry) : dir_(dir)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The server gets the write end of the pipe. The parent's own copy is closed right after, so
    // that a server that dies early gives end of file on the read end instead of a wait for the
    // full timeout.
    server_.emplace(std::vector<std::string>{findInPath("Xvfb"), "-displayfd", "3", "-screen", "0", geometry,
                                             "-nolisten", "tcp", "-noreset"},
                    std::vector<std::string>{}, dir / "xvfb.log", fs::path{}, fds[1]);
    ::close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    // The 10 seconds apply to each byte, not to the whole number.
    while (::poll(&ready, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    // Only the newline proves the number complete: after "9" and then a timeout, c is still '9'
    // and the name stays empty.
    if (c == '\n' && !number.empty())
        name_ = ":" + number;
}

VirtualScreen::~VirtualScreen()
{
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait(5s);
    }
}

// All calls share the same two output files, so they must not overlap. A tool that succeeds
// without printing gives the same empty string as one that failed.
std::string VirtualScreen::tool(std::vector<std::string> argv) const
{
    argv[0] = findInPath(argv[0]);
    Child child(argv, {"DISPLAY=" + name_}, dir_ / "tool.out", dir_ / "tool.err");
    const Ending ending = child.wait(10s);
    return ending.exited && ending.status == 0 ? contentsOf(dir_ / "tool.out") : "";
}

void VirtualScreen::press(const std::vector<std::string>& keys) const
{
    std::vector<std::string> argv = {"xdotool", "key"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    tool(argv);
}

std::string VirtualScreen::findWindow(const std::string& title, std::chrono::duration<double> limit,
                                      std::chrono::duration<double> pause) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string id;
    while (id.empty() && std::chrono::steady_clock::now() < deadline) {
        // The title becomes part of a regular expression, so special characters in it act as such.
        // Reading one word takes the first id if several windows match.
        std::istringstream(tool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})) >> id;
        if (id.empty())
            std::this_thread::sleep_for(pause);
    }
    return id;
}

void VirtualScreen::capture(const std::string& id, const std::string& format, const fs::path& file,
                            const std::vector<std::string>& options) const
{
    // The result of the tool is dropped below, so a missing file is how a caller learns that the
    // capture failed.
    fs::remove(file);
    std::vector<std::string> argv = {"import", "-window", id};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(format + ":" + file.string());
    tool(argv);
}

// The process id spreads the first number tried over 700 to 899, so that tests running at once
// seldom collide: process 12345 starts at 845. A number whose bind or listen fails is passed over
// for the next, up to 999.
SilentXDisplay::SilentXDisplay()
{
    // Far above the numbers Xvfb -displayfd and desktops take.
    for (int number = 700 + ::getpid() % 200; number < 1000 && name_.empty(); ++number) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        path.copy(address.sun_path + 1, sizeof address.sun_path - 2);  // sun_path[0] = 0: abstract
        // An abstract name is exactly the bytes counted here, so the length takes in the leading
        // zero and the path but no terminator, which would become part of the name.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(fd, 16) == 0) {
            socket_ = fd;
            name_ = ":" + std::to_string(number);
        } else {
            ::close(fd);
        }
    }
}

bool SilentXDisplay::waitForConnection(std::chrono::milliseconds limit) const
{
    pollfd pending{socket_, POLLIN, 0};
    // poll skips a negative descriptor and would sleep for the whole limit, hence the test of
    // socket_ first. A connection is never accepted, so it stays pending and keeps the socket
    // readable.
    return socket_ >= 0 && ::poll(&pending, 1, static_cast<int>(limit.count())) == 1;
}

SilentXDisplay::~SilentXDisplay()
{
    if (socket_ >= 0)
        ::close(socket_);
}

bool hasUnbrokenRow(const platform::Frame& picture)
{
    for (int y = 0; y < picture.height; ++y) {
        int x = 0;
        while (x < picture.width && picture.at(x, y) != 0)
            ++x;
        // Without the width test, a picture with rows but no columns would count as lit.
        if (picture.width > 0 && x == picture.width)
            return true;
    }
    return false;
}

bool hasUnbrokenColumn(const platform::Frame& picture)
{
    for (int x = 0; x < picture.width; ++x) {
        int y = 0;
        while (y < picture.height && picture.at(x, y) != 0)
            ++y;
        if (picture.height > 0 && y == picture.height)
            return true;
    }
    return false;
}

std::string firstDifference(const platform::Frame& seen, const platform::Frame& frame, platform::Placement place)
{
    for (int y = 0; y < seen.height; ++y)
        for (int x = 0; x < seen.width; ++x) {
            const bool inside =
                x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
            // Integer division picks the frame pixel: for 640 columns shown in 1280, offsets 0 and
            // 1 both give column 0, and 1279 gives 639. A place of no width or height has no
            // inside, so it never divides by zero.
            const int expected = inside ? frame.at((x - place.x) * frame.width / place.width,
                                                   (y - place.y) * frame.height / place.height)
                                        : 0;
            if (seen.at(x, y) != expected)
                return "at " + std::to_string(x) + "," + std::to_string(y) + " colour " +
                       std::to_string(seen.at(x, y)) + ", expected " + std::to_string(expected);
        }
    return "";
}

std::string waitForNoDifference(std::chrono::duration<double> limit, std::chrono::duration<double> pause,
                                const std::function<std::string()>& check)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string difference;
    // The check runs at least once, even with a limit of zero, and the deadline is looked at only
    // after the pause.
    do {
        difference = check();
        if (difference.empty())
            break;
        std::this_thread::sleep_for(pause);
    } while (std::chrono::steady_clock::now() < deadline);
    return difference;
}

void expectDemoExit(Child& demo, int status, std::chrono::duration<double> limit, const fs::path& out,
                    const fs::path& err)
{
    const Ending ending = demo.wait(limit);
    EXPECT_FALSE(ending.timedOut);
    EXPECT_TRUE(ending.exited) << "killed by signal " << ending.signal;
    EXPECT_EQ(ending.status, status) << contentsOf(err);
    EXPECT_EQ(contentsOf(out), "");
}

}  // namespace testing_support
