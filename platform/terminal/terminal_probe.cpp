/*
 * Sends the capability queries and tracks whether replies are still outstanding. Asking sets a
 * pending mark and a start time; the waiting calls then poll standard input and run the caller's
 * readInput, which must pass what it reads to take(), as only that clears the mark.
 */
#include "platform/terminal/terminal_probe.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/terminal/terminal_session.h"

namespace platform {

void TerminalProbe::ask(const TerminalEnvironment& environment)
{
    // The Linux console has no graphics to tell of, and older kernels show an
    // APC string, such as the kitty query, as text.
    if (environment.term == "dumb" || environment.linuxConsole)
        return;
    const TerminalSize kernel = kernelTerminalSize();
    const std::string query = capabilityQuery(kernel.pixelWidth == 0 || kernel.pixelHeight == 0,
                                              !insideMultiplexer(environment));
    {
        const StopsHeld held;
        writeTerminal(query);
    }
    pendingAttributes_ = 1;
    asked_ = Clock::now();
}

void TerminalProbe::askSixelLimitAgain()
{
    // One reply clears the mark, so with two queries outstanding the first reply would end the
    // wait for both.
    if (expecting())
        return;
    {
        const StopsHeld held;
        writeTerminal(sixelLimitQuery());
    }
    pendingAttributes_ = 1;
    asked_ = Clock::now();
}

void TerminalProbe::wait(const std::function<bool()>& readInput)
{
    constexpr auto kLongestWait = std::chrono::milliseconds(200);
    waitUntil(Clock::now() + kLongestWait, readInput);
}

void TerminalProbe::finish(const std::function<bool()>& readInput)
{
    // The window runs from the query, not from now: asked 2.5 s ago, 0.5 s is left.
    if (expecting())
        waitUntil(asked_ + kAnswerWindow, readInput);
}

bool TerminalProbe::answersDue() const
{
    return expecting() && Clock::now() < asked_ + kAnswerWindow;
}

std::chrono::milliseconds TerminalProbe::timeLeft() const
{
    if (!expecting())
        return std::chrono::milliseconds(0);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(asked_ + kAnswerWindow - Clock::now());
    // Past the window the difference is negative, so it is held at 0.
    return std::max(left, std::chrono::milliseconds(0));
}

void TerminalProbe::waitUntil(Clock::time_point deadline, const std::function<bool()>& readInput)
{
    while (expecting()) {
        // Rounded up, so 0.3 ms left becomes 1 ms and not a zero that ends the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, static_cast<int>(left.count()));
        // A signal only restarts the loop; the deadline is fixed, so repeated signals cannot
        // stretch the wait.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !readInput())
            break;
    }
}

bool TerminalProbe::take(const std::vector<std::string>& replies)
{
    for (const std::string& reply : replies) {
        answers_.add(reply);
        // The device attributes are answered last: nothing more will come.
        if (isDeviceAttributes(reply))
            pendingAttributes_ = 0;
    }
    return !replies.empty();
}

}  // namespace platform
