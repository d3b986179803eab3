/*
 * Turns a PNG back into palette indices by having libpng expand it to RGB and looking each colour
 * up in kPalette. The colour type is read from the raw header instead, because the expanded pixels
 * no longer show it.
 */
#include "png_reader.h"

#include <png.h>

#include <fstream>
#include <vector>

#include "platform/palette.h"

namespace testing_support {

std::optional<platform::Frame> readFramePng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    platform::Frame frame(static_cast<int>(image.width), static_cast<int>(image.height));
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        // Three bytes to a pixel: pixel 2 takes rgb[6], rgb[7] and rgb[8].
        const platform::Rgb colour{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
        std::size_t index = 0;
        while (index < platform::kPalette.size() && !(platform::kPalette[index] == colour))
            ++index;
        if (index == platform::kPalette.size())
            return std::nullopt;
        frame.pixels[i] = static_cast<std::uint8_t>(index);
    }
    return frame;
}

int pngColourType(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Signature 8, chunk length 4, type 4, width 4, height 4 and bit depth 1 put the colour type
    // at offset 25.
    char header[26] = {};
    if (!in.read(header, sizeof header))
        return -1;
    return static_cast<unsigned char>(header[25]);
}

}  // namespace testing_support
