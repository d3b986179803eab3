# The targets the Linux and the Windows program share, included from the root
# CMakeLists.txt and from platform/windows/windows.cmake. Each then adds its
# own: the png encoder and its libraries to vga_platform_core, its drivers to
# vga_drivers.

# Pure code: no platform calls beyond the graphics operations.
add_library(vga_trig STATIC trig/trig.cpp)
target_include_directories(vga_trig PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_library(vga_lines STATIC lines/parametric_lines.cpp lines/iterative_line.cpp)
target_include_directories(vga_lines PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vga_lines PUBLIC vga_platform_core)

add_library(vga_screens STATIC demo/screens.cpp)
target_link_libraries(vga_screens PUBLIC vga_trig vga_lines vga_platform_core)

# The graphics layer without its driver table, so tests can supply their own.
add_library(vga_platform_core STATIC
  platform/graphics.cpp
  platform/font8x8.cpp
  platform/frame_reduction.cpp
  platform/keys.cpp
  platform/driver_choice.cpp
  platform/environment.cpp
  platform/png/png_display.cpp)
target_include_directories(vga_platform_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# The driver table and the drivers built into it. Linked as objects into each
# program, so the layer always finds the table.
add_library(vga_drivers OBJECT platform/drivers.cpp)
target_link_libraries(vga_drivers PUBLIC vga_platform_core)

add_executable(vgademo demo/main.cpp)
target_link_libraries(vgademo PRIVATE vga_screens vga_drivers)
