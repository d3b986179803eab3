/*
 * Gets the demo's frames by running the program once with the png driver pointed at a scratch
 * folder and reading the files back in order, stopping at the first failure.
 */
#include "reference_frames.h"

#include "files.h"
#include "png_reader.h"
#include "process.h"

namespace testing_support {

std::vector<platform::Frame> renderReferenceFrames(const std::string& program, std::string& error)
{
    std::vector<platform::Frame> frames;
    // The folder goes when this function returns, so the images are read into memory before then.
    const ScratchDir dir("reference");
    const auto run = runProgram({program}, {"VGADEMO_DRIVER=png:" + dir.string()});
    if (run.exitStatus != 0) {
        error = "the headless run ended with status " + std::to_string(run.exitStatus) + ": " + run.err;
        return frames;
    }
    for (const char* name : {"frame-1.png", "frame-2.png", "frame-3.png"}) {
        auto frame = readFramePng((dir / name).string());
        if (!frame) {
            error = std::string("no readable ") + name;
            return frames;
        }
        frames.push_back(std::move(*frame));
    }
    return frames;
}

}  // namespace testing_support
