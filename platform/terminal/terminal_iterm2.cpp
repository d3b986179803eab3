/*
 * Sends each frame as one escape sequence: cursor move, then a base64 PNG.
 */
#include "platform/terminal/terminal_iterm2.h"

#include "platform/png/png_encode.h"
#include "platform/terminal/terminal_base64.h"

namespace platform {

std::string iterm2Image(const std::string& png, int width, int height)
{
    // The size field counts the PNG's bytes before base64.
    return "\033]1337;File=inline=1;size=" + std::to_string(png.size()) +
           ";width=" + std::to_string(width) + "px;height=" + std::to_string(height) +
           "px;preserveAspectRatio=0:" + base64(png) + "\a";
}

std::string Iterm2Output::draw(const Frame& frame)
{
    const Frame picture = frameForLayout(frame, layout_);
    // Dimensions come from the fitted picture: 320 pixels wide at scale 2 is declared as 640px.
    return cursorTo(layout_.left, layout_.top) +
           iterm2Image(encodeScaledPng(picture, layout_.scale), picture.width * layout_.scale,
                       picture.height * layout_.scale);
}

}  // namespace platform
