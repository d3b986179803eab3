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

// libchafa's description of the terminal the environment names, and what
// the environment tells (into described); the sequences of every mode are
// added, as a mode chosen beyond what the terminal is known for still needs
// them. The caller unrefs it.
ChafaTermInfo* detectTerminal(const ChafaLibrary& chafa, char** environment,
                              TerminalEnvironment& described);

}  // namespace platform
