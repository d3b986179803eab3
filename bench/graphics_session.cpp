/*
 * Produces ready frames for the benchmarks by drawing a waveform screen through the graphics layer
 * onto the png driver, then reading the written file back. A session makes its directory first,
 * names it in VGADEMO_DRIVER and only then calls initgraph, which opens the driver named there. A
 * failure at any step skips the benchmark and reaches the caller as an empty frame.
 */
#include "graphics_session.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "demo/screens.h"
#include "platform/graphics.h"
#include "png_reader.h"
#include "trig/trig.h"

namespace bench {

TempDir::TempDir()
{
    std::error_code ec;
    // mkdtemp replaces the X's in place, so pattern holds the real name only once it succeeds;
    // until then path_ stays empty, which ok() tests.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vgademo-bench-XXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TempDir::~TempDir()
{
    if (ok()) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

GraphicsSession::GraphicsSession(benchmark::State& state)
{
    if (!dir_.ok()) {
        state.SkipWithError("cannot create a temporary directory");
        return;
    }
    ::setenv("VGADEMO_DRIVER", ("png:" + dir_.path()).c_str(), 1);
    std::int16_t driver = kDriverVga;
    std::int16_t mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    const std::int16_t error = graphresult();
    if (error != kGraphOk) {
        state.SkipWithError(grapherrormsg(error));
        return;
    }
    ok_ = true;
}

GraphicsSession::~GraphicsSession()
{
    // Runs after a failed constructor body too. dir_ is destroyed after this, so the directory
    // outlasts graphics mode.
    closegraph();
}

platform::Frame waveformScreenFrame(benchmark::State& state, const char* caption, Trig (*wave)(Angle))
{
    GraphicsSession session(state);
    if (!session.ok())
        return {};
    DrawWaveformScreen(caption, wave, kCenterX, kCenterY);
    getch();  // the png driver writes frame-1.png and answers Enter
    // Read while session lives, since its directory goes with it.
    std::optional<platform::Frame> frame = testing_support::readFramePng(session.dir() + "/frame-1.png");
    if (!frame) {
        state.SkipWithError("cannot read the shown frame back");
        return {};
    }
    // The png keeps the pixels only; the caption goes beside them as the
    // layer keeps it, for the terminal's block symbols to write as text.
    frame->texts.push_back({5, 5, 15, caption});
    return std::move(*frame);
}

platform::Frame sineScreenFrame(benchmark::State& state)
{
    return waveformScreenFrame(state, "Sin", sine);
}

platform::Frame cosineScreenFrame(benchmark::State& state)
{
    return waveformScreenFrame(state, "Cos", cosine);
}

}  // namespace bench
