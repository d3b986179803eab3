// The text terminal on standard input and output. libchafa tells what the
// terminal can do and draws the block symbols.
//
// The frame is shown with exact pixels where the terminal speaks a graphics
// protocol (kitty, iTerm2, sixels) and tells its cell size in pixels (those
// images are made here, see terminal_sixel.h and terminal_image.h);
// otherwise as block symbols in true colour, or in 256 colours where that is
// all the terminal has, keeping the frame's 4 : 3 shape.
//
// BGI_DRIVER=terminal:MODE chooses instead: symbols, truecolor, 256 or 16
// (block symbols), kitty, iterm2 or sixel (those need the cell size). The picture is fitted
// again when the terminal is resized while a key is awaited.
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

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/terminal/terminal_canvas.h"
#include "platform/terminal/terminal_image.h"
#include "platform/terminal/terminal_keys.h"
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
    volatile std::sig_atomic_t changed = 0;
    int wakeWrite = -1;  // the pipe that wakes readKey on SIGWINCH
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
void restoreTerminal()
{
    if (!saved.changed)
        return;
    saved.changed = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved.modes);
    writeAll(STDOUT_FILENO, kRestoreScreen, sizeof kRestoreScreen - 1);
}

// Installed with SA_RESETHAND and SA_NODEFER: raising the signal again ends
// the process by its default action, with the usual status.
void onEndingSignal(int sig)
{
    restoreTerminal();
    ::raise(sig);
    ::_exit(128 + sig);
}

void onResize(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    if (saved.wakeWrite >= 0) {
        const ssize_t written = ::write(saved.wakeWrite, &byte, 1);
        (void)written;  // a full pipe already holds a wake-up
    }
    errno = savedErrno;
}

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
    }
    ~SignalHandlers()
    {
        ::sigaction(SIGWINCH, &previousResize_, nullptr);
        for (std::size_t i = 0; i < kSignalCount; ++i)
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

private:
    struct sigaction previous_[kSignalCount] {};
    struct sigaction previousResize_ {};
};

// ---- What the terminal can do -----------------------------------------------

struct Modes {
    std::optional<ChafaPixelMode> pixels;   // nullopt: the best the terminal has
    std::optional<ChafaCanvasMode> colours;  // nullopt: the best the terminal has
};

// BGI_DRIVER=terminal:ARG. Empty: everything detected.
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
// all; otherwise what libchafa knows of the terminal.
ChafaCanvasMode detectColours(const ChafaTermInfo* info)
{
    if (environmentIs("COLORTERM", {"truecolor", "24bit"}))
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strstr(term, "256color") != nullptr)
        return CHAFA_CANVAS_MODE_INDEXED_240;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        return CHAFA_CANVAS_MODE_INDEXED_240;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        return CHAFA_CANVAS_MODE_INDEXED_16;
    return CHAFA_CANVAS_MODE_FGBG;
}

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

// ---- Where the picture goes -------------------------------------------------

struct TerminalSize {
    int columns = 80, rows = 24;
    int pixelWidth = 0, pixelHeight = 0;  // 0: the terminal does not tell
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

TerminalSize terminalSize()
{
    TerminalSize size;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
        size.pixelWidth = ws.ws_xpixel;
        size.pixelHeight = ws.ws_ypixel;
    }
    return size;
}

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

// Whole pixels, as large as fits a whole number of times; reduced only where
// the terminal is smaller than the frame. The last row stays free so that the
// picture never scrolls the screen.
Layout pixelLayout(ChafaPixelMode pixels, const TerminalSize& size, int frameWidth,
                   int frameHeight)
{
    Layout l;
    l.pixels = pixels;
    const int cellWidth = std::max(size.pixelWidth / size.columns, 1);
    const int cellHeight = std::max(size.pixelHeight / size.rows, 1);
    const int width = size.columns * cellWidth;
    const int height = std::max(size.rows - 1, 1) * cellHeight;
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

Layout layoutFor(ChafaPixelMode pixels, const TerminalSize& size, int frameWidth, int frameHeight)
{
    const bool cellSizeKnown = size.pixelWidth >= size.columns && size.pixelHeight >= size.rows;
    Layout l = pixels != CHAFA_PIXEL_MODE_SYMBOLS && cellSizeKnown
                   ? pixelLayout(pixels, size, frameWidth, frameHeight)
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
    TerminalDisplay(ChafaTermInfo* info, ChafaPixelMode pixels, ChafaCanvasMode colours,
                    int wakeRead, int wakeWrite)
        : info_(info), pixels_(pixels), colours_(colours), wakeRead_(wakeRead),
          wakeWrite_(wakeWrite)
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
        saved.changed = 1;
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
            return false;  // the destructor puts back what was changed
        writeAll(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
        return true;
    }

    void show(const Frame& frame) override
    {
        const bool same = frame.width == last_.width && frame.height == last_.height &&
                          frame.pixels == last_.pixels;
        if (same && drawn_)
            return;
        last_ = frame;
        draw(terminalSize());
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
        const TerminalSize size = terminalSize();
        if (!(size == size_))
            draw(size);
    }

    // Draws the last frame shown, wholly if the layout changed, otherwise the
    // rows of cells that differ.
    void draw(const TerminalSize& size)
    {
        const Layout layout = layoutFor(pixels_, size, last_.width, last_.height);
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
    // colours, so rows can be written on their own.
    void appendChangedRows(const std::string& picture, std::string& out)
    {
        std::vector<std::string> rows;
        for (std::size_t start = 0; start <= picture.size();) {
            const std::size_t end = std::min(picture.find('\n', start), picture.size());
            rows.push_back(picture.substr(start, end - start));
            start = end + 1;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i < rows_.size() && rows_[i] == rows[i])
                continue;
            out += cursorTo(layout_.left, layout_.top + static_cast<int>(i));
            out += rows[i];
        }
        out += "\033[0m";
        rows_ = std::move(rows);
    }

    void appendImage(const std::string& picture, std::string& out)
    {
        if (layout_.pixels == CHAFA_PIXEL_MODE_KITTY)
            out += "\033_Ga=d\033\\";  // the images shown before, so they do not pile up
        out += cursorTo(layout_.left, layout_.top);
        out += picture;
    }

    ChafaTermInfo* info_;
    ChafaPixelMode pixels_;
    ChafaCanvasMode colours_;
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
    const ChafaPixelMode pixels = modes->pixels.value_or(detectPixels(info));
    const ChafaCanvasMode colours = modes->colours.value_or(detectColours(info));
    // A mode chosen beyond what the terminal is known for still needs its
    // sequences.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(info, fallback);
    chafa_term_info_unref(fallback);

    auto display = std::make_unique<TerminalDisplay>(info, pixels, colours, wake[0], wake[1]);
    if (!display->enter())
        return nullptr;
    error = kGraphOk;
    return display;
}

}  // namespace platform
