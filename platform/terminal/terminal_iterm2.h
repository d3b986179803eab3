#pragma once
// The terminal driver's iTerm2 output: the frame as a PNG through iTerm2's
// inline images, in exact pixels. Needs no terminal.

#include <string>

#include "platform/terminal/terminal_output.h"

namespace platform {

// A PNG shown at the cursor through iTerm2's inline images, at width × height
// pixels.
std::string iterm2Image(const std::string& png, int width, int height);

class Iterm2Output final : public TerminalOutput {
public:
    explicit Iterm2Output(const Layout& layout) : layout_(layout) {}
    std::string draw(const Frame& frame) override;

private:
    Layout layout_;
};

}  // namespace platform
