# The Windows program, cross-built with mingw-w64 (platform/windows/mingw-w64.cmake):
# vgademo.exe, linked statically, with its own driver table. The png driver
# encodes with the Windows Imaging Component, so no library beyond the
# system's is needed; the terminal driver is not built for Windows. Included
# from the root CMakeLists.txt.

# Link-time optimisation, as in the Linux build, so putpixel and the table
# cosine are inlined into the loops that call them.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ipo_supported LANGUAGES CXX)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ${ipo_supported})
endif()

# Unicode Win32 calls (CreateFileW, ...), and the slimmer windows.h.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

add_library(vga_trig STATIC trig/trig.cpp)
target_include_directories(vga_trig PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_library(vga_lines STATIC lines/parametric_lines.cpp lines/iterative_line.cpp)
target_include_directories(vga_lines PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# The graphics layer without its driver table, so tests can supply their own.
add_library(vga_platform_core STATIC
  platform/graphics.cpp
  platform/font8x8.cpp
  platform/driver_choice.cpp
  platform/png/png_display.cpp
  platform/png/png_file_wic.cpp)
target_include_directories(vga_platform_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vga_platform_core PUBLIC windowscodecs ole32 uuid)

# The driver table and the drivers built into it: the png driver always.
add_library(vga_drivers OBJECT platform/drivers.cpp)
target_link_libraries(vga_drivers PUBLIC vga_platform_core)
# The window driver, Win32 and GDI: system libraries only.
target_sources(vga_drivers PRIVATE platform/gdi/gdi_display.cpp platform/gdi/gdi_keys.cpp)
target_link_libraries(vga_drivers PUBLIC gdi32)
target_compile_definitions(vga_drivers PUBLIC VGADEMO_GDI_DRIVER)

target_link_libraries(vga_lines PUBLIC vga_platform_core)

add_library(vga_screens STATIC demo/screens.cpp)
target_link_libraries(vga_screens PUBLIC vga_trig vga_lines vga_platform_core)

add_executable(vgademo demo/main.cpp)
target_link_libraries(vgademo PRIVATE vga_screens vga_drivers)

include(packaging/windows_packaging.cmake)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()
