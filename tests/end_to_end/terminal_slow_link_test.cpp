// The terminal driver over a slow link: the repository's delay relay between
// a pseudo-terminal of the test's own (the test plays the terminal) and a
// shell that runs the program and then reads a line, as a shell's prompt
// would. Whatever the terminal sent the program must not reach that shell.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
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

}  // namespace
