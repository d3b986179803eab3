# The targets every build shares (the Linux program from the root
# CMakeLists.txt, the Windows program from cmake/windows.cmake, the web page
# from cmake/web.cmake). Each build then picks its drivers: it adds their
# folders below platform/ and links their libraries into vga_drivers.
# driver_table names the build's table of drivers (platform/drivers.cpp unless
# set before this file is included).

# Pure code: no platform calls beyond the graphics operations.
add_library(vga_trig STATIC trig/trig.cpp)
target_include_directories(vga_trig PUBLIC ${PROJECT_SOURCE_DIR})

add_library(vga_lines STATIC lines/parametric_lines.cpp lines/iterative_line.cpp)
target_include_directories(vga_lines PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vga_lines PUBLIC vga_platform_core)

add_library(vga_screens STATIC demo/screens.cpp)
target_link_libraries(vga_screens PUBLIC vga_trig vga_lines vga_platform_core)

# The graphics layer without its driver table, so tests can supply their own.
add_library(vga_platform_core STATIC
  platform/graphics.cpp
  platform/error_messages.cpp
  platform/font8x8.cpp
  platform/frame_reduction.cpp
  platform/keys.cpp
  platform/driver_choice.cpp
  platform/environment.cpp
  platform/printable_text.cpp)
target_include_directories(vga_platform_core PUBLIC ${PROJECT_SOURCE_DIR})

# The driver table; each build links the drivers it picks into it. Linked as
# objects into each program, so the layer always finds the table.
if(NOT DEFINED driver_table)
  set(driver_table platform/drivers.cpp)
endif()
add_library(vga_drivers OBJECT ${driver_table})
target_link_libraries(vga_drivers PUBLIC vga_platform_core)

add_executable(vgademo demo/main.cpp)
target_link_libraries(vgademo PRIVATE vga_screens vga_drivers)
# The Linux program carries the little of the C++ library it uses: loading
# and relocating the whole shared one is about a tenth of a headless run and
# 0.8 MB of its memory. (Everything it loads at run time, SDL and libchafa,
# is C.) The sanitizers want the shared one.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VGADEMO_SANITIZE)
  target_link_options(vgademo PRIVATE -static-libstdc++ -static-libgcc)
endif()
