#pragma once
// The texts of grapherrormsg, shared by every build.

#include <cstdint>

namespace platform {

struct ErrorText {
    const char* words;  // the message, or nullptr for a code without a text of its own
    bool namesFile;     // the message goes on with the file concerned, in brackets
};

ErrorText errorText(std::int16_t code);

}  // namespace platform
