#pragma once
// The terminal session: what the terminal driver changes in the terminal on
// standard input and output, and putting it back. The only part of the driver
// that touches termios and signals.
//
// While a session is open the terminal is on its alternate screen, with the
// cursor hidden and the keyboard raw (no echo, no signals from keys: Ctrl-C
// and Ctrl-Z arrive as bytes). Every way out puts it back, the screen cleared
// first so that where the alternate screen is ignored (GNU screen without
// altscreen) the shell goes on on a clean screen: the destructor, a
// job-control stop, and for every signal whose default action ends the
// process (a crash, SIGPIPE, SIGALRM, the user and real-time signals ...) a
// handler that restores with async-signal-safe calls only and then dies of
// the signal, so the status is 128 + the signal as without the handler. A
// signal the process was started with ignored stays ignored.
//
// Job control: SIGTSTP puts the terminal back before the process stops;
// SIGCONT takes it over again and has the picture drawn anew. SIGWINCH and
// SIGCONT wake whoever waits on wakeFd().
//
// A driver that shows the picture elsewhere (the console's graphics) takes
// the keyboard alone: the screen is left untouched, and its own restore
// function runs first wherever the terminal is put back.
//
// One session at a time: the signal handlers share its state.

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/terminal/terminal_layout.h"

namespace platform {

// What the session does to the terminal's screen.
enum class TerminalScreen {
    alternate,  // the alternate screen, cleared, the cursor hidden
    untouched,  // nothing written to it
};

class TerminalSession {
public:
    // restore, where given, is called first each time the terminal is put
    // back, from the signal handlers too: it must be async-signal-safe.
    explicit TerminalSession(TerminalScreen screen = TerminalScreen::alternate,
                             void (*restore)() = nullptr);
    ~TerminalSession();  // puts the terminal back, then the note, if any
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Takes the terminal over: handlers first, so that a signal at any later
    // point finds what to restore. False where standard input is no terminal
    // or its settings cannot be changed.
    bool enter();

    // Readable when the terminal was resized or taken back after a stop.
    int wakeFd() const { return wakeRead_; }
    // Empties the wake pipe; true when the screen was taken back after a stop
    // since the last call, so it must be drawn anew, all of it.
    bool takeWakeUps();

    // A text for standard error once the terminal is back; empty for none.
    void setNote(std::string_view text);

    // The terminal for the picture's output, opened anew without blocking, so
    // a write the terminal cannot take at once returns and the keyboard can be
    // read meanwhile; the terminal's other users still block. Standard output
    // itself (blocking) where it cannot be opened again.
    int outputFd() const { return output_ >= 0 ? output_ : STDOUT_FILENO; }
    // Drops what was written and not yet taken by the terminal, so that
    // putting it back never waits behind it.
    void dropOutput();

private:
    int output_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    bool handlersInstalled_ = false;
    bool caught_[NSIG] = {};              // by signal number: handled here while open
    struct sigaction previous_[NSIG] {};
    struct sigaction previousResize_ {};
    struct sigaction previousContinue_ {};
    struct sigaction previousStop_ {};
};

// Writes all of it to standard output, as far as the terminal takes it.
// Async-signal-safe.
void writeTerminal(std::string_view text);

// Holds back a stop while the screen is made and written, so the terminal is
// never put back in the middle of an escape sequence. A thread started within
// keeps stops held for good, so a stop is always taken by the thread that
// writes.
class StopsHeld {
public:
    StopsHeld();
    ~StopsHeld();
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    sigset_t previous_{};
};

// The terminal's size as the kernel has it; 80 × 24 cells where it does not tell.
TerminalSize kernelTerminalSize();
// The same from the kernel's record of it (TIOCGWINSZ), any values at all.
TerminalSize terminalSizeFrom(const winsize& kernel);

}  // namespace platform
