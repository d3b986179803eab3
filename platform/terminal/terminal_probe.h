#pragma once
// The terminal driver's probe: when the display opens, the terminal is asked
// what it can do (terminal_query.h), and its answers are gathered until the
// last one comes or the first picture can wait no longer. Answers that come
// later are taken in while keys are awaited.

#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_query.h"

namespace platform {

class TerminalProbe {
public:
    // Sends the queries, unless the terminal says it is dumb (it would show
    // them as text): the text area and cell size where the kernel has no
    // pixels, the kitty graphics query outside a multiplexer.
    void ask(const TerminalEnvironment& environment);

    // Asks again for the sixel limit, which can follow the window's size;
    // nothing where answers are still to come.
    void askSixelLimitAgain();

    // Calls readInput, which hands the replies it reads to take(), until
    // every answer is in, readInput fails or the wait is over.
    void wait(const std::function<bool()>& readInput);

    // Whether answers are still to come: asked, and the device attributes
    // (always answered last) not yet in.
    bool expecting() const { return pendingAttributes_ > 0; }

    // Takes in the replies the key decoder kept apart; whether there were any.
    bool take(const std::vector<std::string>& replies);

    const TerminalAnswers& answers() const { return answers_; }

private:
    TerminalAnswers answers_;
    int pendingAttributes_ = 0;  // device attributes asked for and not yet answered
};

}  // namespace platform
