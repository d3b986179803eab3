#pragma once
// The terminal driver's probe: when the display opens, the terminal is asked
// what it can do (terminal_query.h), and its answers are gathered until the
// last one comes or the first picture can wait no longer. Answers that come
// later are taken in while keys are awaited; and before the terminal is put
// back, the answers still on their way are waited for a bounded time and
// swallowed, so that none is left for the shell.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_query.h"

namespace platform {

class TerminalProbe {
public:
    // Sends the queries, unless the terminal says it is dumb (it would show
    // them as text) or is a Linux console: the text area and cell size where the kernel has no
    // pixels, the kitty graphics query outside a multiplexer.
    void ask(const TerminalEnvironment& environment);

    // Asks again for the sixel limit, which can follow the window's size;
    // nothing where answers are still to come.
    void askSixelLimitAgain();

    // Calls readInput, which hands the replies it reads to take(), until
    // every answer is in, readInput fails or the wait is over.
    void wait(const std::function<bool()>& readInput);

    // Before the terminal is put back: the same, for as long as answers are
    // due, so that what is still on its way is read here and not by the
    // shell. readInput may stop it early by returning false.
    void finish(const std::function<bool()>& readInput);

    // Whether answers are still to come: asked, and the device attributes
    // (always answered last) not yet in.
    bool expecting() const { return pendingAttributes_ > 0; }

    // Whether answers are still to come and may still be on their way: a
    // round trip over a slow link after the queries were sent. While they
    // are, an escape sequence that has begun is an answer in pieces, to be
    // completed, not a key; and the time left for them.
    bool answersDue() const;
    std::chrono::milliseconds timeLeft() const;

    // Takes in the replies the key decoder kept apart; whether there were any.
    bool take(const std::vector<std::string>& replies);

    const TerminalAnswers& answers() const { return answers_; }

    // How long after the queries answers are waited for at the most: longer
    // than a round trip of a second each way.
    static constexpr std::chrono::seconds kAnswerWindow{3};

private:
    using Clock = std::chrono::steady_clock;
    void waitUntil(Clock::time_point deadline, const std::function<bool()>& readInput);

    TerminalAnswers answers_;
    int pendingAttributes_ = 0;  // device attributes asked for and not yet answered
    Clock::time_point asked_;     // when they were last asked for
};

}  // namespace platform
