#pragma once
// Reads a fuzzer's input as a stream of small values. Past the end every value
// is 0, so any input decodes to something.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::size_t left() const { return empty() ? 0 : size_ - pos_; }

    std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }

    std::int16_t int16()
    {
        const unsigned low = byte();
        const unsigned high = byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
    }

    // A length byte, then up to that many bytes (NUL bytes included).
    std::string text(std::size_t maxLength)
    {
        const std::size_t length = byte() % (maxLength + 1);
        std::string s;
        while (s.size() < length && !empty())
            s += static_cast<char>(byte());
        return s;
    }

    // Everything not read yet.
    std::string rest()
    {
        std::string s(reinterpret_cast<const char*>(data_) + pos_, left());
        pos_ = size_;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Printable ASCII on one line, not empty and not longer than maxLength.
inline bool isOnePrintableLine(const std::string& s, std::size_t maxLength)
{
    if (s.empty() || s.size() > maxLength)
        return false;
    for (const char c : s)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

}  // namespace fuzzing

// A broken promise: say which, and crash so the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
