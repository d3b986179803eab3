#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <vector>

namespace platform {

namespace {

// Clears the screen and homes the cursor, then leaves the alternate screen and
// shows the cursor, with colours reset. Where the alternate screen works,
// leaving it brings the earlier contents back; where it is ignored (GNU
// screen without altscreen), the shell goes on on a clean screen instead of
// over the last picture.
constexpr char kRestoreScreen[] = "\033[0m\033[H\033[2J\033[?25h\033[?1049l";
constexpr char kEnterScreen[] = "\033[?1049h\033[?25l\033[0m\033[2J";

// The signals whose default action ends the process (a core dump or not),
// besides SIGKILL, which cannot be caught; the real-time ones too.
std::vector<int> endingSignals()
{
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,   SIGABRT, SIGBUS,
                                SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,  SIGXCPU,   SIGXFSZ, SIGPIPE,
                                SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        signals.push_back(sig);
    return signals;
}

// What the signal handlers need; set before the terminal is changed.
struct SavedTerminal {
    termios modes{};
    termios raw{};  // the session's settings, taken again after a stop
    volatile std::sig_atomic_t changed = 0;
    volatile std::sig_atomic_t stopped = 0;  // put back for a stop, to be taken again
    volatile std::sig_atomic_t redraw = 0;   // the screen was left: draw it anew
    volatile int wakeWrite = -1;             // the pipe that wakes the waiting display
    volatile std::sig_atomic_t writesScreen = 1;  // TerminalScreen::alternate
    void (*volatile restore)() = nullptr;         // the driver's own, called first
    char note[256] = {};  // written to standard error once the terminal is back
    volatile std::sig_atomic_t noteLength = 0;
};
SavedTerminal saved;

// Async-signal-safe.
void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: tcsetattr and write only.
void leaveScreen()
{
    if (!saved.changed)
        return;
    saved.changed = 0;
    if (saved.restore != nullptr)
        saved.restore();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved.modes);
    if (saved.writesScreen)
        writeAll(STDOUT_FILENO, kRestoreScreen, sizeof kRestoreScreen - 1);
}

void writeEnterScreen()
{
    if (saved.writesScreen)
        writeAll(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
}

void enterScreen()
{
    saved.changed = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved.raw);
    writeEnterScreen();
}

// The terminal as it was, then the note, if any. Async-signal-safe.
void restoreTerminal()
{
    leaveScreen();
    saved.stopped = 0;
    const std::size_t length = static_cast<std::size_t>(saved.noteLength);
    saved.noteLength = 0;
    writeAll(STDERR_FILENO, saved.note, length);
}

// Installed with SA_RESETHAND and SA_NODEFER: raising the signal again ends
// the process by its default action, with the usual status.
void onEndingSignal(int sig)
{
    restoreTerminal();
    ::raise(sig);
    ::_exit(128 + sig);
}

void wake()
{
    const char byte = 1;
    const int fd = saved.wakeWrite;
    if (fd >= 0) {
        const ssize_t written = ::write(fd, &byte, 1);
        (void)written;  // a full pipe already holds a wake-up
    }
}

void onResize(int)
{
    const int savedErrno = errno;
    wake();
    errno = savedErrno;
}

void installStopHandler();

// Takes the terminal again after a stop, and has the display draw the picture.
void takeTerminalBack()
{
    if (saved.stopped) {
        saved.stopped = 0;
        enterScreen();
    }
    saved.redraw = 1;
    wake();
}

// Puts the terminal back, then stops by the default action; on SIGCONT the
// process goes on here. Where the stop is discarded (no shell waits to
// continue the process: its process group is orphaned), the terminal is
// taken again at once.
void onStop(int)
{
    const int savedErrno = errno;
    if (saved.changed) {
        leaveScreen();
        saved.stopped = 1;
    }
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);
    installStopHandler();
    if (saved.stopped)
        takeTerminalBack();
    errno = savedErrno;
}

void onContinue(int)
{
    const int savedErrno = errno;
    takeTerminalBack();
    errno = savedErrno;
}

void installStopHandler()
{
    struct sigaction stop {};
    stop.sa_handler = onStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
}

// The terminal of standard output opened again, as a description of its own
// set not to block; -1 where it cannot be.
int openNonBlockingOutput()
{
    const char* name = ::ttyname(STDOUT_FILENO);
    if (name == nullptr)
        return -1;
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {}, standard {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || ::fstat(STDOUT_FILENO, &standard) != 0 ||
                    opened.st_rdev != standard.st_rdev)) {
        ::close(fd);  // another device by that name (a container's own /dev)
        return -1;
    }
    return fd;
}

}  // namespace

TerminalSession::TerminalSession(TerminalScreen screen, void (*restore)())
{
    saved.writesScreen = screen == TerminalScreen::alternate;
    saved.restore = restore;
}

bool TerminalSession::enter()
{
    if (::tcgetattr(STDIN_FILENO, &saved.modes) != 0)
        return false;
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    saved.wakeWrite = wakeWrite_;

    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    ending.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&ending.sa_mask);
    const std::vector<int> signals = endingSignals();
    // One call a signal, which sets the handler and reads the one before;
    // held meanwhile, so that none comes to the handler where the signal
    // was ignored (setting SIG_IGN again drops it).
    sigset_t all, before;
    sigemptyset(&all);
    for (const int sig : signals)
        sigaddset(&all, sig);
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    for (const int sig : signals) {
        ::sigaction(sig, &ending, &previous_[sig]);
        // A signal ignored from the start (as nohup and background jobs have
        // SIGINT, SIGQUIT or SIGHUP ignored) ends nothing: it stays ignored.
        if (previous_[sig].sa_handler == SIG_IGN)
            ::sigaction(sig, &previous_[sig], nullptr);
        else
            caught_[sig] = true;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    struct sigaction resize {};
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, &previousResize_);
    struct sigaction resume {};
    resume.sa_handler = onContinue;
    resume.sa_flags = SA_RESTART;
    sigemptyset(&resume.sa_mask);
    ::sigaction(SIGCONT, &resume, &previousContinue_);
    ::sigaction(SIGTSTP, nullptr, &previousStop_);
    installStopHandler();
    handlersInstalled_ = true;

    termios raw = saved.modes;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    saved.raw = raw;
    saved.changed = 1;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
        return false;  // the destructor puts back what was changed
    writeEnterScreen();
    output_ = openNonBlockingOutput();
    return true;
}

TerminalSession::~TerminalSession()
{
    restoreTerminal();
    if (handlersInstalled_) {
        ::sigaction(SIGTSTP, &previousStop_, nullptr);
        ::sigaction(SIGCONT, &previousContinue_, nullptr);
        ::sigaction(SIGWINCH, &previousResize_, nullptr);
        for (int sig = 1; sig < NSIG; ++sig)
            if (caught_[sig])
                ::sigaction(sig, &previous_[sig], nullptr);
    }
    if (output_ >= 0)
        ::close(output_);
    saved.wakeWrite = -1;
    saved.noteLength = 0;
    saved.redraw = 0;
    saved.restore = nullptr;
    saved.writesScreen = 1;
    if (wakeRead_ >= 0) {
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }
}

bool TerminalSession::takeWakeUps()
{
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
    if (!saved.redraw)
        return false;
    saved.redraw = 0;
    return true;
}

void TerminalSession::setNote(std::string_view text)
{
    saved.noteLength = 0;
    const std::size_t length = std::min(text.size(), sizeof saved.note);
    std::memcpy(saved.note, text.data(), length);
    saved.noteLength = static_cast<std::sig_atomic_t>(length);
}

void TerminalSession::dropOutput()
{
    ::tcflush(STDOUT_FILENO, TCOFLUSH);
}

void writeTerminal(std::string_view text)
{
    writeAll(STDOUT_FILENO, text.data(), text.size());
}

StopsHeld::StopsHeld()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

StopsHeld::~StopsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

TerminalSize kernelTerminalSize()
{
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0)
        return {};
    return terminalSizeFrom(ws);
}

TerminalSize terminalSizeFrom(const winsize& kernel)
{
    TerminalSize size;
    if (kernel.ws_col > 0 && kernel.ws_row > 0) {
        size.columns = kernel.ws_col;
        size.rows = kernel.ws_row;
        size.pixelWidth = kernel.ws_xpixel;
        size.pixelHeight = kernel.ws_ypixel;
    }
    return size;
}

}  // namespace platform
