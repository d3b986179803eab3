#pragma once
// The one thing the window tests do to X directly: what a window manager does
// when a person clicks a window's close button.

#include <string>

namespace testing_support {

// Sends the window a WM_DELETE_WINDOW client message on the X display named;
// false if the display cannot be opened or the message not sent.
bool requestWindowClose(const std::string& display, unsigned long window);

}  // namespace testing_support
