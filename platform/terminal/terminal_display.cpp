// The text terminal on standard input and output. When the display opens the
// terminal is asked what it can do (terminal_query.h); where it answers
// nothing, libchafa's knowledge of TERM and the environment stands in.
// libchafa draws the block symbols.
//
// The frame is shown with exact pixels where the terminal speaks a graphics
// protocol (kitty, iTerm2, sixels) and its cell size in pixels is known (those
// images are made here, see terminal_sixel.h and terminal_image.h), as large
// as whole pixels fit the terminal and its image limit; otherwise as block
// symbols in true colour, or in 256 colours where that is all the terminal
// has, keeping the frame's 4 : 3 shape, with the frame's texts written as
// characters over them where the cells are too coarse for the font.
//
// VGADEMO_DRIVER=terminal:MODE chooses instead: symbols, truecolor, 256 or 16
// (block symbols), kitty, iterm2 or sixel (those need the cell size). A
// graphics mode the terminal says it lacks gives way to the mode its answers
// choose, with a note on standard error once the terminal is back. The picture
// is fitted again when the terminal is resized while a key is awaited.
//
// Job control: SIGTSTP puts the terminal back before the process stops (as
// Ctrl-Z does, which arrives as a byte in raw mode); SIGCONT takes it over
// again and the picture is drawn anew.
//
// While the display is open the terminal is on its alternate screen, with the
// cursor hidden and the keyboard raw (no echo, no signals from keys: Ctrl-C
// arrives as a byte and ends the program with status 130). Every way out puts
// it back: the destructor, and for signals that end the process a handler that
// restores with async-signal-safe calls only and then dies of the signal.

#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_display.h"
#include "platform/graphics.h"
#include "platform/terminal/terminal_canvas.h"
#include "platform/terminal/terminal_image.h"
#include "platform/palette.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_query.h"
#include "platform/terminal/terminal_sixel.h"

extern "C" char** environ;

namespace platform {

namespace {

// ---- Putting the terminal back, from anywhere -------------------------------

// Leaves the alternate screen and shows the cursor, with colours reset.
constexpr char kRestoreScreen[] = "\033[0m\033[?25h\033[?1049l";
constexpr char kEnterScreen[] = "\033[?1049h\033[?25l\033[0m\033[2J";

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);

// What a signal handler needs; set before the terminal is changed.
struct SavedTerminal {
    termios modes{};
    termios raw{};  // the display's settings, taken again after a stop
    volatile std::sig_atomic_t changed = 0;
    volatile std::sig_atomic_t stopped = 0;  // put back for a stop, to be taken again
    volatile std::sig_atomic_t redraw = 0;   // the screen was left: draw it anew
    int wakeWrite = -1;  // the pipe that wakes readKey on SIGWINCH and SIGCONT
    char note[256] = {};  // written to standard error once the terminal is back
    volatile std::sig_atomic_t noteLength = 0;
};
SavedTerminal saved;

// Async-signal-safe.
void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: tcsetattr and write only.
void leaveScreen()
{
    if (!saved.changed)
        return;
    saved.changed = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved.modes);
    writeAll(STDOUT_FILENO, kRestoreScreen, sizeof kRestoreScreen - 1);
}

void enterScreen()
{
    saved.changed = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved.raw);
    writeAll(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
}

// The terminal as it was, then the note, if any. Async-signal-safe.
void restoreTerminal()
{
    leaveScreen();
    saved.stopped = 0;
    const std::size_t length = static_cast<std::size_t>(saved.noteLength);
    saved.noteLength = 0;
    writeAll(STDERR_FILENO, saved.note, length);
}

void setNote(const std::string& text)
{
    const std::size_t length = std::min(text.size(), sizeof saved.note);
    std::memcpy(saved.note, text.data(), length);
    saved.noteLength = static_cast<std::sig_atomic_t>(length);
}

// Installed with SA_RESETHAND and SA_NODEFER: raising the signal again ends
// the process by its default action, with the usual status.
void onEndingSignal(int sig)
{
    restoreTerminal();
    ::raise(sig);
    ::_exit(128 + sig);
}

void wake()
{
    const char byte = 1;
    if (saved.wakeWrite >= 0) {
        const ssize_t written = ::write(saved.wakeWrite, &byte, 1);
        (void)written;  // a full pipe already holds a wake-up
    }
}

void onResize(int)
{
    const int savedErrno = errno;
    wake();
    errno = savedErrno;
}

void installStopHandler();

// Takes the terminal again after a stop, and has readKey draw the picture.
void takeTerminalBack()
{
    if (saved.stopped) {
        saved.stopped = 0;
        enterScreen();
    }
    saved.redraw = 1;
    wake();
}

// Puts the terminal back, then stops by the default action; on SIGCONT the
// process goes on here. Where the stop is discarded (no shell waits to
// continue the process: its process group is orphaned), the terminal is
// taken again at once.
void onStop(int)
{
    const int savedErrno = errno;
    if (saved.changed) {
        leaveScreen();
        saved.stopped = 1;
    }
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);
    installStopHandler();
    if (saved.stopped)
        takeTerminalBack();
    errno = savedErrno;
}

void onContinue(int)
{
    const int savedErrno = errno;
    takeTerminalBack();
    errno = savedErrno;
}

void installStopHandler()
{
    struct sigaction stop {};
    stop.sa_handler = onStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
}

// Holds back a stop while the screen is made and written, so the terminal is
// never put back in the middle of an escape sequence. libchafa's worker
// threads start within, so they keep stops held for good and a stop is
// always taken by the thread that writes.
class StopsHeld {
public:
    StopsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~StopsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    sigset_t previous_{};
};

// The handlers, and the ones they replaced, put back on destruction.
class SignalHandlers {
public:
    SignalHandlers()
    {
        struct sigaction ending {};
        ending.sa_handler = onEndingSignal;
        ending.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&ending.sa_mask);
        for (std::size_t i = 0; i < kSignalCount; ++i)
            ::sigaction(kEndingSignals[i], &ending, &previous_[i]);

        struct sigaction resize {};
        resize.sa_handler = onResize;
        resize.sa_flags = SA_RESTART;
        sigemptyset(&resize.sa_mask);
        ::sigaction(SIGWINCH, &resize, &previousResize_);

        struct sigaction resume {};
        resume.sa_handler = onContinue;
        resume.sa_flags = SA_RESTART;
        sigemptyset(&resume.sa_mask);
        ::sigaction(SIGCONT, &resume, &previousContinue_);
        ::sigaction(SIGTSTP, nullptr, &previousStop_);
        installStopHandler();
    }
    ~SignalHandlers()
    {
        ::sigaction(SIGTSTP, &previousStop_, nullptr);
        ::sigaction(SIGCONT, &previousContinue_, nullptr);
        ::sigaction(SIGWINCH, &previousResize_, nullptr);
        for (std::size_t i = 0; i < kSignalCount; ++i)
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

private:
    struct sigaction previous_[kSignalCount] {};
    struct sigaction previousResize_ {};
    struct sigaction previousContinue_ {};
    struct sigaction previousStop_ {};
};

// ---- What the terminal can do -----------------------------------------------

struct Modes {
    std::optional<ChafaPixelMode> pixels;   // nullopt: the best the terminal has
    std::optional<ChafaCanvasMode> colours;  // nullopt: the best the terminal has
};

// VGADEMO_DRIVER=terminal:ARG. Empty: everything detected.
std::optional<Modes> parseModes(std::string_view arg)
{
    if (arg.empty())
        return Modes{};
    if (arg == "symbols")
        return Modes{CHAFA_PIXEL_MODE_SYMBOLS, std::nullopt};
    if (arg == "truecolor")
        return Modes{CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_TRUECOLOR};
    if (arg == "256")
        return Modes{CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_INDEXED_240};
    if (arg == "16")
        return Modes{CHAFA_PIXEL_MODE_SYMBOLS, CHAFA_CANVAS_MODE_INDEXED_16};
    if (arg == "kitty")
        return Modes{CHAFA_PIXEL_MODE_KITTY, std::nullopt};
    if (arg == "iterm2")
        return Modes{CHAFA_PIXEL_MODE_ITERM2, std::nullopt};
    if (arg == "sixel")
        return Modes{CHAFA_PIXEL_MODE_SIXELS, std::nullopt};
    return std::nullopt;
}

bool environmentIs(const char* name, std::initializer_list<std::string_view> values)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return false;
    for (const std::string_view v : values)
        if (v == value)
            return true;
    return false;
}

// True colour where COLORTERM says so; 256 colours where TERM says that is
// all; otherwise what libchafa knows of the terminal. Inside GNU screen (which
// sets STY), only what its TERM names gets through, whatever the terminal
// outside has: 256 colours for screen-256color, else 16.
ChafaCanvasMode detectColours(const ChafaTermInfo* info)
{
    const char* term = std::getenv("TERM");
    const bool term256 = term != nullptr && std::strstr(term, "256color") != nullptr;
    if (std::getenv("STY") != nullptr)
        return term256 ? CHAFA_CANVAS_MODE_INDEXED_240 : CHAFA_CANVAS_MODE_INDEXED_16;
    if (environmentIs("COLORTERM", {"truecolor", "24bit"}))
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (term256)
        return CHAFA_CANVAS_MODE_INDEXED_240;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        return CHAFA_CANVAS_MODE_INDEXED_240;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        return CHAFA_CANVAS_MODE_INDEXED_16;
    return CHAFA_CANVAS_MODE_FGBG;
}

// What libchafa knows of the terminal from TERM and the environment: the
// choice where the terminal answered nothing.
ChafaPixelMode detectPixels(const ChafaTermInfo* info)
{
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        return CHAFA_PIXEL_MODE_KITTY;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
        return CHAFA_PIXEL_MODE_ITERM2;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        return CHAFA_PIXEL_MODE_SIXELS;
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaPixelMode chafaMode(PixelMode mode)
{
    switch (mode) {
    case PixelMode::sixel: return CHAFA_PIXEL_MODE_SIXELS;
    case PixelMode::kitty: return CHAFA_PIXEL_MODE_KITTY;
    case PixelMode::iterm2: return CHAFA_PIXEL_MODE_ITERM2;
    case PixelMode::symbols: break;
    }
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

PixelMode pixelMode(ChafaPixelMode mode)
{
    switch (mode) {
    case CHAFA_PIXEL_MODE_SIXELS: return PixelMode::sixel;
    case CHAFA_PIXEL_MODE_KITTY: return PixelMode::kitty;
    case CHAFA_PIXEL_MODE_ITERM2: return PixelMode::iterm2;
    default: return PixelMode::symbols;
    }
}

const char* modeName(PixelMode mode)
{
    switch (mode) {
    case PixelMode::sixel: return "sixel images";
    case PixelMode::kitty: return "kitty images";
    case PixelMode::iterm2: return "iTerm2 images";
    case PixelMode::symbols: break;
    }
    return "block symbols";
}

// The mode asked for, or what the answers (or else libchafa) choose; a mode
// the answers rule out gives way to their choice, with the note why.
PixelMode choosePixels(std::optional<ChafaPixelMode> asked, const TerminalAnswers& answers,
                       ChafaPixelMode detected, std::string& note)
{
    const char* program = std::getenv("TERM_PROGRAM");
    const char* term = std::getenv("TERM");
    const std::optional<PixelMode> offered =
        chooseMode(answers, program ? program : "", term ? term : "");
    const PixelMode best = offered.value_or(pixelMode(detected));
    if (!asked)
        return best;
    const std::string why = denial(pixelMode(*asked), answers);
    if (why.empty())
        return pixelMode(*asked);
    note = "Note: " + why + "; the demo was shown in " + modeName(best) +
           " instead of the " + modeName(pixelMode(*asked)) + " that VGADEMO_DRIVER asked for.\n";
    return best;
}

// ---- Where the picture goes -------------------------------------------------

struct TerminalSize {
    int columns = 80, rows = 24;
    int pixelWidth = 0, pixelHeight = 0;  // 0: the terminal does not tell
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The size the kernel has; where it has no pixels, the cell size the terminal
// told (0 × 0 when it did not) for every cell.
TerminalSize terminalSize(int cellWidth, int cellHeight)
{
    TerminalSize size;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
        size.pixelWidth = ws.ws_xpixel;
        size.pixelHeight = ws.ws_ypixel;
    }
    if (size.pixelWidth == 0 || size.pixelHeight == 0) {
        size.pixelWidth = size.columns * cellWidth;
        size.pixelHeight = size.rows * cellHeight;
    }
    return size;
}

bool pixelSizeKnown()
{
    winsize ws{};
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0;
}

// The largest image the terminal takes, 0 × 0 for no limit.
struct ImageLimit {
    int width = 0, height = 0;
};

// Block symbols split a cell in 2 × 2; libchafa sees each cell as 8 × 8.
constexpr int kSubCells = 2;
constexpr int kChafaCell = 8;

struct Layout {
    ChafaPixelMode pixels = CHAFA_PIXEL_MODE_SYMBOLS;
    CellBox box;           // the picture, in cells
    int left = 0, top = 0;  // its top-left cell, from 0
    int reducedWidth = 0, reducedHeight = 0;  // the frame brought to this size,
    int scale = 1;                            // then each pixel repeated this often
    friend bool operator==(const Layout&, const Layout&) = default;
};

Layout symbolLayout(const TerminalSize& size, int frameWidth, int frameHeight)
{
    const bool known = size.pixelWidth > 0 && size.pixelHeight > 0;
    const int cellWidth = known ? size.pixelWidth / size.columns : 1;
    const int cellHeight = known ? size.pixelHeight / size.rows : 2;
    Layout l;
    l.box = fitCells(size.columns, size.rows, std::max(cellWidth, 1), std::max(cellHeight, 1),
                     frameWidth, frameHeight);
    l.reducedWidth = l.box.columns * kSubCells;
    l.reducedHeight = l.box.rows * kSubCells;
    l.scale = kChafaCell / kSubCells;
    return l;
}

// Whole pixels, as large as fits a whole number of times in the terminal and
// the image limit; reduced only where those are smaller than the frame. The
// last row stays free so that the picture never scrolls the screen.
Layout pixelLayout(ChafaPixelMode pixels, const TerminalSize& size, ImageLimit limit,
                   int frameWidth, int frameHeight)
{
    Layout l;
    l.pixels = pixels;
    const int cellWidth = std::max(size.pixelWidth / size.columns, 1);
    const int cellHeight = std::max(size.pixelHeight / size.rows, 1);
    int width = size.columns * cellWidth;
    int height = std::max(size.rows - 1, 1) * cellHeight;
    if (limit.width > 0 && limit.height > 0) {
        width = std::min(width, limit.width);
        height = std::min(height, limit.height);
    }
    l.scale = std::max(std::min(width / frameWidth, height / frameHeight), 1);
    l.reducedWidth = frameWidth;
    l.reducedHeight = frameHeight;
    if (width < frameWidth || height < frameHeight) {
        l.reducedWidth = std::min(width, height * frameWidth / frameHeight);
        l.reducedHeight = l.reducedWidth * frameHeight / frameWidth;
    }
    const auto cells = [](int pixels, int cell) { return (pixels + cell - 1) / cell; };
    l.box = {cells(l.reducedWidth * l.scale, cellWidth),
             cells(l.reducedHeight * l.scale, cellHeight)};
    return l;
}

Layout layoutFor(ChafaPixelMode pixels, const TerminalSize& size, ImageLimit limit,
                 int frameWidth, int frameHeight)
{
    const bool cellSizeKnown = size.pixelWidth >= size.columns && size.pixelHeight >= size.rows;
    Layout l = pixels != CHAFA_PIXEL_MODE_SYMBOLS && cellSizeKnown
                   ? pixelLayout(pixels, size, limit, frameWidth, frameHeight)
                   : symbolLayout(size, frameWidth, frameHeight);
    l.left = std::max((size.columns - l.box.columns) / 2, 0);
    l.top = std::max((size.rows - l.box.rows) / 2, 0);
    return l;
}

std::string cursorTo(int column, int row)
{
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// ---- The display ------------------------------------------------------------

class TerminalDisplay final : public Display {
public:
    TerminalDisplay(ChafaTermInfo* info, int wakeRead, int wakeWrite)
        : info_(info), wakeRead_(wakeRead), wakeWrite_(wakeWrite)
    {
        symbols_ = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(
            symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                   CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD));
    }

    ~TerminalDisplay() override
    {
        restoreTerminal();
        handlers_.reset();
        saved.wakeWrite = -1;
        ::close(wakeRead_);
        ::close(wakeWrite_);
        saved.noteLength = 0;
        if (canvas_ != nullptr)
            chafa_canvas_unref(canvas_);
        chafa_symbol_map_unref(symbols_);
        chafa_term_info_unref(info_);
    }

    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    // Takes the terminal over: handlers first, so a signal at any later point
    // finds what to restore.
    bool enter()
    {
        if (::tcgetattr(STDIN_FILENO, &saved.modes) != 0)
            return false;
        saved.wakeWrite = wakeWrite_;
        handlers_.emplace();
        termios raw = saved.modes;
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        saved.raw = raw;
        saved.changed = 1;
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
            return false;  // the destructor puts back what was changed
        writeAll(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
        return true;
    }

    // Sends the queries and reads the answers until the device attributes
    // come or the wait runs out. Keys typed meanwhile are kept for readKey.
    TerminalAnswers ask()
    {
        constexpr auto kLongestWait = std::chrono::milliseconds(200);
        TerminalAnswers answers;
        const std::string query = capabilityQuery(!pixelSizeKnown());
        {
            const StopsHeld held;
            writeAll(STDOUT_FILENO, query.data(), query.size());
        }
        const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
        while (!answers.attributes) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd input{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&input, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            unsigned char bytes[256];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            std::vector<Key> keys;
            std::vector<std::string> replies;
            decoder_.feed(std::span(bytes, static_cast<std::size_t>(n)), keys, replies);
            keys_.insert(keys_.end(), keys.begin(), keys.end());
            for (const std::string& reply : replies)
                answers.add(reply);
        }
        return answers;
    }

    // How the frame is shown from now on; the cell size and image limit are
    // the terminal's answers (0 where it gave none).
    void use(ChafaPixelMode pixels, ChafaCanvasMode colours, const TerminalAnswers& answers)
    {
        pixels_ = pixels;
        colours_ = colours;
        cellWidth_ = answers.cellWidth;
        cellHeight_ = answers.cellHeight;
        if (cellWidth_ == 0 && answers.textWidth > 0) {
            const TerminalSize size = terminalSize(0, 0);
            cellWidth_ = answers.textWidth / size.columns;
            cellHeight_ = answers.textHeight / size.rows;
        }
        if (pixels == CHAFA_PIXEL_MODE_SIXELS)
            limit_ = {answers.sixelLimit().first, answers.sixelLimit().second};
    }

    void show(const Frame& frame) override
    {
        const bool same = frame.width == last_.width && frame.height == last_.height &&
                          frame.pixels == last_.pixels && frame.texts == last_.texts;
        if (same && drawn_)
            return;
        last_ = frame;
        draw(currentSize());
    }

    Key readKey() override
    {
        for (;;) {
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
    }

private:
    // Waits for bytes, a resize or the end of the Esc wait; false once the
    // terminal can no longer be read.
    bool waitForInput()
    {
        constexpr int kEscWaitMs = 50;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, decoder_.pending() ? kEscWaitMs : -1);
        if (ready < 0)
            return errno == EINTR;
        std::vector<Key> keys;
        if (ready == 0)
            decoder_.timeout(keys);
        if (fds[1].revents & POLLIN)
            onWake();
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

    void onWake()
    {
        char drain[64];
        while (::read(wakeRead_, drain, sizeof drain) > 0) {
        }
        if (saved.redraw) {
            saved.redraw = 0;
            drawn_ = false;  // the screen was cleared: all of it
        }
        const TerminalSize size = currentSize();
        if (!drawn_ || !(size == size_))
            draw(size);
    }

    TerminalSize currentSize() const { return terminalSize(cellWidth_, cellHeight_); }

    // Draws the last frame shown, wholly if the layout changed, otherwise the
    // rows of cells that differ.
    void draw(const TerminalSize& size)
    {
        const StopsHeld held;
        const Layout layout = layoutFor(pixels_, size, limit_, last_.width, last_.height);
        const bool whole = !drawn_ || !(layout == layout_);
        size_ = size;
        drawn_ = true;
        if (whole) {
            layout_ = layout;
            if (layout_.pixels == CHAFA_PIXEL_MODE_SYMBOLS)
                makeCanvas();
            rows_.clear();
        }
        const std::string picture = render();
        std::string out = whole ? "\033[0m\033[2J" : "";
        if (layout_.pixels == CHAFA_PIXEL_MODE_SYMBOLS)
            appendChangedRows(picture, out);
        else
            appendImage(picture, out);
        writeAll(STDOUT_FILENO, out.data(), out.size());
    }

    // libchafa draws the block symbols; images are made without it.
    void makeCanvas()
    {
        if (canvas_ != nullptr)
            chafa_canvas_unref(canvas_);
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, layout_.box.columns, layout_.box.rows);
        chafa_canvas_config_set_canvas_mode(config, colours_);
        chafa_canvas_config_set_symbol_map(config, symbols_);
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
        chafa_canvas_config_set_work_factor(config, 1.0f);
        canvas_ = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
    }

    std::string render()
    {
        const bool symbols = layout_.pixels == CHAFA_PIXEL_MODE_SYMBOLS;
        const bool reduce = symbols || layout_.reducedWidth != last_.width ||
                            layout_.reducedHeight != last_.height;
        Frame picture = reduce ? reduceFrame(last_, layout_.reducedWidth, layout_.reducedHeight)
                               : last_;
        if (symbols)
            keepTwoColoursPerCell(picture, kSubCells, kSubCells);
        switch (layout_.pixels) {
        case CHAFA_PIXEL_MODE_SIXELS:
            return encodeSixel(layout_.scale == 1
                                   ? picture
                                   : reduceFrame(picture, picture.width * layout_.scale,
                                                 picture.height * layout_.scale));
        case CHAFA_PIXEL_MODE_KITTY:
            return kittyImage(encodeFramePng(picture, layout_.scale));
        case CHAFA_PIXEL_MODE_ITERM2:
            return iterm2Image(encodeFramePng(picture, layout_.scale),
                               picture.width * layout_.scale, picture.height * layout_.scale);
        default:
            break;
        }
        const int width = layout_.box.columns * kChafaCell;
        const int height = layout_.box.rows * kChafaCell;
        const std::vector<std::uint8_t> rgba = frameToRgba(picture, layout_.scale, width, height);
        chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width,
                                     height, width * 4);
        GString* printed = chafa_canvas_print(canvas_, info_);
        std::string text(printed->str, printed->len);
        g_string_free(printed, TRUE);
        return text;
    }

    // libchafa ends each row with a reset and starts the next with its full
    // colours, so rows can be written on their own. Texts written as
    // characters belong to the row they are on.
    void appendChangedRows(const std::string& picture, std::string& out)
    {
        std::vector<std::string> rows;
        for (std::size_t start = 0; start <= picture.size();) {
            const std::size_t end = std::min(picture.find('\n', start), picture.size());
            rows.push_back(picture.substr(start, end - start));
            start = end + 1;
        }
        if (textTooSmallForCells(last_, layout_.box))
            for (const CellText& text : textsInCells(last_, layout_.box))
                if (static_cast<std::size_t>(text.row) < rows.size())
                    rows[static_cast<std::size_t>(text.row)] +=
                        cursorTo(layout_.left + text.column, layout_.top + text.row) +
                        textColour(text.colour) + text.text + "\033[0m";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i < rows_.size() && rows_[i] == rows[i])
                continue;
            out += cursorTo(layout_.left, layout_.top + static_cast<int>(i));
            out += rows[i];
        }
        out += "\033[0m";
        rows_ = std::move(rows);
    }

    // The SGR sequence for a palette colour on black in the canvas's colours.
    std::string textColour(std::uint8_t index) const
    {
        const Rgb& c = kPalette[index & 15];
        switch (colours_) {
        case CHAFA_CANVAS_MODE_TRUECOLOR:
            return "\033[38;2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
                   std::to_string(c.b) + ";48;2;0;0;0m";
        case CHAFA_CANVAS_MODE_INDEXED_256:
        case CHAFA_CANVAS_MODE_INDEXED_240: {
            const auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
            const int cube = 16 + 36 * level(c.r) + 6 * level(c.g) + level(c.b);
            return "\033[38;5;" + std::to_string(cube) + ";48;5;16m";
        }
        case CHAFA_CANVAS_MODE_FGBG:
        case CHAFA_CANVAS_MODE_FGBG_BGFG:
            return "\033[0m";
        default: {
            // The palette's order is blue, green, red; the terminal's red, green, blue.
            constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            const int n = kAnsi[index & 7];
            return "\033[" + std::to_string((index & 8) ? 90 + n : 30 + n) + ";40m";
        }
        }
    }

    void appendImage(const std::string& picture, std::string& out)
    {
        if (layout_.pixels == CHAFA_PIXEL_MODE_KITTY)
            out += "\033_Ga=d\033\\";  // the images shown before, so they do not pile up
        out += cursorTo(layout_.left, layout_.top);
        out += picture;
    }

    ChafaTermInfo* info_;
    ChafaPixelMode pixels_ = CHAFA_PIXEL_MODE_SYMBOLS;
    ChafaCanvasMode colours_ = CHAFA_CANVAS_MODE_TRUECOLOR;
    int cellWidth_ = 0, cellHeight_ = 0;  // what the terminal told, where the kernel has no pixels
    ImageLimit limit_;
    int wakeRead_, wakeWrite_;
    std::optional<SignalHandlers> handlers_;
    ChafaSymbolMap* symbols_ = nullptr;
    ChafaCanvas* canvas_ = nullptr;  // for the block symbols
    bool drawn_ = false;
    Layout layout_;
    TerminalSize size_;
    Frame last_;
    std::vector<std::string> rows_;  // the rows of cells on the screen
    TerminalKeyDecoder decoder_;
    std::deque<Key> keys_;
};

}  // namespace

std::unique_ptr<Display> openTerminalDisplay(const std::string& arg, const Frame& /*frame*/,
                                             std::int16_t& error)
{
    error = kGraphNotDetected;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        return nullptr;
    const std::optional<Modes> modes = parseModes(arg);
    if (!modes) {
        error = kGraphInvalidMode;
        return nullptr;
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;

    ChafaTermDb* db = chafa_term_db_get_default();
    ChafaTermInfo* info = chafa_term_db_detect(db, environ);
    const ChafaCanvasMode colours = modes->colours.value_or(detectColours(info));
    const ChafaPixelMode detected = detectPixels(info);
    // A mode chosen beyond what the terminal is known for still needs its
    // sequences.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(info, fallback);
    chafa_term_info_unref(fallback);

    auto display = std::make_unique<TerminalDisplay>(info, wake[0], wake[1]);
    if (!display->enter())
        return nullptr;
    // A terminal that says it is dumb would show the queries as text.
    const TerminalAnswers answers =
        environmentIs("TERM", {"dumb"}) ? TerminalAnswers{} : display->ask();
    std::string note;
    const PixelMode pixels = choosePixels(modes->pixels, answers, detected, note);
    if (!note.empty())
        setNote(note);
    display->use(chafaMode(pixels), colours, answers);
    error = kGraphOk;
    return display;
}

}  // namespace platform
