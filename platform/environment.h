#pragma once
// The program's environment, as UTF-8 on every system.

#include <optional>
#include <string>

namespace platform {

// The variable's value, or nothing if it is not set. On Windows it is read
// from the wide environment, as the narrow one is in the ANSI code page, which
// may not hold the name of a folder.
std::optional<std::string> environmentValue(const char* name);

}  // namespace platform
