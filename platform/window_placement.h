#pragma once
// Where a window driver puts the frame: scaled by a whole factor and centred,
// with black bars around it. Pure arithmetic, shared by the window drivers.

#include <algorithm>

namespace platform {

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The frame's place in an output of the given size in pixels: the largest whole
// multiple of the frame that fits, centred; in an output smaller than the frame,
// the largest rectangle of the frame's shape that fits, centred.
inline Placement placeFrame(int outWidth, int outHeight, int frameWidth, int frameHeight)
{
    if (outWidth <= 0 || outHeight <= 0)
        return {};
    long long width, height;
    if (const int scale = std::min(outWidth / frameWidth, outHeight / frameHeight); scale >= 1) {
        width = 1LL * frameWidth * scale;
        height = 1LL * frameHeight * scale;
    } else if (1LL * outWidth * frameHeight <= 1LL * outHeight * frameWidth) {
        width = outWidth;
        height = 1LL * outWidth * frameHeight / frameWidth;
    } else {
        height = outHeight;
        width = 1LL * outHeight * frameWidth / frameHeight;
    }
    return {static_cast<int>((outWidth - width) / 2), static_cast<int>((outHeight - height) / 2),
            static_cast<int>(width), static_cast<int>(height)};
}

// Where a window opens in a work area (the desktop less its panels), its
// decorations (frame and caption) adding the width and height given to its
// client area: the client area is the frame's place in what the decorations
// leave, so the frame at the largest whole scale that fits, or below its size
// the largest rectangle of its shape; the window centred, all of it inside the
// work area. A work area smaller than the decorations gets them alone, at its
// corner.
inline Placement placeWindow(const Placement& work, int decorationWidth, int decorationHeight, int frameWidth,
                             int frameHeight)
{
    const Placement client =
        placeFrame(work.width - decorationWidth, work.height - decorationHeight, frameWidth, frameHeight);
    const int width = client.width + decorationWidth;
    const int height = client.height + decorationHeight;
    return {work.x + std::max(0, (work.width - width) / 2), work.y + std::max(0, (work.height - height) / 2), width,
            height};
}

}  // namespace platform
