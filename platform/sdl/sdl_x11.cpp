#include "platform/sdl/sdl_x11.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// The few Xlib calls made here, declared by hand so that building the window
// driver needs no X headers: Display is opaque to its users.
struct XDisplay;
using XIOErrorHandler = int (*)(XDisplay*);

// Xlib's report of a request the server refused, as Xlib lays it out.
struct XErrorReport {
    int type;
    XDisplay* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};
using XErrorHandler = int (*)(XDisplay*, XErrorReport*);

struct Xlib {
    XDisplay* (*XOpenDisplay)(const char*) = nullptr;
    int (*XCloseDisplay)(XDisplay*) = nullptr;
    XIOErrorHandler (*XSetIOErrorHandler)(XIOErrorHandler) = nullptr;
    XErrorHandler (*XSetErrorHandler)(XErrorHandler) = nullptr;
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
        x.XSetErrorHandler = reinterpret_cast<decltype(x.XSetErrorHandler)>(::dlsym(handle, "XSetErrorHandler"));
        if (x.XOpenDisplay == nullptr || x.XCloseDisplay == nullptr || x.XSetIOErrorHandler == nullptr ||
            x.XSetErrorHandler == nullptr)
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

// SDL wakes its waiting thread by sending an event to the window over a
// connection of its own; one sent just as the window is destroyed is refused
// with BadWindow, and the refusal is read only when SDL closes that connection,
// after it has put back the handler it found. Xlib's own handler would end the
// program with status 1 while it closes normally. That refusal is harmless:
// every other one goes to the handler that was there before.
constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kSendEventRequest = 25;
XErrorHandler previousErrorHandler = nullptr;

int onRefusedRequest(XDisplay* display, XErrorReport* report)
{
    if (report->errorCode == kBadWindow && report->requestCode == kSendEventRequest)
        return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, report) : 0;
}

}  // namespace

// What the probe's thread and its owner share. Whoever comes second closes
// the connection: the owner when it goes, or the thread when its owner has
// stopped waiting for it.
struct X11Probe::Attempt {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    XDisplay* display = nullptr;
    const Xlib* x = nullptr;
};

X11Probe::X11Probe(const std::string& name, std::chrono::milliseconds limit)
{
    const Xlib* x = xlib();
    if (x == nullptr)
        return;
    attempt_ = std::make_shared<Attempt>();
    attempt_->x = x;
    try {
        std::thread([attempt = attempt_, name] {
            sigset_t all;
            sigfillset(&all);
            ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
            XDisplay* display = attempt->x->XOpenDisplay(name.c_str());
            std::unique_lock<std::mutex> lock(attempt->lock);
            if (attempt->abandoned) {
                lock.unlock();
                if (display != nullptr)
                    attempt->x->XCloseDisplay(display);
                return;
            }
            attempt->display = display;
            attempt->done = true;
            attempt->finished.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        attempt_.reset();
        answer_ = X11Answer::answers;  // no thread to ask with: let SDL ask, unbounded
        return;
    }
    std::unique_lock<std::mutex> lock(attempt_->lock);
    if (!attempt_->finished.wait_for(lock, limit, [&] { return attempt_->done; })) {
        attempt_->abandoned = true;
        answer_ = X11Answer::silent;
        return;
    }
    answer_ = attempt_->display != nullptr ? X11Answer::answers : X11Answer::refused;
}

X11Probe::~X11Probe()
{
    if (attempt_ && attempt_->done && attempt_->display != nullptr)
        attempt_->x->XCloseDisplay(attempt_->display);
}

void ignoreRefusedWakeUps()
{
    if (const Xlib* x = xlib())
        if (const XErrorHandler previous = x->XSetErrorHandler(onRefusedRequest); previous != onRefusedRequest)
            previousErrorHandler = previous;
}

void endProgramOnLostX11Connection()
{
    if (const Xlib* x = xlib())
        x->XSetIOErrorHandler(onLostConnection);
}

}  // namespace platform
