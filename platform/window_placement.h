#pragma once
// Where a window driver puts the frame: scaled by a whole factor and centred,
// with black bars around it. Pure arithmetic, shared by the window drivers.

#include <algorithm>

namespace platform {

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The factor a window opens at: the largest whole one at which the frame fits
// the usable desktop, and at least 1.
inline int windowScale(int usableWidth, int usableHeight, int frameWidth, int frameHeight)
{
    return std::max(1, std::min(usableWidth / frameWidth, usableHeight / frameHeight));
}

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

}  // namespace platform
