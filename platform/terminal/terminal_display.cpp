// The text terminal on standard input and output: the display that draws the
// frame and waits for keys. When it opens, the terminal is asked what it can
// do (terminal_query.h) and the mode chosen from the answers and the
// environment (terminal_mode.h); the picture is placed by terminal_layout.h;
// terminal_session.h owns the terminal's settings and the signals.
//
// The frame is shown with exact pixels where the terminal speaks a graphics
// protocol (kitty, iTerm2, sixels) and its cell size in pixels is known (those
// images are made here, see terminal_sixel.h and terminal_image.h); otherwise
// as block symbols drawn by libchafa, with the frame's texts written as
// characters over them where the cells are too coarse for the font. The
// picture is fitted again when the terminal is resized while a key is awaited.

#include <chafa.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_display.h"
#include "platform/frame_reduction.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/terminal/terminal_canvas.h"
#include "platform/terminal/terminal_image.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_layout.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_query.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_sixel.h"

extern "C" char** environ;

namespace platform {

namespace {

// ---- What libchafa knows of the terminal -----------------------------------

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The environment, and libchafa's choice from TERM and the rest of it.
TerminalEnvironment describeEnvironment(const ChafaTermInfo* info)
{
    TerminalEnvironment e;
    e.term = environmentValue("TERM");
    e.termProgram = environmentValue("TERM_PROGRAM");
    e.colorTerm = environmentValue("COLORTERM");
    e.insideScreen = std::getenv("STY") != nullptr;
    e.insideTmux = std::getenv("TMUX") != nullptr;
    const auto has = [info](ChafaTermSeq seq) { return chafa_term_info_have_seq(info, seq) != FALSE; };
    if (has(CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        e.knownPixels = PixelMode::kitty;
    else if (has(CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
        e.knownPixels = PixelMode::iterm2;
    else if (has(CHAFA_TERM_SEQ_BEGIN_SIXELS))
        e.knownPixels = PixelMode::sixel;
    if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
        e.knownColours = ColourMode::truecolor;
    else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
        e.knownColours = ColourMode::indexed256;
    else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
        e.knownColours = ColourMode::indexed16;
    return e;
}

ChafaCanvasMode chafaColours(ColourMode mode)
{
    switch (mode) {
    case ColourMode::truecolor: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourMode::indexed256: return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourMode::indexed16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourMode::plain: break;
    }
    return CHAFA_CANVAS_MODE_FGBG;
}

std::string cursorTo(int column, int row)
{
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// ---- The display ------------------------------------------------------------

class TerminalDisplay final : public Display {
public:
    explicit TerminalDisplay(ChafaTermInfo* info) : info_(info)
    {
        symbols_ = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(
            symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                   CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD));
    }

    ~TerminalDisplay() override
    {
        session_.reset();  // the terminal back first
        if (canvas_ != nullptr)
            chafa_canvas_unref(canvas_);
        chafa_symbol_map_unref(symbols_);
        chafa_term_info_unref(info_);
    }

    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    bool enter() { return session_.emplace().enter(); }

    // Asks the terminal what it can do, unless it says it is dumb (it would
    // show the queries as text), and chooses the mode from what it answers
    // within a short wait and from the environment. Answers that come later
    // are read while a key is awaited, and the mode chosen again.
    void start(const ModeRequest& request, const TerminalEnvironment& environment)
    {
        request_ = request;
        environment_ = environment;
        if (environment.term != "dumb")
            ask();
        choose();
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
    // Sends the queries and reads the answers until the device attributes,
    // the last query, come or the first picture can wait no longer. Keys
    // typed meanwhile are kept for readKey.
    void ask()
    {
        constexpr auto kLongestWait = std::chrono::milliseconds(200);
        const TerminalSize kernel = kernelTerminalSize();
        const std::string query = capabilityQuery(kernel.pixelWidth == 0 || kernel.pixelHeight == 0,
                                                  !insideMultiplexer(environment_));
        {
            const StopsHeld held;
            writeTerminal(query);
        }
        expectingAnswers_ = true;
        const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
        while (expectingAnswers_) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd input{STDIN_FILENO, POLLIN, 0};
            const int ready = ::poll(&input, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || !readInput())
                break;
        }
    }

    // Reads what the terminal sent: keys into keys_, and while answers are
    // expected, the replies into answers_. False once the terminal can no
    // longer be read; replies says whether any answer came.
    bool readInput(bool* replied = nullptr)
    {
        unsigned char bytes[256];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (n < 0)
            return true;
        std::vector<Key> keys;
        const std::span input(bytes, static_cast<std::size_t>(n));
        if (expectingAnswers_) {
            std::vector<std::string> replies;
            decoder_.feed(input, keys, replies);
            for (const std::string& reply : replies)
                answers_.add(reply);
            // The device attributes are answered last: nothing more will come.
            expectingAnswers_ = !answers_.attributes;
            if (replied != nullptr)
                *replied = !replies.empty();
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
        const TerminalMode mode = chooseTerminalMode(request_, environment_, answers_);
        session_->setNote(mode.note);
        pixels_ = mode.pixels;
        colours_ = chafaColours(mode.colours);
        cellWidth_ = answers_.cellWidth;
        cellHeight_ = answers_.cellHeight;
        if (cellWidth_ == 0 && answers_.textWidth > 0) {
            const TerminalSize size = kernelTerminalSize();
            cellWidth_ = answers_.textWidth / size.columns;
            cellHeight_ = answers_.textHeight / size.rows;
        }
        limit_ = {};
        if (pixels_ == PixelMode::sixel)
            limit_ = {answers_.sixelLimit().first, answers_.sixelLimit().second};
    }

    // Answers that came after the first picture: the mode chosen again, and
    // the picture drawn anew, all of it, where that changes how it is shown.
    void chooseAgain()
    {
        const PixelMode pixels = pixels_;
        const ChafaCanvasMode colours = colours_;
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
    // terminal can no longer be read.
    bool waitForInput()
    {
        constexpr int kEscWaitMs = 50;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {session_->wakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, decoder_.pending() ? kEscWaitMs : -1);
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
        if (!drawn_ || !(size == size_))
            draw(size);
    }

    TerminalSize currentSize() const
    {
        return withCellSize(kernelTerminalSize(), cellWidth_, cellHeight_);
    }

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
            if (layout_.pixels == PixelMode::symbols)
                makeCanvas();
            rows_.clear();
        }
        const std::string picture = render();
        std::string out = whole ? "\033[0m\033[2J" : "";
        if (layout_.pixels == PixelMode::symbols)
            appendChangedRows(picture, out);
        else
            appendImage(picture, out);
        writeTerminal(out);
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
        const bool symbols = layout_.pixels == PixelMode::symbols;
        const bool reduce = symbols || layout_.reducedWidth != last_.width ||
                            layout_.reducedHeight != last_.height;
        Frame picture = reduce ? reduceFrame(last_, layout_.reducedWidth, layout_.reducedHeight)
                               : last_;
        if (symbols)
            keepTwoColoursPerCell(picture, kSubCells, kSubCells);
        switch (layout_.pixels) {
        case PixelMode::sixel:
            return encodeSixel(layout_.scale == 1
                                   ? picture
                                   : reduceFrame(picture, picture.width * layout_.scale,
                                                 picture.height * layout_.scale));
        case PixelMode::kitty:
            return kittyImage(encodeFramePng(picture, layout_.scale));
        case PixelMode::iterm2:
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
        if (layout_.pixels == PixelMode::kitty)
            out += "\033_Ga=d\033\\";  // the images shown before, so they do not pile up
        out += cursorTo(layout_.left, layout_.top);
        out += picture;
    }

    ChafaTermInfo* info_;
    std::optional<TerminalSession> session_;
    ModeRequest request_;
    TerminalEnvironment environment_;
    TerminalAnswers answers_;       // what the terminal said so far
    bool expectingAnswers_ = false;  // asked, and the device attributes not yet answered
    PixelMode pixels_ = PixelMode::symbols;
    ChafaCanvasMode colours_ = CHAFA_CANVAS_MODE_TRUECOLOR;
    int cellWidth_ = 0, cellHeight_ = 0;  // what the terminal told, where the kernel has no pixels
    ImageLimit limit_;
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
    const std::optional<ModeRequest> request = parseModeRequest(arg);
    if (!request) {
        error = kGraphInvalidMode;
        return nullptr;
    }

    ChafaTermDb* db = chafa_term_db_get_default();
    ChafaTermInfo* info = chafa_term_db_detect(db, environ);
    const TerminalEnvironment environment = describeEnvironment(info);
    // A mode chosen beyond what the terminal is known for still needs its
    // sequences.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(info, fallback);
    chafa_term_info_unref(fallback);

    auto display = std::make_unique<TerminalDisplay>(info);
    if (!display->enter())
        return nullptr;
    display->start(*request, environment);
    error = kGraphOk;
    return display;
}

}  // namespace platform
