// putpixel through the graphics layer against the same stores written straight
// into a 640 x 480 byte array, the lower bound of any layer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "graphics_session.h"
#include "platform/graphics.h"

namespace {

struct Point {
    std::int16_t x;
    std::int16_t y;
};

// 65,536 points: a 256 x 256 square around the screen centre, row by row,
// shifted right by dx. The points are read from memory in both loops, so the
// raw stores cannot be turned into a block fill.
std::vector<Point> square(int dx)
{
    std::vector<Point> points;
    points.reserve(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            points.push_back({static_cast<std::int16_t>(192 + x + dx), static_cast<std::int16_t>(112 + y)});
    return points;
}

void putpixels(benchmark::State& state, int dx)
{
    bench::GraphicsSession session(state);
    const std::vector<Point> points = square(dx);
    for (auto _ : state) {
        for (const Point p : points)
            putpixel(p.x, p.y, 12);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void BM_putpixel(benchmark::State& state)
{
    putpixels(state, 0);
}

// Every point lies right of the screen, so the layer drops each one.
void BM_putpixel_clipped(benchmark::State& state)
{
    putpixels(state, 640);
}

void BM_raw_store(benchmark::State& state)
{
    std::vector<std::uint8_t> screen(640 * 480);
    std::uint8_t* pixels = screen.data();
    benchmark::DoNotOptimize(pixels);
    const std::vector<Point> points = square(0);
    for (auto _ : state) {
        for (const Point p : points)
            pixels[p.y * 640 + p.x] = 12;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

}  // namespace

BENCHMARK(BM_putpixel);
BENCHMARK(BM_putpixel_clipped);
BENCHMARK(BM_raw_store);
