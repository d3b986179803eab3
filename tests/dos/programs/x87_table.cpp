// The plotters and the trigonometry on a PC's x87, run in QEMU by
// tests/dos/qemu_test.cpp: every case of plotter_table.h at 64-, 53- and
// 24-bit precision, one line per case on standard output:
//   precision BITS
//   KIND INDEX HASH

#include <cstdint>
#include <cstdio>

#include "platform/graphics.h"
#include "plotter_table.h"

void putpixel(std::int16_t x, std::int16_t y, std::int16_t colour)
{
    plotter_table::addPixel(x, y, colour);
}

namespace {

// The x87's control word: all exceptions masked, rounding to nearest, the
// precision in bits 8 and 9.
void setPrecision(std::uint16_t controlWord)
{
    asm volatile("fldcw %0" : : "m"(controlWord));
}

}  // namespace

int main()
{
    struct Precision {
        int bits;
        std::uint16_t controlWord;
    };
    const Precision precisions[] = {{64, 0x037F}, {53, 0x027F}, {24, 0x007F}};
    for (const Precision& p : precisions) {
        setPrecision(p.controlWord);
        std::printf("precision %d\n", p.bits);
        plotter_table::runCases([](char kind, int index, std::uint32_t hash) {
            std::printf("%c %d %x\n", kind, index, static_cast<unsigned>(hash));
        });
    }
    setPrecision(0x037F);
    return 0;
}
