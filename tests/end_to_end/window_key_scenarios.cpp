// The same key scenarios on every window the demo has: each key shows the next
// screen (a shifted letter is one key, Shift alone none), an extended key
// answers two key reads, keys typed ahead are kept, the close button ends the
// program with status 0 and Ctrl-C with 130. Each test program that links this
// file instantiates the suite with its windows (tests/support/demo_window.h):
// the SDL window in window_tests, the Windows window under Wine in
// windows_window_tests.

#include "window_key_scenarios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_frames.h"

using platform::Frame;
using testing_support::DemoWindow;

namespace {

// The Linux program's frames of the three screens, rendered once.
const std::vector<Frame>& referenceFrames(std::string& error)
{
    static std::string renderError;
    static const std::vector<Frame> frames = testing_support::renderReferenceFrames(VGADEMO_PATH, renderError);
    error = renderError;
    return frames;
}

}  // namespace

void WindowKeyScenarios::SetUp()
{
    window_ = GetParam().make();
    if (const std::string missing = window_->missing(); !missing.empty())
        GTEST_SKIP() << missing;
    std::string error;
    frames_ = &referenceFrames(error);
    ASSERT_EQ(frames_->size(), 3u) << "the Linux program's frames: " << error;
    ASSERT_EQ(window_->start(), "");
    ASSERT_EQ(window_->waitForScreen(sin()), "") << "Sin";
}

void WindowKeyScenarios::TearDown()
{
    window_.reset();
}

TEST_P(WindowKeyScenarios, EachKeyShowsTheNextScreen)
{
    window_->press({"shift"});  // no key: the letter after it still leads to Cos, not to Lines
    window_->press({"shift+a"});
    ASSERT_EQ(window_->waitForScreen(cos()), "") << "Cos";
    window_->press({"Return"});
    ASSERT_EQ(window_->waitForScreen(lines()), "") << "Lines";
    window_->press({"Escape"});
    window_->expectExit(0);
}

// An extended key gives two codes, which satisfy two key reads: Sin, then Lines.
TEST_P(WindowKeyScenarios, RightOnTheFirstScreenLeadsToLines)
{
    window_->press({"Right"});
    ASSERT_EQ(window_->waitForScreen(lines()), "") << "Lines";
    window_->press({"space"});
    window_->expectExit(0);
}

// The second key arrives while the program still draws after the first: kept.
TEST_P(WindowKeyScenarios, KeysTypedAheadAreKept)
{
    window_->press({"space", "space"});
    ASSERT_EQ(window_->waitForScreen(lines()), "") << "Lines";
    window_->press({"space"});
    window_->expectExit(0);
}

TEST_P(WindowKeyScenarios, ClosingTheWindowEndsWithStatusZero)
{
    ASSERT_TRUE(window_->requestClose());
    window_->expectExit(0);
}

TEST_P(WindowKeyScenarios, CtrlCEndsWithStatus130)
{
    window_->interrupt();
    window_->expectExit(130);
}
