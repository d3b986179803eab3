/*
 * Turns an icon bitmap stored bottom row first into pixels stored top row first, checking its
 * header and size before any pixel is read and giving empty pixels for what it does not accept.
 */
#include "platform/sdl/window_icon.h"

namespace platform {

extern const unsigned char kWindowIconBitmap[];
extern const std::size_t kWindowIconBitmapSize;

namespace {

// Joined byte by byte, so neither the alignment of p nor the machine's byte order matters.
std::uint32_t little32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

IconPixels decodeIconBitmap(const unsigned char* bitmap, std::size_t size)
{
    constexpr std::size_t kHeader = 40;
    // The size is tested first, so the header fields are read only when all 40 bytes are there.
    if (size < kHeader || little32(bitmap) != kHeader || (bitmap[14] | bitmap[15] << 8) != 32)
        return {};
    const auto width = static_cast<std::int32_t>(little32(bitmap + 4));
    const auto height = static_cast<std::int32_t>(little32(bitmap + 8)) / 2;  // the mask's rows counted too
    // With both sides at most 256, the product stays within 65536 and cannot overflow int.
    if (width <= 0 || width > 256 || height <= 0 || height > 256 ||
        size < kHeader + std::size_t{4} * static_cast<std::size_t>(width * height))
        return {};
    IconPixels icon{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
    // Rows are flipped: at height 64, y = 0 reads stored row 63.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            icon.argb[static_cast<std::size_t>(y * width + x)] =
                little32(bitmap + kHeader + 4 * static_cast<std::size_t>((height - 1 - y) * width + x));
    return icon;
}

IconPixels windowIcon()
{
    return decodeIconBitmap(kWindowIconBitmap, kWindowIconBitmapSize);
}

}  // namespace platform
