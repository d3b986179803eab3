#pragma once
// The window's icon: the Windows program's sine icon (platform/windows/vgademo.ico)
// at 64 pixels, whose bitmap is compiled into the program by the build.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // top row first, 0xAARRGGBB
};

// The icon decoded from the bitmap compiled in; empty if it is not the
// 32-bit bitmap expected.
IconPixels windowIcon();

// The same from the bitmap of an icon file's entry (a header, then rows of
// 32-bit pixels from the bottom up, then the mask, which the alpha makes
// redundant).
IconPixels decodeIconBitmap(const unsigned char* bitmap, std::size_t size);

}  // namespace platform
