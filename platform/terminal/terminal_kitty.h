#pragma once
// The terminal driver's kitty output: the frame as a PNG through the kitty
// graphics protocol, in exact pixels. Needs no terminal.

#include <string>

#include "platform/terminal/terminal_output.h"

namespace platform {

// A PNG shown at the cursor at its own size in pixels through the kitty
// graphics protocol, in chunks of at most 4096 base64 characters; the
// terminal is asked not to reply.
std::string kittyImage(const std::string& png);

class KittyOutput final : public TerminalOutput {
public:
    explicit KittyOutput(const Layout& layout) : layout_(layout) {}
    std::string draw(const Frame& frame) override;

private:
    Layout layout_;
};

}  // namespace platform
