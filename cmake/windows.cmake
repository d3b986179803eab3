# The Windows program, cross-built with mingw-w64 (cmake/mingw-w64.cmake):
# vgademo.exe, linked statically, with the png driver and the window driver of
# Win32 and GDI, and vgademo.com, the console's way into it. The png driver encodes with the Windows Imaging Component, so
# no library beyond the system's is needed; the terminal driver is not built
# for Windows. Included from the root CMakeLists.txt.

# Unicode Win32 calls (CreateFileW, ...), and the slimmer windows.h.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# The pure code, the graphics layer, the driver table and the program, as in
# the Linux build.
include(cmake/vgademo_core.cmake)

# The drivers: png and the Win32/GDI window.
add_subdirectory(platform/png)
add_subdirectory(platform/gdi)
target_link_libraries(vga_drivers PUBLIC vga_driver_png vga_driver_gdi)

# A GUI program with its console set-up, vgademo.com and the resources.
add_subdirectory(platform/windows)

include(packaging/windows_packaging.cmake)

# The unit tests, built with GoogleTest from Debian's sources where they are
# found (tests/windows/CMakeLists.txt).
include(CTest)
set(googletest_source /usr/src/googletest CACHE PATH "GoogleTest's sources, built with the Windows program's tests")
if(BUILD_TESTING)
  if(EXISTS ${googletest_source}/CMakeLists.txt)
    add_subdirectory(tests/windows)
  else()
    message(STATUS "The tests are left out: GoogleTest's sources were not found in ${googletest_source} "
      "(tools/install-deps --test installs them)")
  endif()
endif()
