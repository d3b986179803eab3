#pragma once
// Handing the screen between the Linux console and the driver. Taking it: the
// card's master, the virtual console in graphics mode (it then draws no text
// or cursor over the picture), the driver's mode on the CRTC. Giving it back:
// the console's CRTC as it was, master dropped, the console's own mode again,
// which has it draw its text anew.
//
// Switching to another virtual console (Ctrl-Alt-Fn) is the driver's to
// allow (VT_PROCESS): the kernel asks by a signal, read here from a signalfd
// while a key is awaited; the screen is released before the switch is
// allowed, and taken again when the console comes back.
//
// One at a time: the signal handlers that put the console back share its state.

#include <linux/vt.h>
#include <signal.h>

#include "platform/drm/drm_card.h"

namespace platform {

// Whether fd is a Linux virtual console (/dev/ttyN): not a serial line, a
// pseudo-terminal, nor /dev/console.
bool isVirtualConsole(int fd);

class ConsoleScreen {
public:
    // console: the virtual console's descriptor, or -1 where the keys come
    // from elsewhere (the screen then is the card's alone).
    ConsoleScreen(const DrmLibrary& drm, DrmCard& card, int console);
    ~ConsoleScreen();  // gives the screen back, and the console its switching
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    // Has the console ask before it switches away. False where it refuses.
    bool askBeforeSwitching();
    // Takes the screen; false where the card will not have it.
    bool take();
    // Puts the console back. Async-signal-safe: ioctls only.
    static void giveBack();

    // Readable when the console asks to switch away or has come back; -1
    // where it does not ask.
    int switchFd() const { return signalFd_; }
    // Reads what the console asked: a switch away is allowed, the screen
    // released first; true when the console came back and the screen must be
    // taken and drawn again.
    bool takeSwitch();

private:
    const DrmLibrary& drm_;
    DrmCard& card_;
    int console_;
    int signalFd_ = -1;
    bool modeSet_ = false;
    vt_mode previousMode_{};
    sigset_t previousMask_{};
};

}  // namespace platform
