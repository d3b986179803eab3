#pragma once
// What the environment tells the terminal driver of the terminal: the
// variables that matter, the Linux console, and, where the terminal's answers
// and those leave the choice open, what libchafa's database makes of TERM.

#include "platform/terminal/terminal_mode.h"

namespace platform {

struct ChafaLibrary;

// The environment's variables, and whether standard output is a Linux
// virtual console, with the block symbols of its font.
TerminalEnvironment describeEnvironment();

// The modes libchafa's database has sequences for in the terminal the
// environment names (a Linux console has block symbols only), into described.
void addDatabase(const ChafaLibrary& chafa, char** environment, TerminalEnvironment& described);

// Both: all the environment tells.
TerminalEnvironment detectTerminal(const ChafaLibrary& chafa, char** environment);

}  // namespace platform
