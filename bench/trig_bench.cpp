// The table-driven fixed-point sine and cosine against the C library's cosine,
// each over all 65,536 angles.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "trig/trig.h"

namespace {

constexpr int kAngles = 65536;

// Sums every value so each call must happen; the sum is consumed once per pass.
// The function is a template argument, so it is called directly, as a caller
// of cosine or sine would call it.
template <Trig (*wave)(Angle)>
void everyAngle(benchmark::State& state)
{
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int a = -32768; a < 32768; ++a)
            sum += wave(static_cast<Angle>(a));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAngles);
}

void BM_cosine_table(benchmark::State& state)
{
    everyAngle<cosine>(state);
}

void BM_sine_table(benchmark::State& state)
{
    everyAngle<sine>(state);
}

// The same angles in radians, converted before timing starts.
template <typename Real>
std::vector<Real> radians()
{
    std::vector<Real> out;
    out.reserve(kAngles);
    for (int a = -32768; a < 32768; ++a)
        out.push_back(static_cast<Real>(a * (std::numbers::pi / 32768)));
    return out;
}

template <typename Real>
void stdCosine(benchmark::State& state)
{
    const std::vector<Real> angles = radians<Real>();
    for (auto _ : state) {
        Real sum = 0;
        for (Real r : angles)
            sum += std::cos(r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAngles);
}

void BM_std_cos_double(benchmark::State& state)
{
    stdCosine<double>(state);
}

void BM_std_cos_float(benchmark::State& state)
{
    stdCosine<float>(state);
}

}  // namespace

BENCHMARK(BM_cosine_table);
BENCHMARK(BM_sine_table);
BENCHMARK(BM_std_cos_double);
BENCHMARK(BM_std_cos_float);
