// Whole screens drawn into the frame, without showing them, and two references
// for the waveform screen: the same work without the layer (the fair one), and
// the least it could cost, a clear and its 65,535 stores at positions computed
// before timing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "demo/screens.h"
#include "graphics_session.h"
#include "trig/trig.h"

namespace {

using bench::kCenterX;
using bench::kCenterY;

void BM_waveform_screen(benchmark::State& state)
{
    bench::GraphicsSession session(state);
    for (auto _ : state) {
        DrawWaveformScreen("Sin", sine, kCenterX, kCenterY);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 65535);  // waveform points
}

void BM_lines_screen(benchmark::State& state)
{
    bench::GraphicsSession session(state);
    for (auto _ : state) {
        DrawLinesScreen(kCenterX, kCenterY);
        benchmark::ClobberMemory();
    }
}

// The waveform screen's own work straight into a bare 640 x 480 array: the
// clear, the two axes, and for each of the 65,535 angles the sine, the same
// clipping as putpixel and a store. Only the caption's few pixels are left
// out. The waveform screen's ratio to this is what the layer adds.
void BM_waveform_reference(benchmark::State& state)
{
    std::vector<std::uint8_t> screen(640 * 480);
    std::uint8_t* pixels = screen.data();
    benchmark::DoNotOptimize(pixels);
    for (auto _ : state) {
        std::fill(pixels, pixels + 640 * 480, std::uint8_t{0});
        for (int y = 0; y < 480; ++y)
            pixels[y * 640 + kCenterX] = 15;
        std::fill(pixels + kCenterY * 640, pixels + kCenterY * 640 + 640, std::uint8_t{15});
        for (Angle angle = -32768; angle < 32767; ++angle) {
            const int x = kCenterX + (angle >> 7);
            const int y = kCenterY + (sine(angle) >> 7);
            if (static_cast<unsigned>(x) < 640u && static_cast<unsigned>(y) < 480u)
                pixels[y * 640 + x] = 12;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 65535);
}

// The offsets of the sine screen's 65,535 points, computed before timing.
std::vector<std::int32_t> sineOffsets()
{
    std::vector<std::int32_t> offsets;
    offsets.reserve(65535);
    for (int a = -32768; a < 32767; ++a) {
        const int x = kCenterX + (a >> 7);
        const int y = kCenterY + (sine(static_cast<Angle>(a)) >> 7);
        offsets.push_back(y * 640 + x);
    }
    return offsets;
}

void BM_raw_waveform_reference(benchmark::State& state)
{
    std::vector<std::uint8_t> screen(640 * 480);
    std::uint8_t* pixels = screen.data();
    benchmark::DoNotOptimize(pixels);
    const std::vector<std::int32_t> offsets = sineOffsets();
    for (auto _ : state) {
        std::fill(pixels, pixels + 640 * 480, std::uint8_t{0});
        for (const std::int32_t offset : offsets)
            pixels[offset] = 12;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 65535);
}

}  // namespace

BENCHMARK(BM_waveform_screen);
BENCHMARK(BM_waveform_reference);
BENCHMARK(BM_raw_waveform_reference);
BENCHMARK(BM_lines_screen);
