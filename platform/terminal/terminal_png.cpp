#include "platform/terminal/terminal_png.h"

#include <glib.h>

#include "platform/frame_reduction.h"
#include "platform/png/png_display.h"

namespace platform {

std::string encodeFramePng(const Frame& frame, int scale)
{
    return encodePng(scale == 1 ? frame : reduceFrame(frame, frame.width * scale, frame.height * scale));
}

std::string base64(const std::string& bytes)
{
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

}  // namespace platform
