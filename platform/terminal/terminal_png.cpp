#include "platform/terminal/terminal_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <vector>

#include "platform/palette.h"
#include "platform/png/png_display.h"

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

std::string encodeFramePng(const Frame& frame, int scale)
{
    if (scale == 1)
        return encodePng(frame);
    std::vector<png_byte> row((static_cast<std::size_t>(frame.width) * scale + 1) / 2);
    std::string out;
    if (!writeScaledPng({frame, scale, row, out}))
        out.clear();
    return out;
}

std::string base64(const std::string& bytes)
{
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes gives four digits: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        // One byte left gives two digits and two pads, so "M" becomes "TQ=="; two bytes left give
        // one pad.
        out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        out += left > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

}  // namespace platform
