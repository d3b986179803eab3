#pragma once
// What the window driver asks of Xlib directly, beside SDL: whether an X
// server answers at all, and what happens when its connection breaks.
// Xlib is loaded at run time, as SDL loads it.

#include <chrono>
#include <string>

namespace platform {

enum class X11Answer {
    answers,    // a connection to the server was opened (and closed again)
    refused,    // nothing there, or the server turned the connection down
    silent,     // no answer within the limit: a server that hangs, a stale forwarding
    noLibrary,  // Xlib is not installed
};

// Opens a connection to the X display named (as in DISPLAY) on a thread of its
// own and waits for it at most the limit given. A connection that never
// completes is left to that thread, which blocks no signal of the program's.
X11Answer probeX11Display(const std::string& name, std::chrono::milliseconds limit);

// From now on a broken connection to any X server ends the program at once
// with one line on standard error and status 1. Xlib's own way prints its
// line and calls exit, whose clean-up then calls into the dead connection
// again. Process-wide, and kept: SDL's connections may outlive the window's
// own shutdown. Nothing happens where Xlib is not installed.
void endProgramOnLostX11Connection();

}  // namespace platform
