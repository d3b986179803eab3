#pragma once
// The Linux console as the terminal driver finds it: a virtual console on
// standard output, whose font the kernel can tell (GIO_UNIMAP), or a TERM
// that names the console elsewhere (a serial line, SSH from a console).

#include <optional>
#include <string_view>

#include "platform/terminal/terminal_blocks.h"

namespace platform {

// The block symbols in the font of the virtual console fd is; nullopt where
// fd is no virtual console. Where the kernel does not give the font's
// characters, those every console font has.
std::optional<BlockSymbols> consoleBlockSymbols(int fd);

// Whether TERM names the Linux console: "linux" or one of its variants
// ("linux-16color", …).
bool namesLinuxConsole(std::string_view term);

}  // namespace platform
