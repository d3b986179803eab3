#pragma once
// What the window driver asks of Xlib directly, beside SDL: whether an X
// server answers at all, and what happens when its connection breaks.
// Xlib is loaded at run time, as SDL loads it.

#include <chrono>
#include <memory>
#include <string>

namespace platform {

enum class X11Answer {
    answers,    // a connection to the server was opened
    refused,    // nothing there, or the server turned the connection down
    silent,     // no answer within the limit: a server that hangs, a stale forwarding
    noLibrary,  // Xlib is not installed
};

// A connection of the driver's own to the X display named (as in DISPLAY),
// opened on a thread of its own and waited for at most the limit given. A
// connection that never completes is left to that thread, which blocks no
// signal of the program's. One that does is kept open until the object goes,
// so that SDL's connection never finds the server without clients: a server
// whose last client leaves resets itself (40 ms for Xvfb) and turns
// connections down meanwhile.
class X11Probe {
public:
    X11Probe(const std::string& name, std::chrono::milliseconds limit);
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    X11Answer answer() const { return answer_; }

private:
    struct Attempt;
    std::shared_ptr<Attempt> attempt_;  // shared with the thread
    X11Answer answer_ = X11Answer::noLibrary;
};

// From now on a broken connection to any X server ends the program at once
// with one line on standard error and status 1. Xlib's own way prints its
// line and calls exit, whose clean-up then calls into the dead connection
// again. Process-wide, and kept: SDL's connections may outlive the window's
// own shutdown. Nothing happens where Xlib is not installed.
void endProgramOnLostX11Connection();

// From now on a wake-up event sent to a window just destroyed, which the
// server refuses, does not end the program; any other refusal goes to the
// handler there was. Called before SDL starts: SDL's handler then passes
// refusals on to this one, and SDL puts this one back when it stops, before it
// closes the connections whose refusals are still to be read.
void ignoreRefusedWakeUps();

}  // namespace platform
