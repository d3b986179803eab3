# The Windows program, cross-built with mingw-w64 (platform/windows/mingw-w64.cmake):
# vgademo.exe, linked statically, with its own driver table, and vgademo.com,
# the console's way into it. The png driver encodes with the Windows Imaging
# Component, so no library beyond the system's is needed; the terminal driver
# is not built for Windows. Included from the root CMakeLists.txt.

# Link-time optimisation, as in the Linux build, so putpixel and the table
# cosine are inlined into the loops that call them.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ipo_supported LANGUAGES CXX)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ${ipo_supported})
endif()

# Unicode Win32 calls (CreateFileW, ...), and the slimmer windows.h.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# The pure code, the graphics layer, the driver table and the program, as in
# the Linux build.
include(cmake/vgademo_core.cmake)

# The layer's png encoder: the Windows Imaging Component.
target_sources(vga_platform_core PRIVATE platform/png/png_file_wic.cpp)
target_link_libraries(vga_platform_core PUBLIC windowscodecs ole32 uuid)

# The window driver, Win32 and GDI, beside the png driver: system libraries only.
target_sources(vga_drivers PRIVATE platform/gdi/gdi_display.cpp platform/gdi/gdi_keys.cpp)
target_link_libraries(vga_drivers PUBLIC gdi32)
target_compile_definitions(vga_drivers PUBLIC VGADEMO_GDI_DRIVER)

# A GUI program, so a double-click opens no console window; it joins the
# console it is started from (platform/windows/windows_console.cpp).
set_target_properties(vgademo PROPERTIES WIN32_EXECUTABLE ON)
target_sources(vga_drivers PRIVATE platform/windows/windows_console.cpp)

# Icon, version information and manifest, for both programs.
enable_language(RC)
set(windows_resources ${PROJECT_SOURCE_DIR}/platform/windows)
configure_file(${windows_resources}/vgademo.manifest.in vgademo.manifest @ONLY)
set(resource_defines "")
configure_file(${windows_resources}/vgademo.rc.in vgademo.rc @ONLY)
set(resource_defines "#define VGADEMO_CONSOLE_LAUNCHER")
configure_file(${windows_resources}/vgademo.rc.in vgademo_console.rc @ONLY)
target_sources(vgademo PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/vgademo.rc)

# vgademo.com: typed as "vgademo" in cmd or PowerShell, it runs vgademo.exe and
# waits for it, as a console waits for a console program.
add_executable(vgademo_console platform/windows/console_launcher.cpp ${CMAKE_CURRENT_BINARY_DIR}/vgademo_console.rc)
set_target_properties(vgademo_console PROPERTIES OUTPUT_NAME vgademo SUFFIX .com)
add_dependencies(vgademo vgademo_console)

include(packaging/windows_packaging.cmake)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()
