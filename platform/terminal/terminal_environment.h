#pragma once
// What the environment tells the terminal driver of the terminal: the
// variables that matter, what libchafa's database makes of them, and the
// Linux console.

#include "platform/terminal/terminal_mode.h"

typedef struct ChafaTermInfo ChafaTermInfo;

namespace platform {

struct ChafaLibrary;

// The environment's variables, the modes info (libchafa's choice from TERM
// and the rest) has sequences for, and whether standard output is a Linux
// virtual console, with the block symbols of its font.
TerminalEnvironment describeEnvironment(const ChafaLibrary& chafa, const ChafaTermInfo* info);

// What the environment tells of the terminal, libchafa's database asked for
// the terminal it names.
TerminalEnvironment detectTerminal(const ChafaLibrary& chafa, char** environment);

}  // namespace platform
