// The text terminal on standard input and output: the display that draws the
// frame and waits for keys. When it opens, the terminal is probed for what it
// can do (terminal_probe.h) and the mode chosen from the answers and the
// environment (terminal_mode.h); the picture is placed by terminal_layout.h
// and drawn by the output made for that layout (terminal_output.h);
// terminal_session.h owns the terminal's settings and the signals.
//
// The frame is shown with exact pixels where the terminal speaks a graphics
// protocol (kitty, iTerm2, sixels) and its cell size in pixels is known;
// otherwise as block symbols (terminal_symbols.h). The picture is fitted again
// when the terminal is resized while a key is awaited.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/terminal/terminal_display.h"
#include "platform/error_codes.h"
#include "platform/terminal/chafa_library.h"
#include "platform/terminal/terminal_environment.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_layout.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_plan.h"
#include "platform/terminal/terminal_probe.h"
#include "platform/terminal/terminal_session.h"

extern "C" char** environ;

namespace platform {

namespace {

class TerminalDisplay final : public Display {
public:
    TerminalDisplay() = default;

    ~TerminalDisplay() override
    {
        if (interrupted_ && session_)
            session_->dropOutput();  // the rest of the picture is not waited for
        else
            swallowLateAnswers();
        session_.reset();  // the terminal back first, then why it failed
        if (outOfMemory_)
            std::fputs("vgademo: not enough memory to draw in the terminal\n", stderr);
    }

    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    bool enter() { return session_.emplace().enter(); }

    // Probes the terminal and chooses the mode from what it answers within a
    // short wait and from the environment. Answers that come later are read
    // while a key is awaited, and the mode chosen again.
    void start(const ModeRequest& request, const TerminalEnvironment& environment)
    {
        request_ = request;
        environment_ = environment;
        probe_.ask(environment);
        probe_.wait([this] { return readInput(); });
        choose();
    }

    // Running out of memory while drawing ends the run with status 1, and the
    // reason is told once the terminal is back: on the alternate screen it
    // would be wiped.
    void show(const Frame& frame) override
    try {
        if (outOfMemory_)
            return;
        const bool same = frame.width == last_.width && frame.height == last_.height &&
                          frame.pixels == last_.pixels && frame.texts == last_.texts;
        if (same && drawn_)
            return;
        // Kept for drawing again (a resize, late answers), but only once the
        // picture is on its way: the copy is the frame's size again.
        draw(currentSize(), frame);
        last_ = frame;
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
    }

    Key readKey() override
    try {
        for (;;) {
            if (outOfMemory_)
                return Key::quit(1);
            if (interrupted_)
                return Key::quit(130);  // Ctrl-C while the terminal took no output
            if (!keys_.empty()) {
                const Key key = keys_.front();
                keys_.pop_front();
                if (key.kind == Key::Kind::character && key.code == 3)
                    return Key::quit(130);  // Ctrl-C
                if (key.kind == Key::Kind::character && key.code == 26) {
                    ::kill(0, SIGTSTP);  // Ctrl-Z: stop, as the terminal would
                    continue;
                }
                return key;
            }
            if (!waitForInput())
                return Key::quit(128 + SIGHUP);  // the terminal is gone
        }
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return Key::quit(1);
    }

private:
    // Answers still on their way when the program ends would reach the shell
    // once the terminal is back, and show on its command line: they are
    // waited for and read here, a byte at a time, so that keys typed after
    // them are left for the shell. Ctrl-C ends the wait.
    void swallowLateAnswers()
    {
        if (!session_)
            return;
        keys_.clear();
        probe_.finish([this] {
            if (!readInput(nullptr, 1))
                return false;
            for (const Key& key : keys_)
                if (key.kind == Key::Kind::character && key.code == 3)
                    return false;
            keys_.clear();
            return true;
        });
    }

    // Reads what the terminal sent, at most `most` bytes: keys into keys_, and
    // while answers are expected, the replies to the probe. False once the
    // terminal can no longer be read; replied says whether any answer came.
    bool readInput(bool* replied = nullptr, std::size_t most = 256)
    {
        unsigned char bytes[256];
        const ssize_t n = ::read(STDIN_FILENO, bytes, std::min(most, sizeof bytes));
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (n < 0)
            return true;
        std::vector<Key> keys;
        const std::span input(bytes, static_cast<std::size_t>(n));
        if (probe_.expecting()) {
            std::vector<std::string> replies;
            decoder_.feed(input, keys, replies);
            const bool any = probe_.take(replies);
            if (replied != nullptr)
                *replied = any;
        } else {
            decoder_.feed(input, keys);
        }
        keys_.insert(keys_.end(), keys.begin(), keys.end());
        return true;
    }

    // The mode from the request, the environment and the answers so far; the
    // cell size and image limit from the answers (0 where none came).
    void choose()
    {
        if (!databaseAdded_ && needsDatabase(request_, environment_, probe_.answers())) {
            // Loaded only now: libchafa, GLib and PCRE2 take longer to load
            // than the first picture takes to draw.
            databaseAdded_ = true;
            if (const ChafaLibrary* chafa = chafaLibrary())
                addDatabase(*chafa, environ, environment_);
        }
        const TerminalPlan plan =
            planTerminal(request_, environment_, probe_.answers(), kernelTerminalSize());
        session_->setNote(plan.mode.note);
        pixels_ = plan.mode.pixels;
        colours_ = plan.mode.colours;
        cellWidth_ = plan.cellWidth;
        cellHeight_ = plan.cellHeight;
        limit_ = plan.limit;
    }

    // Answers that came after the first picture: the mode chosen again, and
    // the picture drawn anew, all of it, where that changes how it is shown.
    void chooseAgain()
    {
        const PixelMode pixels = pixels_;
        const ColourMode colours = colours_;
        const int cellWidth = cellWidth_, cellHeight = cellHeight_;
        const ImageLimit limit = limit_;
        choose();
        const bool changed = pixels != pixels_ || colours != colours_ || cellWidth != cellWidth_ ||
                             cellHeight != cellHeight_ || !(limit == limit_);
        if (changed && last_.width > 0) {
            drawn_ = false;
            draw(currentSize());
        }
    }

    // Waits for bytes, a resize or the end of the Esc wait; false once the
    // terminal can no longer be read. While answers are due, a sequence that
    // has begun is waited for as long as they are: an answer that comes in
    // pieces is no keys.
    bool waitForInput()
    {
        if (std::exchange(answeredWhileWriting_, false))
            chooseAgain();  // answers that came while a picture was written
        constexpr int kEscWaitMs = 50;
        int wait = -1;
        if (decoder_.pending())
            wait = probe_.answersDue() ? static_cast<int>(probe_.timeLeft().count()) : kEscWaitMs;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {session_->wakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0)
            return errno == EINTR;
        std::vector<Key> keys;
        if (ready == 0)
            decoder_.timeout(keys);
        if (fds[1].revents & POLLIN)
            onWake();
        keys_.insert(keys_.end(), keys.begin(), keys.end());
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            bool replied = false;
            if (!readInput(&replied))
                return false;
            if (replied)
                chooseAgain();
        }
        return true;
    }

    void onWake()
    {
        if (session_->takeWakeUps())
            drawn_ = false;  // the screen was cleared: all of it
        const TerminalSize size = currentSize();
        if (!drawn_ || !(size == size_)) {
            // A sixel limit the terminal stated may have been its window's
            // size: asked again, the picture is drawn anew where it changed.
            if (pixels_ == PixelMode::sixel && probe_.answers().sixelMaxWidth > 0 && !(size == size_))
                probe_.askSixelLimitAgain();
            draw(size);
        }
    }

    TerminalSize currentSize() const
    {
        return withCellSize(kernelTerminalSize(), cellWidth_, cellHeight_);
    }

    // Draws frame (the last one shown, unless show has a new one): wholly, by
    // a new output, if the layout or the colours changed; otherwise what the
    // output finds changed.
    void draw(const TerminalSize& size) { draw(size, last_); }

    void draw(const TerminalSize& size, const Frame& frame)
    {
        if (frame.width <= 0 || frame.height <= 0 || interrupted_)
            return;  // nothing shown yet, or the run ends
        const StopsHeld held;
        const Layout layout = layoutFor(pixels_, size, limit_, frame.width, frame.height);
        const bool whole = !drawn_ || !(layout == layout_) || colours_ != outputColours_;
        size_ = size;
        drawn_ = true;
        if (whole) {
            layout_ = layout;
            outputColours_ = colours_;
            output_ = makeTerminalOutput(layout_, colours_, environment_.symbols);
        }
        std::string out = whole ? "\033[0m\033[2J" : "";
        out += output_->draw(frame);
        writeOutput(out);
    }

    // Writes out to the terminal. While the terminal takes no more, what it
    // sends is read, so that a Ctrl-C is heard even when it never reads
    // again: the rest is then dropped and the run ends.
    void writeOutput(std::string_view out)
    {
        const int fd = session_->outputFd();
        bool keysReadable = true;  // until the keyboard's end is read
        while (!out.empty() && !interrupted_) {
            const ssize_t n = ::write(fd, out.data(), out.size());
            if (n > 0) {
                out.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return;  // the terminal is gone: reading keys finds that out
            if (n < 0 && errno == EINTR)
                continue;
            pollfd fds[2] = {{fd, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}};
            if (::poll(fds, keysReadable ? 2 : 1, -1) < 0 && errno != EINTR)
                return;
            if (keysReadable && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
                keysReadable = readWhileWriting();
        }
    }

    // False once the keyboard can no longer be read.
    bool readWhileWriting()
    {
        bool replied = false;
        if (!readInput(&replied))
            return false;
        answeredWhileWriting_ = answeredWhileWriting_ || replied;  // the mode is chosen again after
        for (const Key& key : keys_)
            if (key.kind == Key::Kind::character && key.code == 3)
                interrupted_ = true;
        return true;
    }

    std::optional<TerminalSession> session_;
    ModeRequest request_;
    TerminalEnvironment environment_;
    bool databaseAdded_ = false;
    TerminalProbe probe_;
    PixelMode pixels_ = PixelMode::symbols;
    ColourMode colours_ = ColourMode::truecolor;
    int cellWidth_ = 0, cellHeight_ = 0;  // what the terminal told, where the kernel has no pixels
    ImageLimit limit_;
    bool drawn_ = false;
    bool outOfMemory_ = false;
    bool interrupted_ = false;          // Ctrl-C read while output waited
    bool answeredWhileWriting_ = false;
    Layout layout_;
    ColourMode outputColours_ = ColourMode::truecolor;
    std::unique_ptr<TerminalOutput> output_;  // draws layout_ in outputColours_
    TerminalSize size_;
    Frame last_;
    TerminalKeyDecoder decoder_;
    std::deque<Key> keys_;
};

}  // namespace

std::unique_ptr<Display> openTerminalDisplay(const std::string& arg, const Frame& /*frame*/,
                                             std::int16_t& error)
try {
    error = kGraphNotDetected;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        return nullptr;
    const std::optional<ModeRequest> request = parseModeRequest(arg);
    if (!request) {
        error = kGraphInvalidMode;
        return nullptr;
    }
    // A terminal that says it is dumb has no cursor movement, no colours and
    // no alternate screen: no graphics there, and nothing sent to it.
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::string_view(term) == "dumb")
        return nullptr;

    const TerminalEnvironment environment = describeEnvironment();

    auto display = std::make_unique<TerminalDisplay>();
    if (!display->enter())
        return nullptr;
    display->start(*request, environment);
    error = kGraphOk;
    return display;
} catch (const std::bad_alloc&) {
    error = kGraphNoMemoryForDriver;  // the terminal is back by now
    return nullptr;
}

}  // namespace platform
