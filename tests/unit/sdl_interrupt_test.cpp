// The window's Ctrl-C watch without a display: a SIGINT to this process
// becomes an event in a stand-in for SDL's queue, pushed from the watch's own
// thread, and the handler that was there before comes back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/sdl/sdl_interrupt.h"

using namespace std::chrono_literals;

namespace {

// Each test answers its Ctrl-C by its end: a minute is more than any needs.
struct InterruptWatch : platform::InterruptWatch {
    InterruptWatch() : platform::InterruptWatch(60s) {}
};

}  // namespace

namespace {

std::atomic<int> pushed{0};
std::atomic<bool> pushedOtherType{false};

int recordPush(SDL_Event* event)
{
    if (event->type != SDL_USEREVENT)
        pushedOtherType = true;
    ++pushed;
    return 1;
}

// Waits, boundedly, for the watch's thread to push the given number of events.
bool eventsPushed(int count)
{
    for (int i = 0; i < 5000 && pushed < count; ++i)
        std::this_thread::sleep_for(1ms);
    return pushed == count;
}

class InterruptWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pushed = 0;
        pushedOtherType = false;
        sdl_.SDL_PushEvent = recordPush;
        std::signal(SIGINT, SIG_DFL);
    }
    void TearDown() override { std::signal(SIGINT, SIG_DFL); }

    platform::SdlLibrary sdl_{};
};

TEST_F(InterruptWatchTest, EachCtrlCPushesOneEventFromTheWatchThread)
{
    InterruptWatch watch;
    EXPECT_FALSE(watch.interrupted());
    watch.wakeThrough(sdl_);
    std::raise(SIGINT);
    EXPECT_TRUE(watch.interrupted());
    EXPECT_TRUE(eventsPushed(1));
    std::raise(SIGINT);
    EXPECT_TRUE(eventsPushed(2));
    EXPECT_FALSE(pushedOtherType);
}

// A Ctrl-C while SDL still starts is kept in the pipe and passed on once the
// thread runs.
TEST_F(InterruptWatchTest, CtrlCBeforeTheThreadStartsIsPassedOn)
{
    InterruptWatch watch;
    std::raise(SIGINT);
    EXPECT_TRUE(watch.interrupted());
    EXPECT_EQ(pushed, 0);
    watch.wakeThrough(sdl_);
    EXPECT_TRUE(eventsPushed(1));
}

// Once stopped, SDL may be shut down: a Ctrl-C then only sets the flag.
TEST_F(InterruptWatchTest, NothingIsPushedAfterStopping)
{
    InterruptWatch watch;
    watch.wakeThrough(sdl_);
    watch.stopWaking();
    std::raise(SIGINT);
    EXPECT_TRUE(watch.interrupted());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(pushed, 0);
}

std::atomic<int> earlierHandlerCalls{0};
void earlierHandler(int) { ++earlierHandlerCalls; }

TEST_F(InterruptWatchTest, PutsTheEarlierHandlerBack)
{
    std::signal(SIGINT, earlierHandler);
    {
        InterruptWatch watch;
        watch.wakeThrough(sdl_);
        std::raise(SIGINT);
        EXPECT_TRUE(eventsPushed(1));
    }
    earlierHandlerCalls = 0;
    std::raise(SIGINT);
    EXPECT_EQ(earlierHandlerCalls, 1);
}

// A Ctrl-C that the program does not answer, because it is stuck in a call
// that restarts after signals (Xlib waiting for a server that never answers),
// still ends it, with the status a Ctrl-C gives.
TEST(InterruptWatchDeathTest, AnUnansweredCtrlCEndsTheProgramWith130)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_DFL);
            platform::InterruptWatch watch(100ms);
            std::raise(SIGINT);
            for (;;)
                std::this_thread::sleep_for(1s);
        },
        ::testing::ExitedWithCode(130), "");
}

// A program started with SIGINT ignored (in the background of a shell without
// job control) keeps ignoring it: the process survives the raise.
TEST_F(InterruptWatchTest, AnIgnoredCtrlCStaysIgnored)
{
    std::signal(SIGINT, SIG_IGN);
    InterruptWatch watch;
    watch.wakeThrough(sdl_);
    std::raise(SIGINT);
    EXPECT_FALSE(watch.interrupted());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(pushed, 0);
}

}  // namespace
