#pragma once
// What the terminal driver makes of all it was told: the mode, from what was
// asked for, the environment and the terminal's answers; and the cell size
// and image limit the picture is laid out for (terminal_layout.h). Pure: the
// same inputs always give the same plan, whatever they hold.

#include "platform/terminal/terminal_layout.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_query.h"

namespace platform {

struct TerminalPlan {
    TerminalMode mode;
    int cellWidth = 0, cellHeight = 0;  // one cell in pixels as the terminal told, 0 where not
    ImageLimit limit;                   // the largest image the mode may show, 0 × 0 for none
    friend bool operator==(const TerminalPlan&, const TerminalPlan&) = default;
};

// kernel is the terminal's size as the kernel has it (kernelTerminalSize).
TerminalPlan planTerminal(const ModeRequest& request, const TerminalEnvironment& environment,
                          const TerminalAnswers& answers, const TerminalSize& kernel);

}  // namespace platform
