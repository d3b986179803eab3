#pragma once
// Graphics mode for a benchmark, on the headless png driver in a temporary
// directory of its own. No key is read while it is open, so no frame is written
// unless a benchmark asks for one.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "trig/trig.h"

namespace bench {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Opens 640 x 480 graphics mode with VGADEMO_DRIVER=png:<temp dir>; closes it when
// it goes. On failure the benchmark is skipped with the layer's message.
class GraphicsSession {
public:
    explicit GraphicsSession(benchmark::State& state);
    ~GraphicsSession();
    GraphicsSession(const GraphicsSession&) = delete;
    GraphicsSession& operator=(const GraphicsSession&) = delete;

    bool ok() const { return ok_; }
    const std::string& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    bool ok_ = false;
};

// A waveform screen exactly as the layer shows it: drawn, shown once through
// the png driver and read back. Empty (0 x 0) on failure, with the benchmark
// skipped.
platform::Frame waveformScreenFrame(benchmark::State& state, const char* caption, Trig (*wave)(Angle));
// The demo's first screen ("Sin") and its second ("Cos").
platform::Frame sineScreenFrame(benchmark::State& state);
platform::Frame cosineScreenFrame(benchmark::State& state);

// The screen centre the demo draws around: (319, 239).
constexpr std::int16_t kCenterX = 319;
constexpr std::int16_t kCenterY = 239;

}  // namespace bench
