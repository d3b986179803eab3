#pragma once
// The demo in a window as the window key scenarios drive it
// (tests/end_to_end/window_key_scenarios.cpp): the same scenarios run on every
// window a build has, the SDL window on Linux and the Windows window under
// Wine, each through one implementation of this interface.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace testing_support {

class DemoWindow {
public:
    virtual ~DemoWindow() = default;

    // Why the window cannot be tested here ("" when it can): a tool or a build
    // that is missing. The scenario is skipped then.
    virtual std::string missing() = 0;
    // Starts the demo in its window on an X screen of its own and gives the
    // window the focus; "" on success, else what went wrong.
    virtual std::string start() = 0;
    // Waits until the window, at the size it opened at, shows the frame; "" once
    // it does, else the last difference.
    virtual std::string waitForScreen(const platform::Frame& frame) = 0;
    // Types keys into the window with xdotool, one call each: "space",
    // "shift+a"; several in one call arrive back to back.
    virtual void press(const std::vector<std::string>& keys) = 0;
    // What a window manager sends when the close button is clicked.
    virtual bool requestClose() = 0;
    // Ctrl-C in the terminal or console the demo was started from.
    virtual void interrupt() = 0;
    // Expects the demo to end by itself with the status given, quietly.
    virtual void expectExit(int status) = 0;
};

// One kind of window the scenarios run on: its name in the test's name, and
// how to make one.
struct WindowKind {
    const char* name;
    std::function<std::unique_ptr<DemoWindow>()> make;
};

}  // namespace testing_support
