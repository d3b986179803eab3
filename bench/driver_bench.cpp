// The display drivers' cost of one frame: the demo's "Sin" screen as each
// driver gets it from getch.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "graphics_session.h"
#include "platform/display.h"

namespace {

// Encoded and written as the png driver writes every frame: a temporary file,
// flushed to the disk, then renamed into place.
void BM_png_frame(benchmark::State& state)
{
    const platform::Frame frame = bench::sineScreenFrame(state);
    if (frame.pixels.empty())
        return;  // already skipped with the reason
    bench::TempDir dir;
    if (!dir.ok()) {
        state.SkipWithError("cannot create a temporary directory");
        return;
    }
    const std::string path = dir.path() + "/frame.png";
    std::string reason;
    for (auto _ : state) {
        if (!platform::writeFramePng(path, frame, reason)) {
            state.SkipWithError(reason.c_str());
            break;
        }
    }
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    state.counters["bytes"] = ec ? 0.0 : static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_png_frame)->Unit(benchmark::kMicrosecond);

// BM_terminal_frame (the terminal driver's show of the same frame, with its
// output sent to a pipe or /dev/null) and BM_window_present (the window
// driver's upload and present) belong here, beside BM_png_frame, built on
// bench::sineScreenFrame so all three drivers are measured on one frame.
