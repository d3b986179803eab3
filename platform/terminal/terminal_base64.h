#pragma once
// Bytes in base64, as the kitty and iTerm2 images carry their PNG. libchafa
// 1.12 sends those images as raw pixels or TIFF, 500 times larger, and its
// kitty chunks lose the last byte's low bits (an alpha of 243 every 128
// pixels), so the driver makes them itself from platform/png/png_encode.h.

#include <string>

namespace platform {

// Bytes in base64, with padding.
std::string base64(const std::string& bytes);

}  // namespace platform
