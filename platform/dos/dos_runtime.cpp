// The little of a C runtime the DOS build needs: printf to standard output,
// exit, and the memory functions the compiler may call on its own.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/bios.h"

namespace {

// Output is gathered here and written with one DOS call per buffer's worth,
// so `> OUT.TXT` works as for any DOS program.
class StandardOutput {
public:
    // Each newline leaves as CR LF, the line ending of DOS text, so "a\n" becomes three bytes.
    // Both go through putRaw, so the CR may end one write and the LF begin the next.
    void put(char c)
    {
        if (c == '\n')
            putRaw('\r');
        putRaw(c);
    }
    void flush()
    {
        if (used_ == 0)
            return;
        dos::Registers r;
        r.ax = 0x4000;  // write to a file handle
        r.bx = 1;       // standard output
        r.cx = used_;
        r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(buffer_));
        dos::dosCall(r);
        used_ = 0;
    }

private:
    // Empties a full buffer before storing, so the index stays within 0 to 127; flush sets used_
    // back to 0.
    void putRaw(char c)
    {
        if (used_ == sizeof buffer_)
            flush();
        buffer_[used_++] = c;
    }
    char buffer_[128];
    std::uint16_t used_ = 0;
};

StandardOutput standardOutput;

void putUnsigned(std::uint32_t value, unsigned base)
{
    // Ten digits hold the largest 32-bit value in base 10, 4294967295; a base below 10 would need
    // more room.
    char digits[10];
    int n = 0;
    // Digits come out from the right, so 305 is stored as 5, 0, 3 and sent backwards. The do loop
    // runs once even for 0, which prints as "0".
    do {
        const unsigned d = value % base;
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value != 0);
    while (n > 0)
        standardOutput.put(digits[--n]);
}

}  // namespace

extern "C" int printf(const char* format, ...)
{
    __builtin_va_list args;
    __builtin_va_start(args, format);
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            standardOutput.put(*p);
            continue;
        }
        switch (*++p) {
        case 's':
            for (const char* s = __builtin_va_arg(args, const char*); *s != '\0'; ++s)
                standardOutput.put(*s);
            break;
        case 'd': {
            const int value = __builtin_va_arg(args, int);
            if (value < 0)
                standardOutput.put('-');
            // Negating in unsigned arithmetic avoids signed overflow: -2147483648 gives
            // 2147483648, which int cannot hold.
            putUnsigned(value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value), 10);
            break;
        }
        case 'u': putUnsigned(__builtin_va_arg(args, unsigned), 10); break;
        case 'x': putUnsigned(__builtin_va_arg(args, unsigned), 16); break;
        case 'c': standardOutput.put(static_cast<char>(__builtin_va_arg(args, int))); break;
        case '%': standardOutput.put('%'); break;
        // The ++p above has reached the terminator; stepping back lets the loop's own ++p land on
        // it again and stop there.
        case '\0': --p; break;  // a lone % at the end
        default: standardOutput.put('%'); standardOutput.put(*p); break;
        }
    }
    __builtin_va_end(args);
    standardOutput.flush();
    return 0;
}

extern "C" [[noreturn]] void exit(int status)
{
    standardOutput.flush();
    dos::Registers r;
    // AH 4Ch ends the program with AL as its return code, so only the low byte of status survives:
    // 130 gives 4C82h, 256 gives code 0.
    r.ax = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF));
    dos::dosCall(r);
    __builtin_unreachable();
}

extern "C" void* memset(void* destination, int value, std::size_t size)
{
    auto* d = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < size; ++i)
        d[i] = static_cast<unsigned char>(value);
    return destination;
}

extern "C" void* memcpy(void* destination, const void* source, std::size_t size)
{
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < size; ++i)
        d[i] = s[i];
    return destination;
}

extern "C" void* memmove(void* destination, const void* source, std::size_t size)
{
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    // The direction keeps overlapping bytes from being overwritten before they are read: moving 4
    // bytes up by one copies the last one first.
    if (d < s) {
        for (std::size_t i = 0; i < size; ++i)
            d[i] = s[i];
    } else {
        for (std::size_t i = size; i > 0; --i)
            d[i - 1] = s[i - 1];
    }
    return destination;
}

extern "C" int memcmp(const void* a, const void* b, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    // The first differing byte decides, compared as unsigned, so 80h ranks above 7Fh. A size of 0
    // compares equal.
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != q[i])
            return p[i] < q[i] ? -1 : 1;
    return 0;
}
