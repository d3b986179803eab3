#pragma once
// What the window tests do to X directly: what a window manager does when a
// person clicks a window's close button or keeps a panel's place free, and a
// keyboard with more keys.

#include <string>
#include <vector>

namespace testing_support {

// Sends the window a WM_DELETE_WINDOW client message on the X display named;
// false if the display cannot be opened or the message not sent.
bool requestWindowClose(const std::string& display, unsigned long window);

// Sets the desktop's work area (_NET_WORKAREA on the root window), as a window
// manager does that keeps a panel's place free; false if the display cannot
// be opened.
bool setWorkArea(const std::string& display, long x, long y, long width, long height);

// Puts the keys named (X keysym names: "eacute", "EuroSign") on free keys of
// the display's keyboard, so that xdotool types them with a key of their own.
// Else it borrows a key for each press and gives it back at once, which a
// program that reads the press a little later may see as no key at all.
// False if the display cannot be opened, a name is unknown or no key is free.
bool addKeysToKeyboard(const std::string& display, const std::vector<std::string>& keysyms);

}  // namespace testing_support
