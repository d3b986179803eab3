// Drives the terminal driver's whole path, from all it is told to all it
// writes: the environment it reads (TERM, COLORTERM, TERM_PROGRAM, TMUX,
// STY) through libchafa's database, the kernel's record of the terminal's
// size, the terminal's replies through the key decoder and the probe, and the
// mode asked for; then the plan (mode, cell size, image limit), the layout
// and the output drawing a frame, twice (the second draw may leave out what
// is on the screen already). Checks that the picture stays inside the
// terminal and within its bounds, that what is written stays bounded, and
// that the same inputs plan the same.
//
// Pictures larger than 160 x 120 cells or 1280 x 960 pixels are drawn only
// where the flags byte's top bit asks for it: drawing them takes long, and
// their sizes are checked all the same.
//
// Input: a flags byte (bit i sets the i-th variable of kVariables), the set
// variables' values (a length byte each, then the bytes, cut at a NUL), the
// mode asked for the same way, the kernel's rows, columns, width and height
// in pixels (16 bits each, low byte first), a byte of points to draw, three
// bytes a point (x, y, colour), then the replies.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/display.h"
#include "platform/terminal/chafa_library.h"
#include "platform/terminal/terminal_environment.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_layout.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_plan.h"
#include "platform/terminal/terminal_probe.h"
#include "platform/terminal/terminal_session.h"

extern "C" char** environ;

namespace {

constexpr const char* kVariables[] = {"TERM", "COLORTERM", "TERM_PROGRAM", "TMUX", "STY"};

// The biggest output a frame may take: the block symbols of 640 x 480 cells
// in true colour, each with its two colours, are well below it.
constexpr std::size_t kMaxOutput = 64u << 20;

std::string variable(fuzzing::Input& in)
{
    std::string value = in.text(32);
    return value.substr(0, value.find('\0'));
}

// The screen: the axes, a caption, and the points the input asks for.
platform::Frame frameFrom(fuzzing::Input& in)
{
    platform::Frame frame(640, 480);
    for (int x = 0; x < 640; ++x)
        frame.pixels[239 * 640 + x] = 15;
    for (int y = 0; y < 480; ++y)
        frame.pixels[static_cast<std::size_t>(y) * 640 + 319] = 15;
    frame.texts.push_back({5, 5, 15, "Sin"});
    const int points = in.byte();
    for (int i = 0; i < points; ++i) {
        const int x = in.byte() * 640 / 256, y = in.byte() * 480 / 256;
        frame.pixels[static_cast<std::size_t>(y) * 640 + x] = in.byte() & 15;
    }
    return frame;
}

void checkLayout(const platform::Layout& layout, const platform::TerminalSize& size, const platform::Frame& frame)
{
    FUZZ_CHECK(layout.scale >= 1 && layout.scale <= 8);
    FUZZ_CHECK(layout.box.columns >= 1 && layout.box.rows >= 1);
    if (layout.pixels == platform::PixelMode::symbols) {
        // 2 x 2 pixels a cell, in at most 640 x 480 cells.
        FUZZ_CHECK(layout.box.columns <= 640 && layout.box.rows <= 480);
        FUZZ_CHECK(layout.reducedWidth == layout.box.columns * 2);
        FUZZ_CHECK(layout.reducedHeight == layout.box.rows * 2);
    } else {
        // An image of whole pixels: the frame, or its reduction.
        FUZZ_CHECK(layout.reducedWidth >= 1 && layout.reducedWidth <= frame.width);
        FUZZ_CHECK(layout.reducedHeight >= 1 && layout.reducedHeight <= frame.height);
    }
    FUZZ_CHECK(layout.left >= 0 && layout.top >= 0);
    // Inside the terminal, where it is not smaller than one cell of picture.
    if (size.columns >= layout.box.columns)
        FUZZ_CHECK(layout.left + layout.box.columns <= size.columns);
    if (size.rows >= layout.box.rows)
        FUZZ_CHECK(layout.top + layout.box.rows <= size.rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::ChafaLibrary* chafa = platform::chafaLibrary();
    FUZZ_CHECK(chafa != nullptr);

    fuzzing::Input in(data, size);
    const std::uint8_t flags = in.byte();
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
        if (flags >> i & 1)
            ::setenv(kVariables[i], variable(in).c_str(), 1);
        else
            ::unsetenv(kVariables[i]);
    }
    const std::string arg = variable(in);
    winsize kernel{};
    kernel.ws_row = static_cast<unsigned short>(in.int16());
    kernel.ws_col = static_cast<unsigned short>(in.int16());
    kernel.ws_xpixel = static_cast<unsigned short>(in.int16());
    kernel.ws_ypixel = static_cast<unsigned short>(in.int16());
    const platform::Frame frame = frameFrom(in);
    const std::string replies = in.rest();

    const auto request = platform::parseModeRequest(arg);
    if (!request)
        return 0;  // the driver does not open

    const platform::TerminalEnvironment environment = platform::detectTerminal(*chafa, environ);

    // The replies as the driver reads them: keys kept apart, the rest to the probe.
    platform::TerminalKeyDecoder decoder;
    platform::TerminalProbe probe;
    std::vector<platform::Key> keys;
    std::vector<std::string> answers;
    decoder.feed(std::span(reinterpret_cast<const unsigned char*>(replies.data()), replies.size()), keys,
                 answers);
    probe.take(answers);

    const platform::TerminalSize kernelSize = platform::terminalSizeFrom(kernel);
    const platform::TerminalPlan plan = platform::planTerminal(*request, environment, probe.answers(), kernelSize);
    FUZZ_CHECK(plan == platform::planTerminal(*request, environment, probe.answers(), kernelSize));
    FUZZ_CHECK(plan.limit.width >= 0 && plan.limit.height >= 0);

    const platform::TerminalSize terminal = platform::withCellSize(kernelSize, plan.cellWidth, plan.cellHeight);
    const platform::Layout layout =
        platform::layoutFor(plan.mode.pixels, terminal, plan.limit, frame.width, frame.height);
    FUZZ_CHECK(layout == platform::layoutFor(plan.mode.pixels, terminal, plan.limit, frame.width, frame.height));
    checkLayout(layout, terminal, frame);
    if (layout.pixels == platform::PixelMode::sixel && plan.limit.width > 0) {
        FUZZ_CHECK(static_cast<long long>(layout.reducedWidth) * layout.scale <= std::max(plan.limit.width, 1));
        FUZZ_CHECK(static_cast<long long>(layout.reducedHeight) * layout.scale <= std::max(plan.limit.height, 1));
    }

    const bool large = layout.pixels == platform::PixelMode::symbols
                           ? layout.box.columns > 160 || layout.box.rows > 120
                           : layout.reducedWidth * layout.scale > 1280 || layout.reducedHeight * layout.scale > 960;
    if (large && !(flags & 0x80))
        return 0;
    const auto output = platform::makeTerminalOutput(layout, plan.mode.colours, environment.symbols);
    FUZZ_CHECK(output != nullptr);
    const std::string first = output->draw(frame);
    FUZZ_CHECK(!first.empty() && first.size() <= kMaxOutput);
    const std::string again = output->draw(frame);
    FUZZ_CHECK(again.size() <= first.size());
    return 0;
}
