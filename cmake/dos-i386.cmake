# Cross-builds the DOS program, a flat .COM for a 386 or later with VGA:
#   cmake -S . -B build-dos --toolchain cmake/dos-i386.cmake   (or: cmake --preset dos)
# clang compiles for 16-bit real mode (-m16: 386 code with operand and address
# prefixes), ld.lld links it at offset 100h into a flat binary, nasm
# assembles the start-up. No C or C++ library of the target is used: the few
# standard headers the code includes are stand-ins in platform/dos/include.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(VGADEMO_DOS ON)

find_program(VGADEMO_DOS_CLANG NAMES clang++-14 clang++ REQUIRED)
find_program(VGADEMO_DOS_LLD NAMES ld.lld-14 ld.lld REQUIRED)
find_program(VGADEMO_DOS_NASM NAMES nasm REQUIRED)
set(CMAKE_CXX_COMPILER ${VGADEMO_DOS_CLANG})
set(CMAKE_CXX_COMPILER_TARGET i386-pc-none-elf)
set(CMAKE_ASM_NASM_COMPILER ${VGADEMO_DOS_NASM})
set(CMAKE_LINKER ${VGADEMO_DOS_LLD})

set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
-nostdlib -nostdinc -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables")

# The compiler checks cannot link a program: that needs the start-up and the
# linker script of cmake/dos.cmake.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
