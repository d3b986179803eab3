#include "platform/sdl/sdl_x11.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// The few Xlib calls made here, declared by hand so that building the window
// driver needs no X headers: Display is opaque to its users.
struct XDisplay;
using XIOErrorHandler = int (*)(XDisplay*);

struct Xlib {
    XDisplay* (*XOpenDisplay)(const char*) = nullptr;
    int (*XCloseDisplay)(XDisplay*) = nullptr;
    XIOErrorHandler (*XSetIOErrorHandler)(XIOErrorHandler) = nullptr;
};

// Loaded by the name SDL loads it by, so both share one copy; never unloaded.
const Xlib* xlib()
{
    static const Xlib* const loaded = []() -> const Xlib* {
        void* handle = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;
        static Xlib x;
        x.XOpenDisplay = reinterpret_cast<decltype(x.XOpenDisplay)>(::dlsym(handle, "XOpenDisplay"));
        x.XCloseDisplay = reinterpret_cast<decltype(x.XCloseDisplay)>(::dlsym(handle, "XCloseDisplay"));
        x.XSetIOErrorHandler =
            reinterpret_cast<decltype(x.XSetIOErrorHandler)>(::dlsym(handle, "XSetIOErrorHandler"));
        if (x.XOpenDisplay == nullptr || x.XCloseDisplay == nullptr || x.XSetIOErrorHandler == nullptr)
            return nullptr;
        return &x;
    }();
    return loaded;
}

// Xlib calls this when a connection breaks and ends the process if it
// returns. Nothing is cleaned up: the window and SDL live on the broken
// connection, and a terminal was never touched by the window driver.
int onLostConnection(XDisplay*)
{
    static const char line[] = "vgademo: the connection to the X server was lost\n";
    const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
    ::_exit(1);
}

}  // namespace

X11Answer probeX11Display(const std::string& name, std::chrono::milliseconds limit)
{
    const Xlib* x = xlib();
    if (x == nullptr)
        return X11Answer::noLibrary;
    // The thread may outlive this call: what it needs it owns.
    auto answer = std::make_shared<std::promise<X11Answer>>();
    std::future<X11Answer> answered = answer->get_future();
    try {
        std::thread([answer, name, x] {
            sigset_t all;
            sigfillset(&all);
            ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
            XDisplay* display = x->XOpenDisplay(name.c_str());
            if (display != nullptr)
                x->XCloseDisplay(display);
            answer->set_value(display != nullptr ? X11Answer::answers : X11Answer::refused);
        }).detach();
    } catch (const std::system_error&) {
        return X11Answer::answers;  // no thread to ask with: let SDL ask, unbounded
    }
    if (answered.wait_for(limit) != std::future_status::ready)
        return X11Answer::silent;
    return answered.get();
}

void endProgramOnLostX11Connection()
{
    if (const Xlib* x = xlib())
        x->XSetIOErrorHandler(onLostConnection);
}

}  // namespace platform
