// The graphics layer of the DOS build: the VGA's own memory is the frame, so
// every pixel drawn is on the screen at once and there is nothing to show
// before a key is read. Modes 0Eh, 10h and 12h lay out all 16 colours in four
// bit planes, one bit per pixel, 80 bytes a row.

#include "platform/graphics.h"

#include <array>
#include <cstdlib>

#include "platform/dos/bios.h"
#include "platform/dos/saved_display.h"
#include "platform/drawing.h"
#include "platform/error_messages.h"

namespace {

constexpr std::uint16_t kGraphicsControllerIndex = 0x3CE;
constexpr std::uint8_t kSetReset = 0;
constexpr std::uint8_t kEnableSetReset = 1;
constexpr std::uint8_t kBitMask = 8;
constexpr int kBytesPerRow = 640 / 8;

void setGraphicsController(std::uint8_t index, std::uint8_t value)
{
    // A word to the index port writes the index there and the value to the
    // data port beside it (3CFh).
    dos::outWord(kGraphicsControllerIndex, static_cast<std::uint16_t>(value << 8 | index));
}

// Where each of the 480 rows starts in video memory.
constexpr std::array<std::uint16_t, 480> kRowStart = [] {
    std::array<std::uint16_t, 480> starts{};
    for (unsigned y = 0; y < starts.size(); ++y)
        starts[y] = static_cast<std::uint16_t>(y * kBytesPerRow);
    return starts;
}();

// The bit mask's index and value in one word, for each pixel of a byte.
constexpr std::uint16_t kPixelMask[8] = {0x8008, 0x4008, 0x2008, 0x1008, 0x0808, 0x0408, 0x0208, 0x0108};

// Pixels written through the Graphics Controller's set/reset: with set/reset
// enabled for all four planes, a write to video memory puts the set/reset
// colour into every pixel the bit mask lets through, in all planes at once;
// the others keep what the latches hold, which the read just before loaded.
// On a slow PC a screen's time is mostly its points, so a point does no
// more than it must: the set/reset colour is written only when it changes,
// and FS points at video memory from the mode set on (`openVideoMemory`).
struct VgaSurface {
    std::uint16_t rows = 0;                // 0 while graphics mode is closed
    std::uint8_t setResetColour = 0xFF;    // what set/reset holds; 0xFF not known

    int width() const { return rows == 0 ? 0 : 640; }
    int height() const { return rows; }

    void useColour(std::uint8_t colour)
    {
        if (colour != setResetColour)
            changeColour(colour);
    }

    // Saves every register it uses, so the points' registers stay where they are around it.
    [[gnu::noinline, gnu::no_caller_saved_registers]] void changeColour(std::uint8_t colour)
    {
        setGraphicsController(kSetReset, colour);
        setResetColour = colour;
    }

    [[gnu::always_inline]] void set(int x, int y, std::uint8_t colour)
    {
        useColour(colour);
        const std::uint32_t offset = kRowStart[static_cast<unsigned>(y)] + static_cast<std::uint32_t>(x >> 3);
        std::uint16_t mask = kPixelMask[x & 7];
        // The bit mask, then a read that loads the latches (into AL) and the
        // write, with the offset in ECX: AX and DX are the OUT's, and no
        // register need be saved.
        asm volatile("outw %%ax, %%dx\n\t"
                     "movb %%fs:(%%ecx), %%al\n\t"
                     "movb $0xFF, %%fs:(%%ecx)"
                     : "+a"(mask)
                     : "d"(kGraphicsControllerIndex), "c"(offset)
                     : "memory");
    }

    void fill(std::uint8_t colour)
    {
        useColour(colour);
        setGraphicsController(kBitMask, 0xFF);
        dos::fillVideoMemory(static_cast<std::uint16_t>(rows * kBytesPerRow / 2), 0xFFFF);
    }
};

// FS at video memory, set/reset enabled in all planes and its colour not
// known: after a mode set and after any BIOS call while graphics mode is
// open, as a BIOS may change FS.
void openVideoMemory(VgaSurface& surface)
{
    dos::pointFsAtVideoMemory();
    setGraphicsController(kEnableSetReset, 0x0F);
    surface.setResetColour = 0xFF;
}

struct GraphicsState {
    VgaSurface surface;
    std::uint8_t colour = 15;
    std::int16_t error = kGraphOk;
    int pendingScanCode = -1;     // second half of an extended key, not yet read
};

GraphicsState state;

struct BiosMode {
    std::uint8_t number;
    int rows;
};

// The BIOS mode for a mode of the VGA driver; rows 0 for none.
BiosMode biosModeFor(std::int16_t mode)
{
    switch (mode) {
    case kModeVga640x200: return {0x0E, 200};
    case kModeVga640x350: return {0x10, 350};
    case kModeVga640x480: return {0x12, 480};
    default: return {0, 0};
    }
}

// INT 10h AX=1A00h (read display combination) answers AL=1Ah only on a VGA
// BIOS; BL is the active display: 07h a monochrome, 08h a colour VGA. An EGA,
// CGA or Hercules BIOS leaves AL alone.
bool vgaPresent()
{
    dos::Registers r;
    r.ax = 0x1A00;
    r = dos::videoBios(r);
    const std::uint8_t active = r.bx & 0xFF;
    return (r.ax & 0xFF) == 0x1A && (active == 0x07 || active == 0x08);
}

}  // namespace

void initgraph(std::int16_t* driver, std::int16_t* mode, const char* /*path*/)
{
    closegraph();
    if (driver == nullptr || mode == nullptr || *driver != kDriverVga || !vgaPresent()) {
        state.error = kGraphNotDetected;
        return;
    }
    const BiosMode bios = biosModeFor(*mode);
    if (bios.rows == 0) {
        state.error = kGraphInvalidMode;
        return;
    }
    dos::saveDisplay();
    dos::setBiosMode(bios.number);  // clears the screen
    openVideoMemory(state.surface);
    state.surface.rows = bios.rows;
    state.colour = 15;
    state.error = kGraphOk;
}

std::int16_t graphresult()
{
    return takeResult(state.error);
}

const char* grapherrormsg(std::int16_t code)
{
    // No driver file is ever looked for here, so no message names one. The
    // longest text has 41 characters; 8 more are kept for "()" or a number.
    static char message[56];
    const platform::ErrorText text = platform::errorText(code);
    const char* words = text.words != nullptr ? text.words : "Graphics error (";
    unsigned n = 0;
    for (const char* p = words; *p != '\0' && n < sizeof message - 8; ++p)
        message[n++] = *p;
    if (text.namesFile) {
        message[n++] = '(';
        message[n++] = ')';
    } else if (text.words == nullptr) {
        char digits[5];
        int count = 0;
        for (unsigned value = static_cast<std::uint16_t>(code); value != 0 || count == 0; value /= 10)
            digits[count++] = static_cast<char>('0' + value % 10);
        while (count > 0)
            message[n++] = digits[--count];
        message[n++] = ')';
    }
    message[n] = '\0';
    return message;
}

std::int16_t getmaxx()
{
    return static_cast<std::int16_t>(state.surface.width() - 1);
}

std::int16_t getmaxy()
{
    return static_cast<std::int16_t>(state.surface.height() - 1);
}

void clearviewport()
{
    platform::clearSurface(state.surface);
}

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    platform::drawLine(state.surface, x1, y1, x2, y2, state.colour);
}

void outtextxy(std::int16_t x, std::int16_t y, const char* text)
{
    if (text != nullptr)
        platform::drawText(state.surface, x, y, text, state.colour);
}

// Inlined at link time into the loops that plot (cmake/dos.cmake).
[[gnu::always_inline]] void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour)
{
    // platform::plot's test, in 16 bits with the width known: rows is 0
    // while graphics mode is closed.
    if (static_cast<std::uint16_t>(x) < 640 && static_cast<std::uint16_t>(y) < state.surface.rows)
        state.surface.set(x, y, static_cast<std::uint8_t>(colour & 15));
}

void closegraph()
{
    if (state.surface.rows != 0) {
        dos::restoreDisplay();
        state.surface.rows = 0;
    }
    state.pendingScanCode = -1;
}

int getch()
{
    if (state.pendingScanCode >= 0) {
        const int code = state.pendingScanCode;
        state.pendingScanCode = -1;
        return code;
    }
    // INT 16h AH=00h waits for a key: AH its scan code, AL its character. An
    // extended key has AL 0, or E0h on the keys an enhanced keyboard added.
    // Ctrl-Break leaves 0000h, which is no key; it and Ctrl-C end the program.
    dos::Registers r;
    r = dos::keyboardBios(r);
    if (state.surface.rows != 0)
        openVideoMemory(state.surface);
    const int character = r.ax & 0xFF;
    const int scanCode = r.ax >> 8;
    if (r.ax == 0 || character == 3) {
        closegraph();
        std::exit(130);
    }
    if (character == 0 || (character == 0xE0 && scanCode != 0)) {
        state.pendingScanCode = scanCode;
        return 0;
    }
    return character;
}
