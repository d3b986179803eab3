#pragma once
// The cases the x87 test runs in QEMU and on Linux alike: the three plotters
// on lines from one seeded generator, and cosine and sine of every angle.
// Each case is reduced to a hash of what it gives, so the two runs compare
// case by case. Built for DOS as well: standard headers of the DOS build only.

#include <cstdint>

#include "lines/iterative_line.h"
#include "lines/parametric_lines.h"
#include "trig/trig.h"

namespace plotter_table {

constexpr int kLinesPerPlotter = 2000;
constexpr int kAnglesPerCase = 256;

// FNV-1a over the bytes of 16-bit values.
struct Hash {
    std::uint32_t value = 2166136261u;
    void add(std::uint16_t v)
    {
        for (int shift = 0; shift < 16; shift += 8) {
            value ^= (v >> shift) & 0xFFu;
            value *= 16777619u;
        }
    }
};

// What putpixel was called with since the case began; each side's putpixel adds to it.
inline Hash pixels;

inline void addPixel(std::int16_t x, std::int16_t y, std::int16_t colour)
{
    pixels.add(static_cast<std::uint16_t>(x));
    pixels.add(static_cast<std::uint16_t>(y));
    pixels.add(static_cast<std::uint16_t>(colour));
}

// xorshift32: the same numbers on every machine.
struct Random {
    std::uint32_t state = 2463534242u;
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    std::int16_t coordinate(bool anywhere)
    {
        const std::uint32_t r = next();
        // On and around the screen, or anywhere a 16-bit coordinate reaches.
        return anywhere ? static_cast<std::int16_t>(r & 0xFFFF) : static_cast<std::int16_t>(r % 800) - 80;
    }
};

struct Ends {
    std::int16_t x1, y1, x2, y2;
};

// Case i of a plotter: every other line anywhere in 16 bits.
inline Ends endsFor(Random& random, int i)
{
    const bool anywhere = (i & 1) != 0;
    Ends e;
    e.x1 = random.coordinate(anywhere);
    e.y1 = random.coordinate(anywhere);
    e.x2 = random.coordinate(anywhere);
    e.y2 = random.coordinate(anywhere);
    return e;
}

// Runs every case and hands each one's hash to report(kind, index, hash):
// kind 'F', 'P' and 'I' for FloatingPointLine, FixedPointLine and
// IterativeLine, 'T' for the angles index * 256 ... index * 256 + 255.
template <typename Report>
void runCases(Report report)
{
    const char kinds[] = {'F', 'P', 'I'};
    for (const char kind : kinds) {
        Random random;
        for (int i = 0; i < kLinesPerPlotter; ++i) {
            const Ends e = endsFor(random, i);
            pixels = Hash{};
            if (kind == 'F')
                FloatingPointLine(e.x1, e.y1, e.x2, e.y2);
            else if (kind == 'P')
                FixedPointLine(e.x1, e.y1, e.x2, e.y2);
            else
                IterativeLine(e.x1, e.y1, e.x2, e.y2);
            report(kind, i, pixels.value);
        }
    }
    for (int i = 0; i < 65536 / kAnglesPerCase; ++i) {
        Hash h;
        for (int a = i * kAnglesPerCase; a < (i + 1) * kAnglesPerCase; ++a) {
            const auto angle = static_cast<Angle>(a - 32768);
            h.add(static_cast<std::uint16_t>(cosine(angle)));
            h.add(static_cast<std::uint16_t>(sine(angle)));
        }
        report('T', i, h.value);
    }
}

}  // namespace plotter_table
