// The console's graphics: one card's screen in a mode for the frame (its own
// size where the screen offers it), one dumb buffer that the screen shows and
// each show paints, keys from standard input through the terminal driver's
// session and key decoder. drm_console.h hands the screen between the console
// and the driver, at the end, on a signal, and when the person switches to
// another virtual console.

#include "platform/drm/drm_display.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <deque>
#include <optional>
#include <vector>

#include "platform/drm/drm_card.h"
#include "platform/drm/drm_console.h"
#include "platform/drm/drm_library.h"
#include "platform/drm/drm_screen.h"
#include "platform/error_codes.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_session.h"

namespace platform {

namespace {

class DrmDisplay final : public Display {
public:
    explicit DrmDisplay(const DrmLibrary& drm)
        : drm_(drm), card_(drm), session_(TerminalScreen::untouched, &ConsoleScreen::giveBack)
    {
    }

    // Changes nothing unless the card can be driven and the keyboard read.
    bool open(const std::string& path, const Frame& frame)
    {
        if (!card_.open(path, frame.width, frame.height) || !session_.enter())
            return false;
        screen_.emplace(drm_, card_, isVirtualConsole(STDIN_FILENO) ? STDIN_FILENO : -1);
        return screen_->askBeforeSwitching() && screen_->take();
    }

    void show(const Frame& frame) override
    {
        last_ = frame;
        paint();
    }

    Key readKey() override
    {
        for (;;) {
            if (!keys_.empty()) {
                const Key key = keys_.front();
                keys_.pop_front();
                if (key.kind == Key::Kind::character && key.code == 3)
                    return Key::quit(130);  // Ctrl-C
                return key;
            }
            if (!waitForInput())
                return Key::quit(128 + SIGHUP);  // the console is gone
        }
    }

private:
    void paint()
    {
        if (last_.width <= 0 || last_.height <= 0)
            return;
        paintScreen(last_, card_.pixels(), card_.width(), card_.height(), card_.pitch());
        card_.flush();
    }

    void takeAgain()
    {
        if (screen_->take())
            paint();
    }

    // Waits for bytes, a switch of consoles, the end of a stop or of the Esc
    // wait; false once standard input can no longer be read.
    bool waitForInput()
    {
        constexpr int kEscWaitMs = 50;
        pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {session_.wakeFd(), POLLIN, 0},
                         {screen_->switchFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 3, decoder_.pending() ? kEscWaitMs : -1);
        if (ready < 0)
            return errno == EINTR;
        std::vector<Key> keys;
        if (ready == 0)
            decoder_.timeout(keys);
        if ((fds[2].revents & POLLIN) && screen_->takeSwitch())
            takeAgain();
        if ((fds[1].revents & POLLIN) && session_.takeWakeUps())
            takeAgain();  // continued after a stop
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            unsigned char bytes[256];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return false;
            if (n > 0)
                decoder_.feed(std::span(bytes, static_cast<std::size_t>(n)), keys);
        }
        keys_.insert(keys_.end(), keys.begin(), keys.end());
        return true;
    }

    const DrmLibrary& drm_;
    DrmCard card_;                        // destroyed last: the screen is given back by then
    TerminalSession session_;             // the keyboard
    std::optional<ConsoleScreen> screen_;  // destroyed first: the console back
    Frame last_;
    TerminalKeyDecoder decoder_;
    std::deque<Key> keys_;
};

// The devices to try, in the kernel's order.
std::vector<std::string> cardPaths(const std::string& arg)
{
    if (!arg.empty())
        return {arg};
    constexpr int kCards = 16;
    std::vector<std::string> paths;
    for (int n = 0; n < kCards; ++n)
        paths.push_back("/dev/dri/card" + std::to_string(n));
    return paths;
}

std::unique_ptr<Display> openDrm(const std::string& arg, const Frame& frame, std::int16_t& error)
{
    error = kGraphNotDetected;
    const DrmLibrary* drm = drmLibrary();
    if (drm == nullptr) {
        error = kGraphFileNotFound;  // named by the driver table
        return nullptr;
    }
    for (const std::string& path : cardPaths(arg)) {
        auto display = std::make_unique<DrmDisplay>(*drm);
        if (display->open(path, frame)) {
            error = kGraphOk;
            return display;
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Display> openDrmDisplay(const std::string& arg, const Frame& frame, std::int16_t& error)
{
    return openDrm(arg, frame, error);
}

std::unique_ptr<Display> openDrmDisplayAutomatically(const std::string& arg, const Frame& frame,
                                                     std::int16_t& error)
{
    error = kGraphNotDetected;
    if (!isVirtualConsole(STDIN_FILENO))
        return nullptr;
    return openDrm(arg, frame, error);
}

}  // namespace platform
