// The floor of the DOS program's first two screens: the least program that
// draws the "Sin" and the "Cos" screen as VGADEMO.COM does, for
// bench/measure-dos-floor. Mode 12h through the BIOS, every pixel through the
// Graphics Controller's set/reset and bit mask with a read to load the
// latches, the same 65,535 points computed from the same quarter-wave table,
// the axes and the label in the same font, a key between the screens. Its
// screens equal the demo's (tests/dos/qemu_test.cpp).

#include <cstdint>

#include "platform/dos/bios.h"
#include "platform/font8x8.h"
#include "trig/trig.h"

namespace {

void graphicsController(std::uint8_t index, std::uint8_t value)
{
    dos::outWord(0x3CE, static_cast<std::uint16_t>(value << 8 | index));
}

// The bit mask's index and value in one word, for each pixel of a byte.
constexpr std::uint16_t kPixelMask[8] = {0x8008, 0x4008, 0x2008, 0x1008, 0x0808, 0x0408, 0x0208, 0x0108};

void point(int x, int y)
{
    dos::outWord(0x3CE, kPixelMask[x & 7]);
    dos::VideoByte* byte = dos::videoMemory(static_cast<std::uint16_t>(y * 80 + (x >> 3)));
    (void)*byte;
    *byte = 0xFF;
}

// The screen cleared, the axes through (319, 239) and the label, in white.
void prepare(const char* label)
{
    graphicsController(0, 0);
    graphicsController(8, 0xFF);
    dos::fillVideoMemory(480 * 80 / 2, 0xFFFF);
    graphicsController(0, 15);
    for (int y = 0; y < 480; ++y)
        point(319, y);
    for (int x = 0; x < 640; ++x)
        point(x, 239);
    for (int left = 5; *label != '\0'; ++label, left += 8) {
        const platform::Glyph& glyph = *platform::glyphFor(static_cast<unsigned char>(*label));
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyph[static_cast<unsigned>(row)] & (0x80u >> col))
                    point(left + col, 5 + row);
    }
}

// The table's cosine of trig/trig.cpp, written out where it is used.
int tableCosine(int angle)
{
    int index = angle >> 4;
    if (index < 0)
        index = -index;
    return index <= 1024 ? cosineTable[static_cast<unsigned>(index)]
                         : -cosineTable[static_cast<unsigned>(2048 - index)];
}

void waveform(const char* label, int quarterTurns)
{
    prepare(label);
    graphicsController(0, 12);
    for (int angle = -32768; angle < 32767; ++angle) {
        const int value = tableCosine(static_cast<std::int16_t>(angle - quarterTurns * 0x4000));
        point(319 + (angle >> 7), 239 + (value >> 7));
    }
}

void waitForKey()
{
    dos::Registers r;
    dos::keyboardBios(r);
}

}  // namespace

int main()
{
    dos::Registers r;
    r.ax = 0x12;
    dos::videoBios(r);
    graphicsController(1, 0x0F);  // set/reset in all four planes
    dos::pointFsAtVideoMemory();
    waveform("Sin", 1);
    waitForKey();
    waveform("Cos", 0);
    waitForKey();
    r.ax = 3;
    dos::videoBios(r);
    return 0;
}
