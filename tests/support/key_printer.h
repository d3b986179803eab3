#pragma once
// How GoogleTest prints a key in a failure: "character 13", "extended 72",
// "quit 0". Found by argument-dependent lookup wherever this header is included.

#include <ostream>

#include "platform/display.h"

namespace platform {

inline void PrintTo(const Key& key, std::ostream* os)
{
    switch (key.kind) {
    case Key::Kind::character: *os << "character " << key.code; return;
    case Key::Kind::extended: *os << "extended " << key.code; return;
    case Key::Kind::quit: *os << "quit " << key.code; return;
    }
    *os << "kind " << static_cast<int>(key.kind) << " code " << key.code;
}

}  // namespace platform
