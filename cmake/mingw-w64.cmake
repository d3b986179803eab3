# Cross-builds the Windows program on Debian with mingw-w64 (the windows
# preset uses this file as its toolchain):
#   cmake --preset windows && cmake --build --preset windows
# The -posix compilers, because the default ones have no std::thread. The
# program is linked statically (libgcc, libstdc++, winpthread), so vgademo.exe
# needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_target x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would otherwise report the build machine's Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} "")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the cross-built tests under Wine where it is installed.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VGADEMO_WINE wine)
  if(VGADEMO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VGADEMO_WINE})
  endif()
endif()
