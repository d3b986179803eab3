// The SDL window under a real Wayland compositor, as a person there uses it:
// the built program in a sway session of the test's own (headless, no input
// devices), keys from one virtual keyboard as on-screen keyboards and remote
// desktops send them, the screen read back with grim and compared pixel for
// pixel with the png driver's frames. The window key scenarios run twice: in a
// session with Xwayland, where the window is an X11 window through Xwayland,
// and in a pure Wayland session, where it is SDL's Wayland window.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "demo_window.h"
#include "files.h"
#include "sway_session.h"
#include "window_key_scenarios.h"
#include "x_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Frame;
using testing_support::contentsOf;
using testing_support::SessionKeyboard;
using testing_support::SwaySession;

namespace {

// The demo in a sway session with an output of 1280 x 960, where its window,
// the only one, fills the output and shows the frame at twice its size.
class SwayWindow final : public testing_support::DemoWindow {
public:
    explicit SwayWindow(bool xwayland) : xwayland_(xwayland) {}

    std::string missing() override
    {
        const std::string tool = SwaySession::missingTool(xwayland_);
        if (!tool.empty())
            return tool + " is not installed";
        return "";
    }

    std::string start() override
    {
        session_.emplace(dir_, xwayland_, 1280, 960);
        if (!session_->failure().empty())
            return session_->failure();
        keyboard_.emplace(*session_, dir_);
        if (!keyboard_->failure().empty())
            return keyboard_->failure();
        std::vector<std::string> env = session_->environment();
        env.insert(env.end(), {"VGADEMO_DRIVER=window", "SDL_VIDEODRIVER"});
        // SDL's Wayland window loads Mesa's EGL and its driver and unloads them
        // at the end, and LeakSanitizer finds what they (and SDL's Wayland code)
        // never freed in code it can no longer name, so cannot be told to pass
        // over. The program's own memory is checked in the X11 window's tests.
        if (!xwayland_) {
            const char* asan = std::getenv("ASAN_OPTIONS");
            env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
        }
        demo_.emplace(session_->asUser({VGADEMO_PATH}), env, dir_ / "demo.out", dir_ / "demo.err");
        // The window, shown through the way expected, gets the focus.
        const std::string criteria = std::string("[title=\"^vgademo$\" shell=\"") + (xwayland_ ? "xwayland" : "xdg_shell") + "\"]";
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (session_->message({criteria, "focus"}).empty())
            if (std::chrono::steady_clock::now() > deadline)
                return "no window " + criteria + ": " + contentsOf(dir_ / "demo.err") + session_->message({"-t", "get_tree"});
        return "";
    }

    std::string waitForScreen(const Frame& frame) override
    {
        return testing_support::waitForNoDifference(5s, 50ms, [&]() -> std::string {
            const auto seen = session_->capture();
            if (!seen)
                return "no capture in the palette's colours";
            if (seen->width != 1280 || seen->height != 960)
                return "output is " + std::to_string(seen->width) + " x " + std::to_string(seen->height);
            return testing_support::firstDifference(*seen, frame, {0, 0, 1280, 960});
        });
    }

    void press(const std::vector<std::string>& keys) override { EXPECT_EQ(keyboard_->type(keys), ""); }
    // As a click on a close button does: sway asks the window to close.
    bool requestClose() override { return !session_->message({"[title=\"^vgademo$\"]", "kill"}).empty(); }
    void interrupt() override { demo_->signal(SIGINT); }
    void expectExit(int status) override
    {
        testing_support::expectDemoExit(*demo_, status, 15s, dir_ / "demo.out", dir_ / "demo.err");
    }

    ~SwayWindow() override
    {
        demo_.reset();
        keyboard_.reset();
        session_.reset();
    }

private:
    bool xwayland_;
    testing_support::ScratchDir scratch_{"sway"};
    const fs::path dir_ = scratch_.path();
    std::optional<SwaySession> session_;
    std::optional<SessionKeyboard> keyboard_;
    std::optional<testing_support::Child> demo_;
};

INSTANTIATE_TEST_SUITE_P(Sway, WindowKeyScenarios,
                         ::testing::Values(testing_support::WindowKind{"Xwayland", [] { return std::make_unique<SwayWindow>(true); }},
                                           testing_support::WindowKind{"PureWayland", [] { return std::make_unique<SwayWindow>(false); }}),
                         windowKindName);

}  // namespace
