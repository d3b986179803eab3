#pragma once
// A frame as a 4-bit indexed PNG in the default palette, in memory: what the
// headless driver writes to its files and the terminal's kitty and iTerm2
// images carry. Linux makes it with libpng (png_encode_libpng.cpp), Windows
// with the Windows Imaging Component (png_file_wic.cpp).

#include <string>

#include "platform/display.h"

namespace platform {

// The frame as a PNG; empty if the encoder could not make it.
std::string encodePng(const Frame& frame);

// The same with each pixel repeated scale x scale times, made a row at a time
// so that no enlarged frame is ever held; empty if it could not be made.
std::string encodeScaledPng(const Frame& frame, int scale);

}  // namespace platform
