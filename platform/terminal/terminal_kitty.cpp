#include "platform/terminal/terminal_kitty.h"

#include "platform/png/png_encode.h"
#include "platform/terminal/terminal_base64.h"

namespace platform {

std::string kittyImage(const std::string& png)
{
    constexpr std::size_t kChunk = 4096;  // base64 characters, a multiple of 4
    const std::string data = base64(png);
    std::string out;
    for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool last = at + kChunk >= data.size();
        out += at == 0 ? "\033_Ga=T,f=100,q=2," : "\033_G";
        out += last ? "m=0;" : "m=1;";
        out += data.substr(at, kChunk);
        out += "\033\\";
    }
    return out;
}

std::string KittyOutput::draw(const Frame& frame)
{
    // The images shown before go first, so they do not pile up.
    return "\033_Ga=d\033\\" + cursorTo(layout_.left, layout_.top) +
           kittyImage(encodeScaledPng(frameForLayout(frame, layout_), layout_.scale));
}

}  // namespace platform
