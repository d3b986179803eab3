// Writes the frames of a headless run reduced to a given size, as the browser
// tests expect the page to draw them where the picture is smaller than the
// frame: frame-N.png in FRAMES_DIR becomes frame-N-WIDTHxHEIGHT.rgba (raw RGBA,
// row by row) in the same folder.
//
//   reduce_frames FRAMES_DIR WIDTH HEIGHT

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/frame_reduction.h"
#include "platform/palette.h"
#include "png_reader.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: reduce_frames FRAMES_DIR WIDTH HEIGHT\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "reduce_frames: no such size %s x %s\n", argv[2], argv[3]);
        return 2;
    }
    for (int n = 1; n <= 3; ++n) {
        const std::string name = folder + "/frame-" + std::to_string(n);
        const auto frame = testing_support::readFramePng(name + ".png");
        if (!frame) {
            std::fprintf(stderr, "reduce_frames: %s.png is no frame of the demo\n", name.c_str());
            return 1;
        }
        const platform::Frame reduced = platform::reduceFrame(*frame, width, height);
        std::vector<char> rgba;
        for (const std::uint8_t index : reduced.pixels) {
            const platform::Rgb colour = platform::kPalette[index & 15];
            rgba.insert(rgba.end(), {static_cast<char>(colour.r), static_cast<char>(colour.g),
                                     static_cast<char>(colour.b), static_cast<char>(255)});
        }
        const std::string out = name + "-" + std::to_string(width) + "x" + std::to_string(height) + ".rgba";
        std::ofstream file(out, std::ios::binary);
        file.write(rgba.data(), static_cast<std::streamsize>(rgba.size()));
        if (!file) {
            std::fprintf(stderr, "reduce_frames: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
