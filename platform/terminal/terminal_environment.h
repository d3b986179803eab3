#pragma once
// What the environment tells the terminal driver of the terminal: the
// variables that matter, and what libchafa's database makes of them.

#include "platform/terminal/terminal_mode.h"

typedef struct ChafaTermInfo ChafaTermInfo;

namespace platform {

struct ChafaLibrary;

// The environment's variables, and the modes info (libchafa's choice from
// TERM and the rest) has sequences for.
TerminalEnvironment describeEnvironment(const ChafaLibrary& chafa, const ChafaTermInfo* info);

}  // namespace platform
