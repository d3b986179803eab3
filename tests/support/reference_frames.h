#pragma once
// The demo's three screens as the Linux program draws them, the frames every
// other display is compared with.

#include <string>
#include <vector>

#include "platform/display.h"

namespace testing_support {

// Runs the program (its path) headless with the png driver in a scratch folder
// and reads the three frames back as palette indices. On failure returns fewer
// than three and says why in error.
std::vector<platform::Frame> renderReferenceFrames(const std::string& program, std::string& error);

}  // namespace testing_support
