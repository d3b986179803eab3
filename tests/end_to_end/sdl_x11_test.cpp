// What the window driver's own X error handling does with a request the X
// server refuses: a wake-up event sent to a window that is already gone is
// ignored, as SDL sends one when its window closes under it, also when the
// refusal is read after SDL has stopped, and any other refusal still ends the
// program as Xlib's own handler does. On an X server of the test's own (Xvfb);
// skipped where it is missing.

#include <gtest/gtest.h>

#include <optional>

#include "files.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_x11.h"
#include "x_screen.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using testing_support::ScratchDir;
using testing_support::VirtualScreen;

class RefusedXRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = VirtualScreen::missingTool(); !missing.empty())
            GTEST_SKIP() << missing << " is not installed";
        screen_.emplace(dir_.path(), "320x240x24");
        ASSERT_FALSE(screen_->name().empty()) << "Xvfb did not start";
    }

    // In a child: a connection to the screen, the driver's handlers, then
    // request, and the child's status 0 if it lives on past the answer.
    void expectSurvives(void (*request)(Display*, Window), bool survives)
    {
        const std::string name = screen_->name();
        const auto run = [&] {
            Display* display = XOpenDisplay(name.c_str());
            if (display == nullptr)
                _exit(2);
            platform::ignoreRefusedWakeUps();
            const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
            XDestroyWindow(display, gone);
            request(display, gone);
            XSync(display, False);
            _exit(0);
        };
        if (survives)
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
        else
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "BadWindow");
    }

    ScratchDir dir_{"x11-errors"};
    std::optional<VirtualScreen> screen_;
};

TEST_F(RefusedXRequests, AWakeUpSentToAWindowThatIsGoneIsIgnored)
{
    expectSurvives(
        [](Display* display, Window gone) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = gone;
            event.xclient.format = 32;
            XSendEvent(display, gone, False, NoEventMask, &event);
        },
        true);
}

// As the driver closes: SDL starts after the handler is installed and stops
// before a wake-up's refusal is read, putting back the handler it found.
TEST_F(RefusedXRequests, AWakeUpRefusedAfterSdlHasStoppedIsIgnored)
{
    const platform::SdlLibrary* sdl = platform::sdlLibrary();
    ASSERT_NE(sdl, nullptr) << "SDL2 is not installed";
    const std::string name = screen_->name();
    const auto run = [&] {
        Display* display = XOpenDisplay(name.c_str());
        if (display == nullptr)
            _exit(2);
        ::setenv("DISPLAY", name.c_str(), 1);
        platform::ignoreRefusedWakeUps();
        sdl->SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            _exit(3);
        const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(display, gone);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = gone;
        event.xclient.format = 32;
        XSendEvent(display, gone, False, NoEventMask, &event);
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        XSync(display, False);
        _exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RefusedXRequests, AnyOtherRefusalStillEndsTheProgram)
{
    expectSurvives([](Display* display, Window gone) { XMapWindow(display, gone); }, false);
}

}  // namespace
