/*
 * Sends an X server requests that otherwise come from a window manager or a keyboard tool: closing
 * a window, setting the work area, adding keys. Each function opens a connection of its own and
 * closes it before returning, so they share no state, and each gives false if the display cannot
 * be opened.
 */
#include "window_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstddef>

namespace testing_support {

bool requestWindowClose(const std::string& display, unsigned long window)
{
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, which decides
    // itself whether to close.
    const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(x);  // flushes the request
    return sent;
}

bool setWorkArea(const std::string& display, long x, long y, long width, long height)
{
    ::Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return false;
    // Xlib takes format 32 data as an array of long, even where long has 64 bits.
    const long area[] = {x, y, width, height};
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    // Waits until the server has handled the change, so it is in force on return.
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

bool addKeysToKeyboard(const std::string& display, const std::vector<std::string>& keysyms)
{
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return false;
    int first = 0;
    int last = 0;
    XDisplayKeycodes(x, &first, &last);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(x, static_cast<KeyCode>(first), last - first + 1, &perKey);
    bool done = map != nullptr;
    std::size_t next = 0;
    for (int code = first; done && code <= last && next < keysyms.size(); ++code) {
        // Each keycode has perKey entries in a row: with first 8 and perKey 7, code 10 starts at
        // 14.
        const KeySym* symbols = map + static_cast<std::ptrdiff_t>(code - first) * perKey;
        // Keycodes with any symbol are left alone, so existing keys keep working.
        if (std::any_of(symbols, symbols + perKey, [](KeySym s) { return s != NoSymbol; }))
            continue;
        KeySym wanted = XStringToKeysym(keysyms[next].c_str());
        done = wanted != NoSymbol;
        if (done)
            XChangeKeyboardMapping(x, code, 1, &wanted, 1);
        ++next;
    }
    if (map != nullptr)
        XFree(map);
    // Too few free keycodes also count as failure; keys added until then stay.
    done = done && next == keysyms.size();
    XSync(x, False);
    XCloseDisplay(x);
    return done;
}

}  // namespace testing_support
