# The DOS program, cross-built with cmake/dos-i386.cmake: VGADEMO.COM, the
# demo's own trig/, lines/ and demo/ code and the layer's drawing over the
# VGA driver in platform/dos/. Included from the root CMakeLists.txt.

set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
enable_language(ASM_NASM)
# The root's warning options are the C++ compiler's, not nasm's.
get_property(cxx_options DIRECTORY PROPERTY COMPILE_OPTIONS)
list(TRANSFORM cxx_options PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
list(TRANSFORM cxx_options APPEND ">")
set_property(DIRECTORY PROPERTY COMPILE_OPTIONS ${cxx_options})

set(dos_linker_script ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/com.ld)
# ld.lld straight, not through the compiler driver, which knows no DOS.
set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_LINKER> <LINK_FLAGS> -T ${dos_linker_script} --oformat binary --gc-sections -Map=<TARGET>.map <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

# The DOS build's start-up, runtime and stand-in headers, shared by the demo
# and the test programs built here.
add_library(vga_dos_runtime OBJECT platform/dos/startup.asm platform/dos/dos_runtime.cpp)
target_include_directories(vga_dos_runtime SYSTEM PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/include)
target_include_directories(vga_dos_runtime PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_options(vga_dos_runtime PUBLIC $<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections -fdata-sections>)

add_executable(vgademo
  demo/main.cpp
  demo/screens.cpp
  trig/trig.cpp
  lines/parametric_lines.cpp
  lines/iterative_line.cpp
  platform/font8x8.cpp
  platform/error_messages.cpp
  platform/dos/dos_graphics.cpp)
target_link_libraries(vgademo PRIVATE vga_dos_runtime)
set_target_properties(vgademo PROPERTIES OUTPUT_NAME VGADEMO SUFFIX .COM LINK_DEPENDS ${dos_linker_script})

include(packaging/dos_packaging.cmake)

# The test programs that run in QEMU (tests/dos/CMakeLists.txt builds this
# tree with them on).
option(VGADEMO_DOS_TEST_PROGRAMS "Build the DOS test programs as well" OFF)
if(VGADEMO_DOS_TEST_PROGRAMS)
  add_subdirectory(tests/dos/programs)
endif()
