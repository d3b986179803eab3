#include "platform/terminal/terminal_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/terminal/terminal_session.h"

namespace platform {

void TerminalProbe::ask(const TerminalEnvironment& environment)
{
    if (environment.term == "dumb")
        return;
    const TerminalSize kernel = kernelTerminalSize();
    const std::string query = capabilityQuery(kernel.pixelWidth == 0 || kernel.pixelHeight == 0,
                                              !insideMultiplexer(environment));
    {
        const StopsHeld held;
        writeTerminal(query);
    }
    pendingAttributes_ = 1;
}

void TerminalProbe::askSixelLimitAgain()
{
    if (expecting())
        return;
    {
        const StopsHeld held;
        writeTerminal(sixelLimitQuery());
    }
    pendingAttributes_ = 1;
}

void TerminalProbe::wait(const std::function<bool()>& readInput)
{
    constexpr auto kLongestWait = std::chrono::milliseconds(200);
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (expecting()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, static_cast<int>(left.count()));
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
