#pragma once
// Text from outside (a folder name, say) made safe to print on a terminal.

#include <string>
#include <string_view>

namespace platform {

// The text with every character a terminal could act on replaced by '?': the
// control characters (C0, DEL and C1, raw or encoded in UTF-8) and every byte
// that is not part of well-formed UTF-8. Printable characters, non-ASCII ones
// included, stay as they are.
std::string printableText(std::string_view text);

}  // namespace platform
