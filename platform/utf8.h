#pragma once
// Reading UTF-8 text one character at a time, strictly: what is not
// well-formed UTF-8 is never taken for a character.

#include <cstddef>
#include <string_view>

namespace platform {

// The length of the well-formed UTF-8 sequence at the start of text, with its
// code point in codePoint; 0 if text does not start with one (empty, a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, or cut short).
inline std::size_t decodeUtf8(std::string_view text, char32_t& codePoint)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0, minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, value = lead & 0x1f, minimum = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, value = lead & 0x0f, minimum = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, value = lead & 0x07, minimum = 0x10000;
    else
        return 0;
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3f);
    }
    const bool surrogate = value >= 0xd800 && value <= 0xdfff;
    if (value < minimum || surrogate || value > 0x10ffff)
        return 0;
    codePoint = value;
    return length;
}

}  // namespace platform
