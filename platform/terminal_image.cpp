/*
 * Turns a frame into a palette PNG and wraps PNG bytes in the terminal escape sequence of the
 * kitty or iTerm2 image protocol. encodeFramePng makes the bytes; kittyImage and iterm2Image each
 * carry such bytes as base64 text. No state is kept between calls.
 */
#include "platform/terminal_image.h"

#include <glib.h>
#include <png.h>

#include <vector>

#include "platform/palette.h"
#include "platform/terminal_canvas.h"

namespace platform {

namespace {

std::string base64(const std::string& bytes)
{
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

}  // namespace

std::string encodeFramePng(const Frame& frame, int scale)
{
    const Frame image = scale == 1 ? frame : reduceFrame(frame, frame.width * scale, frame.height * scale);
    png_color colormap[kPalette.size()];
    for (std::size_t i = 0; i < kPalette.size(); ++i)
        colormap[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(kPalette.size());
    png_alloc_size_t size = 0;
    std::string out;
    // This first call only measures, putting the bytes needed into size; the second one writes
    // them. If either fails, the returned string is empty.
    if (png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, colormap)) {
        out.resize(size);
        if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, colormap))
            size = 0;
        out.resize(size);
    }
    png_image_free(&png);
    return out;
}

std::string kittyImage(const std::string& png)
{
    constexpr std::size_t kChunk = 4096;  // base64 characters, a multiple of 4
    const std::string data = base64(png);
    std::string out;
    // The at == 0 test gives an empty PNG one chunk too. 10000 characters go out as 4096, 4096 and
    // 1808, marked m=1, m=1 and m=0.
    for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool last = at + kChunk >= data.size();
        out += at == 0 ? "\033_Ga=T,f=100,q=2," : "\033_G";
        out += last ? "m=0;" : "m=1;";
        out += data.substr(at, kChunk);
        out += "\033\\";
    }
    return out;
}

std::string iterm2Image(const std::string& png, int width, int height)
{
    // The size field counts the PNG's own bytes, not the longer base64 text.
    return "\033]1337;File=inline=1;size=" + std::to_string(png.size()) +
           ";width=" + std::to_string(width) + "px;height=" + std::to_string(height) +
           "px;preserveAspectRatio=0:" + base64(png) + "\a";
}

}  // namespace platform
