#pragma once
// Ctrl-C in the terminal the window was started from, and how it reaches a
// window that sleeps in SDL_WaitEvent until something happens, or a program
// stuck in a display server that never answers.

#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/sdl/sdl_library.h"

namespace platform {

class InterruptWatch {
public:
    // How long a Ctrl-C may go unanswered before the watch ends the program.
    static constexpr std::chrono::milliseconds kAnswerTime{1000};

    // Installs the SIGINT handler and starts the watch's thread, unless the
    // program was started with SIGINT ignored: then it stays ignored.
    explicit InterruptWatch(std::chrono::milliseconds answerTime = kAnswerTime);
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    // Stops the thread, then puts the earlier handler back.
    ~InterruptWatch();

    // From now on a Ctrl-C also puts an event in SDL's queue, so that a
    // SDL_WaitEvent returns. Call once SDL's events are running; a Ctrl-C that
    // came before is passed on then.
    void wakeThrough(const SdlLibrary& sdl);
    // No more events are pushed; call before SDL shuts down. A later Ctrl-C
    // sets the flag, and still ends a program that does not end by itself.
    void stopWaking();

    // A Ctrl-C came since the handler was installed. Whoever sees it must end
    // the program within the answer time: after that the watch's thread ends
    // it with status 130, wherever the program is stuck (SDL waiting on a
    // display that does not answer, a window that cannot be closed).
    bool interrupted() const;

private:
    void watch(std::chrono::milliseconds answerTime);
    void stopWatching();

    bool installed_ = false;
    struct sigaction previous_{};
    int pipe_[2] = {-1, -1};  // the handler writes a byte for each Ctrl-C; the thread reads them
    std::thread watcher_;
    std::mutex sdlLock_;               // held while pushing, so SDL is not shut down meanwhile
    const SdlLibrary* sdl_ = nullptr;  // set while events are to be pushed
};

}  // namespace platform
