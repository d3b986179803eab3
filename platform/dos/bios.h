#pragma once
// Calls into the BIOS and DOS, and the VGA's ports, for the DOS build.
// Registers a call does not return are saved around it: some BIOSes change
// BP, SI or DI, and the compiled code keeps 32-bit values in them.

#include <cstdint>

namespace dos {

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// INT 10h (video), INT 16h (keyboard) and INT 21h (DOS), with AX, BX, CX and
// DX in and out.
#define VGADEMO_SOFTWARE_INTERRUPT(name, number)                                                \
    inline Registers name(Registers r)                                                         \
    {                                                                                          \
        asm volatile("pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\t"                           \
                     "int $" #number "\n\t"                                                    \
                     "popl %%edi\n\tpopl %%esi\n\tpopl %%ebp"                                  \
                     : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)                          \
                     :                                                                         \
                     : "memory", "cc");                                                        \
        return r;                                                                              \
    }
VGADEMO_SOFTWARE_INTERRUPT(videoBios, 0x10)
VGADEMO_SOFTWARE_INTERRUPT(keyboardBios, 0x16)
VGADEMO_SOFTWARE_INTERRUPT(dosCall, 0x21)
#undef VGADEMO_SOFTWARE_INTERRUPT

inline void outWord(std::uint16_t port, std::uint16_t value)
{
    asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}

inline void outByte(std::uint16_t port, std::uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline std::uint8_t inByte(std::uint16_t port)
{
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// Memory outside the program's segment (the VGA's, A000:0000 on, the text
// screen's, the BIOS's data), reached through FS: bytes that the compiler
// addresses with an FS segment prefix.
using VideoByte = volatile std::uint8_t __attribute__((address_space(257)));

inline void pointFsAt(std::uint16_t segment)
{
    asm volatile("movw %w0, %%fs" : : "r"(segment));
}

inline void pointFsAtVideoMemory()
{
    pointFsAt(0xA000);
}

inline VideoByte* videoMemory(std::uint16_t offset)
{
    return reinterpret_cast<VideoByte*>(static_cast<std::uintptr_t>(offset));
}

// Writes the value to the first `words` words of the VGA's memory with one
// REP STOSW, through ES, which the compiled code expects to stay its own.
inline void fillVideoMemory(std::uint16_t words, std::uint16_t value)
{
    asm volatile("pushw %%es\n\t"
                 "movw %w2, %%es\n\t"
                 "xorw %%di, %%di\n\t"
                 "rep stosw\n\t"
                 "popw %%es"
                 : "+c"(words)
                 : "a"(value), "r"(static_cast<std::uint16_t>(0xA000))
                 : "edi", "memory");
}

}  // namespace dos
