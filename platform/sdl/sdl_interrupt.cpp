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

#include "platform/sdl/sdl_interrupt.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// The waking thread: one SDL event per byte, until the pipe's write end is
// closed. It takes no signals, so they interrupt the program's own thread.
void pushWakeUps(int readFd, const SdlLibrary* sdl)
{
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(readFd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        sdl->SDL_PushEvent(&event);
    }
}

}  // namespace

// Without the pipe no handler is installed: Ctrl-C then ends the program by
// its default action rather than being noticed only at the next event.
InterruptWatch::InterruptWatch()
{
    interruptSeen = false;
    if (::sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN)
        return;
    if (::pipe2(pipe_, O_CLOEXEC) != 0)
        return;
    // The handler must never block on a full pipe.
    ::fcntl(pipe_[1], F_SETFL, ::fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
    wakeWriteFd = pipe_[1];

    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = ::sigaction(SIGINT, &action, nullptr) == 0;
}

InterruptWatch::~InterruptWatch()
{
    stopWaking();
    if (installed_)
        ::sigaction(SIGINT, &previous_, nullptr);
}

void InterruptWatch::wakeThrough(const SdlLibrary& sdl)
{
    if (!installed_ || waker_.joinable())
        return;
    try {
        waker_ = std::thread(pushWakeUps, pipe_[0], &sdl);
    } catch (const std::system_error&) {
        // Nothing could wake the wait: let Ctrl-C end the program as it would
        // have without us.
        ::sigaction(SIGINT, &previous_, nullptr);
        installed_ = false;
    }
}

void InterruptWatch::stopWaking()
{
    wakeWriteFd = -1;
    if (pipe_[1] >= 0)
        ::close(pipe_[1]);  // the thread reads the end of the pipe and returns
    pipe_[1] = -1;
    if (waker_.joinable())
        waker_.join();
    if (pipe_[0] >= 0)
        ::close(pipe_[0]);
    pipe_[0] = -1;
}

bool InterruptWatch::interrupted() const
{
    return interruptSeen;
}

}  // namespace platform
