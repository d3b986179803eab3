#pragma once
// A display for tests: keys come from a script, and every frame shown is kept.
// The graphics tests' driver table holds it as "script", beside the real "png".

#include <deque>
#include <vector>

#include "platform/display.h"

namespace testing_support {

struct Script {
    std::deque<platform::Key> keys;      // handed out in order; Enter once they run out
    std::vector<platform::Frame> shown;  // a copy of each frame shown
    int opened = 0;
    int closed = 0;
};

// The script of the display that VGADEMO_DRIVER=script opens.
Script& script();

}  // namespace testing_support
