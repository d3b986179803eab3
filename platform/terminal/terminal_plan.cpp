/*
 * Combines the chosen mode with the cell size and image limit that the layout needs.
 */
#include "platform/terminal/terminal_plan.h"

#include <algorithm>

namespace platform {

TerminalPlan planTerminal(const ModeRequest& request, const TerminalEnvironment& environment,
                          const TerminalAnswers& answers, const TerminalSize& kernel)
{
    TerminalPlan plan;
    plan.mode = chooseTerminalMode(request, environment, answers);
    plan.cellWidth = answers.cellWidth;
    plan.cellHeight = answers.cellHeight;
    // A cell size the terminal told wins. Otherwise 800 × 480 pixels of text over 80 × 24 cells
    // give 10 × 20.
    if (plan.cellWidth == 0 && answers.textWidth > 0) {
        // The text area over the cells the kernel counts.
        plan.cellWidth = answers.textWidth / std::max(kernel.columns, 1);
        plan.cellHeight = answers.textHeight / std::max(kernel.rows, 1);
    }
    // Other modes keep 0 × 0, which the layout takes as no limit.
    if (plan.mode.pixels == PixelMode::sixel)
        plan.limit = {answers.sixelLimit().first, answers.sixelLimit().second};
    return plan;
}

}  // namespace platform
