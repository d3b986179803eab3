// A slow link between a terminal and a program, for the tests: runs the
// command on a pseudo-terminal of its own the size of the relay's terminal
// (pixels included, and again on every resize), passes its output on at once
// and what the terminal sends after the given delay, as a round trip over a
// long SSH connection would. Ends with the command's status.
//
//   delay_relay MILLISECONDS COMMAND [ARGUMENT...]

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t resized = 0;

void onResize(int) { resized = 1; }

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Pending {
    Clock::time_point due;
    std::string bytes;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: delay_relay MILLISECONDS COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const auto delay = std::chrono::milliseconds(std::atoi(argv[1]));
    winsize size{};
    ::ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
    termios saved{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, terminal ? &saved : nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (pid == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }
    // The relay's own terminal raw: every byte passes through unchanged.
    if (terminal) {
        termios raw = saved;
        ::cfmakeraw(&raw);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    struct sigaction resize {};
    resize.sa_handler = onResize;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, nullptr);

    std::deque<Pending> pending;
    bool inputOpen = true;
    for (;;) {
        if (resized) {
            resized = 0;
            if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0)
                ::ioctl(master, TIOCSWINSZ, &size);
        }
        const auto now = Clock::now();
        while (!pending.empty() && pending.front().due <= now) {
            writeAll(master, pending.front().bytes.data(), pending.front().bytes.size());
            pending.pop_front();
        }
        int timeout = -1;
        if (!pending.empty())
            timeout = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(pending.front().due - now).count());
        pollfd fds[2] = {{master, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[65536];
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0 && errno != EINTR)
                break;  // the command's side is closed: it has ended
            if (n > 0)
                writeAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(n));
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0)
                pending.push_back({Clock::now() + delay, std::string(buffer, static_cast<std::size_t>(n))});
            else if (errno != EINTR)
                inputOpen = false;
        }
    }
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
