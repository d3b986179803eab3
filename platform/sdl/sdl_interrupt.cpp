// A window waits for its next event in SDL_WaitEvent, asleep until the X or
// Wayland server sends something; Ctrl-C has to wake it too. A signal handler
// may not call SDL (SDL_PushEvent is thread-safe, not async-signal-safe), so
// the handler only sets a flag and writes a byte to a pipe, both safe there;
// a thread of ours sleeps on the pipe and pushes an SDL user event for each
// byte, and SDL wakes its waiting thread for an event pushed from another.
// The flag tells readKey what the event means, also when the Ctrl-C came
// while the program was drawing.
//
// On X11, SDL's wait is one poll without a timeout, which a signal cuts short;
// that alone would miss a Ctrl-C that comes just before the wait begins, or
// that the kernel hands to another thread. The event cannot be missed.
//
// Xlib itself restarts its reads after a signal, so a program waiting for a
// server that accepted the connection and never answers would never see the
// flag. The same thread therefore gives the program a bounded time to end
// after a Ctrl-C, then ends it itself.

#include "platform/sdl/sdl_interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

namespace platform {

namespace {

// Lock-free atomics are safe to use in a signal handler, whichever thread it
// runs on.
std::atomic<bool> interruptSeen{false};
std::atomic<int> wakeWriteFd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void onInterrupt(int)
{
    const int savedErrno = errno;
    interruptSeen = true;
    if (const int fd = wakeWriteFd; fd >= 0) {
        const char byte = 1;
        const ssize_t written = ::write(fd, &byte, 1);
        (void)written;  // a full pipe already holds a wake-up
    }
    errno = savedErrno;
}

// Waits for the pipe to be readable, at most until the deadline if there is
// one; false once the deadline has passed.
bool waitForByte(int fd, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = static_cast<int>(left.count());
        }
        pollfd ready{fd, POLLIN, 0};
        const int got = ::poll(&ready, 1, timeout);
        if (got > 0)
            return true;
        if (got < 0 && errno != EINTR)
            return true;  // let the read report it
    }
}

}  // namespace

// Without the pipe or the thread no handler is installed: Ctrl-C then ends
// the program by its default action rather than being noticed only at the
// next event.
InterruptWatch::InterruptWatch(std::chrono::milliseconds answerTime)
{
    interruptSeen = false;
    if (::sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN)
        return;
    if (::pipe2(pipe_, O_CLOEXEC) != 0)
        return;
    // The handler must never block on a full pipe.
    ::fcntl(pipe_[1], F_SETFL, ::fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
    try {
        watcher_ = std::thread(&InterruptWatch::watch, this, answerTime);
    } catch (const std::system_error&) {
        stopWatching();
        return;
    }
    wakeWriteFd = pipe_[1];

    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = ::sigaction(SIGINT, &action, nullptr) == 0;
}

InterruptWatch::~InterruptWatch()
{
    if (installed_)
        ::sigaction(SIGINT, &previous_, nullptr);
    stopWaking();
    stopWatching();
}

void InterruptWatch::stopWatching()
{
    wakeWriteFd = -1;
    if (pipe_[1] >= 0)
        ::close(pipe_[1]);  // the thread reads the end of the pipe and returns
    pipe_[1] = -1;
    if (watcher_.joinable())
        watcher_.join();
    if (pipe_[0] >= 0)
        ::close(pipe_[0]);
    pipe_[0] = -1;
}

// The watch's thread: one SDL event per byte while SDL is attached, and the
// end of the program once a Ctrl-C has gone unanswered for the answer time.
// Returns when the pipe's write end is closed. It takes no signals, so they
// interrupt the program's own thread.
void InterruptWatch::watch(std::chrono::milliseconds answerTime)
{
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::optional<std::chrono::steady_clock::time_point> deadline;
    for (;;) {
        if (!waitForByte(pipe_[0], deadline))
            ::_exit(130);
        char byte = 0;
        const ssize_t got = ::read(pipe_[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        if (!deadline)
            deadline = std::chrono::steady_clock::now() + answerTime;
        const std::lock_guard<std::mutex> lock(sdlLock_);
        if (sdl_ != nullptr) {
            SDL_Event event{};
            event.type = SDL_USEREVENT;
            sdl_->SDL_PushEvent(&event);
        }
    }
}

void InterruptWatch::wakeThrough(const SdlLibrary& sdl)
{
    if (!installed_)
        return;
    const std::lock_guard<std::mutex> lock(sdlLock_);
    sdl_ = &sdl;
    if (interruptSeen) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        sdl_->SDL_PushEvent(&event);
    }
}

void InterruptWatch::stopWaking()
{
    const std::lock_guard<std::mutex> lock(sdlLock_);
    sdl_ = nullptr;
}

bool InterruptWatch::interrupted() const
{
    return interruptSeen;
}

}  // namespace platform
