#pragma once
// The chunks of a PNG file's bytes, for tests that look at more than the pixels
// (the palette as stored, the header's bit depth).

#include <cstdint>
#include <string>

namespace testing_support {

inline std::uint32_t pngBigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The data of the first chunk of that type ("IHDR", "PLTE", ...), or empty.
inline std::string pngChunk(const std::string& png, const std::string& type)
{
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = pngBigEndian32(png, at);
        if (png.compare(at + 4, 4, type) == 0)
            return png.substr(at + 8, length);
        at += 12 + static_cast<std::size_t>(length);
    }
    return {};
}

}  // namespace testing_support
