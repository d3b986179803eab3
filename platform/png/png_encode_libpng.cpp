#include "platform/png/png_encode.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/palette.h"

namespace platform {

namespace {

void appendTo(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// One row of the frame, each pixel repeated scale times, packed two to a byte.
void packRow(const Frame& frame, int y, int scale, std::vector<png_byte>& row)
{
    std::fill(row.begin(), row.end(), 0);
    for (std::size_t x = 0; x < static_cast<std::size_t>(frame.width) * scale; ++x) {
        const int colour = frame.at(static_cast<int>(x) / scale, y) & 15;
        row[x / 2] |= static_cast<png_byte>(x % 2 == 0 ? colour << 4 : colour);
    }
}

// The frame enlarged by scale, and where its PNG goes: one row of the
// enlarged image at a time, and the bytes made.
struct ScaledPng {
    const Frame& frame;
    int scale;
    std::vector<png_byte>& row;
    std::string& out;
};

void writeScaledRows(png_structp png, png_infop info, const ScaledPng& image)
{
    png_set_write_fn(png, &image.out, appendTo, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.frame.width * image.scale),
                 static_cast<png_uint_32>(image.frame.height * image.scale), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[kPalette.size()];
    for (std::size_t i = 0; i < kPalette.size(); ++i)
        palette[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
    png_set_PLTE(png, info, palette, static_cast<int>(kPalette.size()));
    // As the headless frames are made: speed over size.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_NO_FILTERS);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < image.frame.height; ++y) {
        packRow(image.frame, y, image.scale, image.row);
        for (int i = 0; i < image.scale; ++i)
            png_write_row(png, image.row.data());
    }
    png_write_end(png, info);
}

// The enlarged frame as a 4-bit indexed PNG, so that no more than a row of it
// is ever held. libpng reports an error by a jump back here, so nothing here
// changes after the jump is set.
bool writeScaledPng(const ScaledPng& image)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    writeScaledRows(png, info, image);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string encodePng(const Frame& frame)
{
    png_color colormap[kPalette.size()];
    for (std::size_t i = 0; i < kPalette.size(); ++i)
        colormap[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    // Speed over size: a frame is written for every key read, and the faster
    // compression costs about a fifth more bytes on these mostly black screens.
    image.flags = PNG_IMAGE_FLAG_FAST;
    image.colormap_entries = static_cast<png_uint_32>(kPalette.size());
    // With 16 colormap entries libpng writes a 4-bit palette image.
    // Written once into room for the largest possible result, left
    // uninitialised: most of it is never touched, so never paged in.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    const std::unique_ptr<char[]> room(new char[size]);
    if (!png_image_write_to_memory(&image, room.get(), &size, 0, frame.pixels.data(), 0, colormap))
        size = 0;
    png_image_free(&image);
    return std::string(room.get(), size);
}

std::string encodeScaledPng(const Frame& frame, int scale)
{
    if (scale == 1)
        return encodePng(frame);
    std::vector<png_byte> row((static_cast<std::size_t>(frame.width) * scale + 1) / 2);
    std::string out;
    if (!writeScaledPng({frame, scale, row, out}))
        out.clear();
    return out;
}

}  // namespace platform
