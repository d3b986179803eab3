// One call of each line plotter on the first edge of its own diamond in the
// demo (top corner to right corner), so the figures compare the methods as the
// "Lines" screen uses them.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "graphics_session.h"
#include "lines/iterative_line.h"
#include "lines/parametric_lines.h"

namespace {

using bench::kCenterX;
using bench::kCenterY;

// The end points of the edge of a diamond of half-diagonal r, hidden from the
// optimiser so each pass plots them afresh.
struct Edge {
    std::int16_t x1, y1, x2, y2;
};

Edge topRightEdge(std::int16_t r)
{
    Edge e{kCenterX, static_cast<std::int16_t>(kCenterY - r), static_cast<std::int16_t>(kCenterX + r), kCenterY};
    benchmark::DoNotOptimize(e);
    return e;
}

void BM_FloatingPointLine(benchmark::State& state)
{
    bench::GraphicsSession session(state);
    const Edge e = topRightEdge(50);
    for (auto _ : state) {
        FloatingPointLine(e.x1, e.y1, e.x2, e.y2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);  // pixels
}

void BM_FixedPointLine(benchmark::State& state)
{
    bench::GraphicsSession session(state);
    const Edge e = topRightEdge(100);
    for (auto _ : state) {
        FixedPointLine(e.x1, e.y1, e.x2, e.y2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void BM_IterativeLine(benchmark::State& state)
{
    bench::GraphicsSession session(state);
    const Edge e = topRightEdge(150);
    for (auto _ : state) {
        IterativeLine(e.x1, e.y1, e.x2, e.y2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 65);
}

}  // namespace

BENCHMARK(BM_FloatingPointLine);
BENCHMARK(BM_FixedPointLine);
BENCHMARK(BM_IterativeLine);
