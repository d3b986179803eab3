#pragma once
// A Wayland session of the test's own: sway on its headless backend, with no
// input devices and a configuration of its own in a runtime folder of its own,
// with or without Xwayland; what a person sees there read back with grim, and
// a keyboard as on-screen keyboards make one (virtual_keyboard.cpp).
//
// sway refuses to run as root, so under root the session (sway, and every
// program the test starts in it) runs as the user nobody, as one user's
// session does; Xwayland lets in only its own user.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/display.h"

namespace testing_support {

class SwaySession {
public:
    // The first of sway, swaymsg, grim, Xwayland (with xwayland) and setpriv
    // (under root) that is not installed; empty if all are.
    static std::string missingTool(bool xwayland);

    // One output of width x height; its own output goes to DIR/sway.log.
    SwaySession(const std::filesystem::path& dir, bool xwayland, int width, int height);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Why the session did not start ("" once it has).
    const std::string& failure() const { return failure_; }

    // The program run as the session's user.
    std::vector<std::string> asUser(std::vector<std::string> argv) const;
    // What a program of the session finds in its environment: XDG_RUNTIME_DIR,
    // WAYLAND_DISPLAY, and DISPLAY where Xwayland runs (else none).
    std::vector<std::string> environment() const;

    // swaymsg with the arguments given; its output, or empty if it failed.
    std::string message(const std::vector<std::string>& args) const;
    // The whole output as grim captures it, or nothing.
    std::optional<platform::Frame> capture() const;

private:
    std::string start(bool xwayland, int width, int height);
    std::string prepare(bool xwayland, int width, int height);
    std::string xwaylandDisplay() const;
    std::string tool(const std::vector<std::string>& argv) const;

    std::filesystem::path dir_;
    std::filesystem::path runtime_;
    std::optional<Child> sway_;
    std::string socket_;   // sway's IPC socket
    std::string wayland_;  // WAYLAND_DISPLAY
    std::string x_;        // DISPLAY, empty without Xwayland
    std::string failure_;
};

// One virtual keyboard on the session's seat for as long as the object lives,
// its keymap sent when it is made.
class SessionKeyboard {
public:
    SessionKeyboard(const SwaySession& session, const std::filesystem::path& dir);
    ~SessionKeyboard();
    SessionKeyboard(const SessionKeyboard&) = delete;
    SessionKeyboard& operator=(const SessionKeyboard&) = delete;

    // Why the keyboard is not there ("" when it is).
    const std::string& failure() const { return failure_; }
    // Types the keys (xdotool's names: "space", "shift+a") one after the other
    // and waits until the compositor has them; "" then, else what went wrong.
    std::string type(const std::vector<std::string>& keys);

private:
    std::string waitForAnswer(std::size_t count);

    std::filesystem::path out_;
    std::optional<Child> client_;
    int keys_ = -1;  // the client's input
    std::size_t answers_ = 0;
    std::string failure_;
};

}  // namespace testing_support
