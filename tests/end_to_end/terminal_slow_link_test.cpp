// The terminal driver over a slow link: the repository's delay relay between
// a pseudo-terminal of the test's own (the test plays the terminal) and a
// shell that runs the program and then reads a line, as a shell's prompt
// would. Whatever the terminal sent the program must not reach that shell.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "environment.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What xterm -ti vt340 answers to the driver's queries.
const std::string kXtermAnswers = "\033P>|XTerm(379)\033\\\033[?63;1;2;4;6;9;15;16;22;28c";

struct Session {
    std::string out;  // all the terminal was sent
    int status = -1;  // the relay's, which is the shell's
};

// Runs the shell behind a relay that holds back what the terminal sends for
// a second. Enter is typed three times at once, before the program has even
// asked anything; the terminal answers the queries a second after it sees
// them, so the answers reach the program a second after the keys that end
// it. Once the program has ended, "X" and Enter are typed for the shell.
Session runBehindSlowLink()
{
    Session session;
    winsize size{40, 100, 1000, 800};
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        testing_support::setOnlyEnvironment({"VGADEMO_DRIVER=terminal", "TERM=xterm", "PATH=/usr/bin:/bin"});
        const char* script = "\"$0\"; echo \"status $?\"; IFS= read -r line; printf 'left:%s:\\n' \"$line\"";
        ::execl(DELAY_RELAY_PATH, DELAY_RELAY_PATH, "1000", "/bin/sh", "-c", script, VGADEMO_PATH,
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0)
        return session;
    const auto write = [master](const std::string& bytes) {
        [[maybe_unused]] const ssize_t n = ::write(master, bytes.data(), bytes.size());
    };
    write("\r\r\r");
    const auto deadline = Clock::now() + 30s;
    std::optional<Clock::time_point> answerAt;
    bool answered = false, typed = false;
    while (Clock::now() < deadline) {
        if (answerAt && !answered && Clock::now() >= *answerAt) {
            write(kXtermAnswers);
            answered = true;
        }
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // the relay has ended
        session.out.append(buffer, static_cast<std::size_t>(n));
        if (!answerAt && session.out.find("\033[c") != std::string::npos)
            answerAt = Clock::now() + 1s;
        if (!typed && session.out.find("status ") != std::string::npos) {
            write("X\r");
            typed = true;
        }
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(master);
    session.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return session;
}

// The answers that were still on their way when the program ended are read
// by the program before it puts the terminal back: the shell gets just what
// was typed for it, and nothing of the answers is echoed on its line.
TEST(TerminalSlowLink, AnswersStillOnTheirWayAreNotLeftForTheShell)
{
    const Session session = runBehindSlowLink();
    EXPECT_EQ(session.status, 0);
    const std::size_t ended = session.out.find("status 0");
    ASSERT_NE(ended, std::string::npos) << session.out;
    const std::string shell = session.out.substr(ended);
    EXPECT_NE(shell.find("left:X:"), std::string::npos) << shell;
    EXPECT_EQ(shell.find("XTerm"), std::string::npos) << "answers echoed on the shell's line: " << shell;
}

// The program in true colour on a pseudo-terminal of 640 x 480 cells, the
// test playing the terminal on master; its pid.
pid_t startOnLargeTerminal(int& master, const char* driver = "VGADEMO_DRIVER=terminal:truecolor")
{
    winsize size{480, 640, 0, 0};
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        testing_support::setOnlyEnvironment({driver, "TERM=xterm-256color", "COLORTERM=truecolor"});
        ::execl(VGADEMO_PATH, VGADEMO_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Reads from fd until text has come, or until it has been quiet for quiet
// once text has come ("" for at once); returns all read.
std::string readUntil(int fd, const std::string& text, std::chrono::milliseconds quiet = 0ms)
{
    std::string out;
    const auto deadline = Clock::now() + 20s;
    auto lastRead = Clock::now();
    while (Clock::now() < deadline) {
        const bool seen = out.find(text) != std::string::npos;
        if (seen && Clock::now() - lastRead >= quiet)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
        lastRead = Clock::now();
    }
    return out;
}

int endOf(pid_t pid, Clock::duration within)
{
    const auto deadline = Clock::now() + within;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(1ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A terminal that stops reading (a stalled link, a frozen emulator) while the
// picture is being written: Ctrl-C still ends the demo at once, with status
// 130, the rest of the picture dropped and the terminal put back.
TEST(TerminalSlowLink, CtrlCEndsTheDemoWhileTheTerminalReadsNothing)
{
    // The whole first picture, from a terminal that reads all: far more than
    // a pseudo-terminal holds (64 KiB and a 4 KiB line buffer), so the one
    // that reads nothing below leaves the program waiting to write.
    int master = -1;
    pid_t pid = startOnLargeTerminal(master);
    ASSERT_GT(pid, 0);
    readUntil(master, "\033[c");  // the screen entered, then the queries
    [[maybe_unused]] ssize_t n = ::write(master, "\033[?62c", 6);  // answered: no wait for late answers
    const std::string whole = readUntil(master, "\033[2J", 500ms);
    n = ::write(master, "\003", 1);
    EXPECT_EQ(endOf(pid, 10s), 130);
    ::close(master);
    ASSERT_GT(whole.size(), 2u * (68u << 10)) << "a picture that fits in the terminal's buffer shows nothing here";

    pid = startOnLargeTerminal(master);
    ASSERT_GT(pid, 0);
    readUntil(master, "\033[c");  // the queries; from here on nothing is read
    std::this_thread::sleep_for(1s);  // the wait for answers, then the picture until the terminal is full
    const auto pressed = Clock::now();
    n = ::write(master, "\003", 1);
    const int status = endOf(pid, 10s);
    const auto took = Clock::now() - pressed;
    EXPECT_EQ(status, 130);
    EXPECT_LT(took, 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

    termios modes{};
    ASSERT_EQ(::tcgetattr(master, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    const std::string rest = readUntil(master, "\033[?1049l");
    EXPECT_TRUE(rest.ends_with("\033[?25h\033[?1049l")) << "the terminal put back last";
    EXPECT_LT(rest.size(), whole.size()) << "the rest of the picture dropped";
    ::close(master);
}

// Answers that arrive while the terminal takes no output, in the middle of
// the first picture, are read there and count: once the terminal reads
// again, the picture is drawn anew in the mode they choose (sixels).
TEST(TerminalSlowLink, AnswersReadWhileOutputWaitsChooseTheModeAgain)
{
    int master = -1;
    const pid_t pid = startOnLargeTerminal(master, "VGADEMO_DRIVER=terminal");
    ASSERT_GT(pid, 0);
    readUntil(master, "\033[c");
    std::this_thread::sleep_for(1s);  // block symbols, until the terminal is full
    const std::string answers = "\033[6;20;10t" + kXtermAnswers;
    [[maybe_unused]] ssize_t n = ::write(master, answers.data(), answers.size());
    std::this_thread::sleep_for(300ms);
    const std::string out = readUntil(master, "\033P0;1;0q", 1s);
    n = ::write(master, "\003", 1);
    EXPECT_EQ(endOf(pid, 10s), 130);
    ::close(master);
    EXPECT_NE(out.find("\033P0;1;0q"), std::string::npos) << "no sixels after the answers";
}

}  // namespace
