#pragma once
// Ctrl-C in the terminal the window was started from, and how it reaches a
// window that sleeps in SDL_WaitEvent until something happens.

#include <csignal>
#include <thread>

#include "platform/sdl/sdl_library.h"

namespace platform {

class InterruptWatch {
public:
    // Installs the SIGINT handler, unless the program was started with SIGINT
    // ignored: then it stays ignored.
    InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    // Stops the waking thread, then puts the earlier handler back.
    ~InterruptWatch();

    // From now on a Ctrl-C also puts an event in SDL's queue, so that a
    // SDL_WaitEvent returns. Call once SDL's events are running; a Ctrl-C that
    // came before is passed on then.
    void wakeThrough(const SdlLibrary& sdl);
    // Stops the thread; call before SDL shuts down. A later Ctrl-C only sets
    // the flag.
    void stopWaking();

    // A Ctrl-C came since the handler was installed.
    bool interrupted() const;

private:
    bool installed_ = false;
    struct sigaction previous_{};
    int pipe_[2] = {-1, -1};  // the handler writes a byte for each Ctrl-C; the thread reads them
    std::thread waker_;
};

}  // namespace platform
