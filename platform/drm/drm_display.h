#pragma once
// The Linux console's graphics through KMS/DRM (libdrm): the frame full-screen
// in exact pixels, keys from the console.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

// libdrm's file, as the dynamic linker looks for it: named where it is missing.
inline constexpr char kDrmLibraryFile[] = "libdrm.so.2";

// arg: the card's device ("/dev/dri/card1"); empty for the first card with a
// connected screen.
std::unique_ptr<Display> openDrmDisplay(const std::string& arg, const Frame& frame, std::int16_t& error);

// The same for the automatic choice: only where standard input is a Linux
// virtual console (not over SSH, not in a desktop's terminal).
std::unique_ptr<Display> openDrmDisplayAutomatically(const std::string& arg, const Frame& frame,
                                                     std::int16_t& error);

}  // namespace platform
