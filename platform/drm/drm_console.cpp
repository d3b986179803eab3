/*
 * Takes the screen from the text console and hands it back, undoing from one file-wide record,
 * handback, that a signal handler can reach without an object. The constructor fills the record,
 * askBeforeSwitching routes the kernel's switch requests into a signalfd, and take sets the two
 * taken flags. Releasing clears them, so a second giveBack, as when the destructor runs after a
 * handler, does nothing.
 */
#include "platform/drm/drm_console.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

namespace {

// The kernel's signals for a switch away and back: blocked, and read from a
// signalfd, so nothing runs inside a handler but putting the console back.
constexpr int kLeaveSignal = SIGUSR1, kReturnSignal = SIGUSR2;

// What putting the console back needs, for the signal handlers.
struct Handback {
    volatile int card = -1;
    volatile int console = -1;
    volatile int consoleMode = KD_TEXT;
    drm_mode_crtc crtc{};
    volatile std::sig_atomic_t cardTaken = 0;
    volatile std::sig_atomic_t consoleTaken = 0;
};
Handback handback;

// Retried where a signal cuts it short, as libdrm's drmIoctl does.
int retried(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && (errno == EINTR || errno == EAGAIN));
    return result;
}

// The console's CRTC back and master dropped, for a switch away or the end.
// Async-signal-safe.
void releaseCard()
{
    if (!handback.cardTaken)
        return;
    handback.cardTaken = 0;
    drm_mode_crtc crtc = handback.crtc;
    // Setting a CRTC needs master, so this must come before the drop.
    retried(handback.card, DRM_IOCTL_MODE_SETCRTC, &crtc);
    retried(handback.card, DRM_IOCTL_DROP_MASTER, nullptr);
}

sigset_t switchSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, kLeaveSignal);
    sigaddset(&set, kReturnSignal);
    return set;
}

}  // namespace

bool isVirtualConsole(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Serial ports share major 4 from minor 64 on: /dev/tty1 (4, 1) passes, /dev/ttyS0 (4, 64)
    // does not, nor does /dev/tty0 (4, 0), which stands for whichever console is current.
    constexpr unsigned kTtyMajor = 4, kLastConsole = 63;
    return ::major(st.st_rdev) == kTtyMajor && ::minor(st.st_rdev) >= 1 && ::minor(st.st_rdev) <= kLastConsole;
}

ConsoleScreen::ConsoleScreen(const DrmLibrary& drm, DrmCard& card, int console)
    : drm_(drm), card_(card), console_(console)
{
    handback.card = card.fd();
    handback.console = console;
    // A shallow copy: the connector list inside is only an address, so its memory must outlive
    // every use of the handback.
    handback.crtc = card.consoleCrtc();
    int mode = KD_TEXT;
    if (console >= 0 && ::ioctl(console, KDGETMODE, &mode) == 0)
        handback.consoleMode = mode;
}

ConsoleScreen::~ConsoleScreen()
{
    giveBack();
    if (modeSet_)
        ::ioctl(console_, VT_SETMODE, &previousMode_);
    if (signalFd_ >= 0) {
        signalfd_siginfo info;
        // A switch signal still pending when the old mask returns could be delivered with its
        // default action, which ends the process; reading until empty consumes it first.
        while (::read(signalFd_, &info, sizeof info) == sizeof info) {
        }
        ::close(signalFd_);
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    handback.card = -1;
    handback.console = -1;
}

bool ConsoleScreen::askBeforeSwitching()
{
    if (console_ < 0)
        return true;
    if (::ioctl(console_, VT_GETMODE, &previousMode_) != 0)
        return false;
    // Blocked before the console is told to send them, since a signalfd receives only signals that
    // are not delivered the ordinary way.
    const sigset_t set = switchSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd_ < 0)
        return false;
    vt_mode mode{};
    mode.mode = VT_PROCESS;
    mode.relsig = kLeaveSignal;
    mode.acqsig = kReturnSignal;
    modeSet_ = ::ioctl(console_, VT_SETMODE, &mode) == 0;
    return modeSet_;
}

bool ConsoleScreen::take()
{
    if (!drm_.drmIsMaster(card_.fd()) && drm_.drmSetMaster(card_.fd()) != 0)
        return false;
    // Set before the mode is tried, so that giveBack still restores the CRTC and drops master if
    // setMode fails.
    handback.cardTaken = 1;
    // consoleTaken survives a switch away, as releaseCard leaves it alone; coming back therefore
    // does not set graphics mode twice.
    if (console_ >= 0 && !handback.consoleTaken && ::ioctl(console_, KDSETMODE, KD_GRAPHICS) == 0)
        handback.consoleTaken = 1;
    return card_.setMode();
}

void ConsoleScreen::giveBack()
{
    releaseCard();
    if (handback.consoleTaken) {
        handback.consoleTaken = 0;
        ::ioctl(handback.console, KDSETMODE, handback.consoleMode);
    }
}

bool ConsoleScreen::takeSwitch()
{
    bool returned = false;
    signalfd_siginfo info;
    // The descriptor does not block, so the loop ends once it is drained. The last signal read
    // decides: a leave followed by a return gives true.
    while (::read(signalFd_, &info, sizeof info) == sizeof info) {
        if (static_cast<int>(info.ssi_signo) == kLeaveSignal) {
            releaseCard();
            ::ioctl(console_, VT_RELDISP, 1);
            returned = false;
        } else {
            ::ioctl(console_, VT_RELDISP, VT_ACKACQ);
            returned = true;
        }
    }
    return returned;
}

}  // namespace platform
