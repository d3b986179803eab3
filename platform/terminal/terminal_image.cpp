/*
 * Encodes a frame as a PNG and wraps PNG bytes, in base64, in the escape sequences of two image
 * protocols. The functions only build strings: placing the cursor and writing to the terminal are
 * left to the caller.
 */
#include "platform/terminal/terminal_image.h"

#include <glib.h>

#include <vector>

#include "platform/frame_reduction.h"
#include "platform/png/png_display.h"

#include "platform/terminal/terminal_canvas.h"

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
    return encodePng(scale == 1 ? frame : reduceFrame(frame, frame.width * scale, frame.height * scale));
}

std::string kittyImage(const std::string& png)
{
    constexpr std::size_t kChunk = 4096;  // base64 characters, a multiple of 4
    const std::string data = base64(png);
    std::string out;
    // Testing at == 0 gives an empty PNG one closing chunk too. 10000 characters go as 4096 and
    // 4096 with m=1, then 1808 with m=0; the image's own keys lead the first chunk only.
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
    return "\033]1337;File=inline=1;size=" + std::to_string(png.size()) +
           ";width=" + std::to_string(width) + "px;height=" + std::to_string(height) +
           "px;preserveAspectRatio=0:" + base64(png) + "\a";
}

}  // namespace platform
