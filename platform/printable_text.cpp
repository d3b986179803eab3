/*
 * Decodes the text one UTF-8 sequence at a time, copying it or putting '?' in its place.
 */
#include "platform/printable_text.h"

#include "platform/utf8.h"

namespace platform {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

}  // namespace

std::string printableText(std::string_view text)
{
    std::string out;
    // Always enough: no step adds more bytes than it takes.
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, codePoint);
        if (length == 0) {
            out += '?';  // a broken sequence: each of its bytes a '?'
            text.remove_prefix(1);
            continue;
        }
        // Tested decoded, so C2 9B (U+009B) gives one '?', not two.
        if (isControl(codePoint))
            out += '?';
        else
            out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace platform
