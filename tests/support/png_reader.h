#pragma once
// Reads a frame written by the png driver back as palette indices.

#include <optional>
#include <string>

#include "platform/display.h"

namespace testing_support {

// The image mapped back onto the default palette, or nothing if the file is no
// readable PNG or holds a colour outside the palette.
std::optional<platform::Frame> readFramePng(const std::string& path);

// The PNG colour type from the file's header (3: indexed), or -1.
int pngColourType(const std::string& path);

}  // namespace testing_support
