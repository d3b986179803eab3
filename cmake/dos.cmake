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

set(dos_linker_script ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
# ld.lld straight, not through the compiler driver, which knows no DOS.
set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_LINKER> <LINK_FLAGS> -T ${dos_linker_script} --oformat binary --gc-sections -Map=<TARGET>.map <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

# Sections of their own, so that the linker leaves out what no one calls.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections> $<$<COMPILE_LANGUAGE:CXX>:-fdata-sections>)
# Speed where a slow PC spends its time, a screen's 65,535 points: no frame
# pointer, arguments in registers, and link-time optimisation, which puts
# putpixel into the demo's loops (ld.lld compiles the objects' bitcode).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fomit-frame-pointer> $<$<COMPILE_LANGUAGE:CXX>:-mregparm=3>
  $<$<COMPILE_LANGUAGE:CXX>:-flto>)

add_subdirectory(platform/dos)

add_executable(vgademo
  demo/main.cpp
  demo/screens.cpp
  trig/trig.cpp
  lines/parametric_lines.cpp
  lines/iterative_line.cpp)
# Object libraries: each is named, as only direct ones bring their objects.
target_link_libraries(vgademo PRIVATE vga_driver_dos vga_dos_runtime)
set_target_properties(vgademo PROPERTIES OUTPUT_NAME VGADEMO SUFFIX .COM LINK_DEPENDS ${dos_linker_script})

include(packaging/dos_packaging.cmake)

# The test programs that run in QEMU (tests/dos/CMakeLists.txt builds this
# tree with them on).
option(VGADEMO_DOS_TEST_PROGRAMS "Build the DOS test programs as well" OFF)
if(VGADEMO_DOS_TEST_PROGRAMS)
  add_subdirectory(tests/dos/programs)
endif()
