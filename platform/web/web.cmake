# The web page: the demo compiled with Emscripten into site/ (index.html,
# page.js, vgademo.css, icon.svg, vgademo.js, vgademo.wasm), a folder any
# static web server can serve. The same
# sources as the native program; only the driver table differs, with the
# browser driver alone, so no native library is looked for.

set(web_site_dir ${CMAKE_BINARY_DIR}/site)

add_executable(vgademo
  demo/main.cpp
  demo/screens.cpp
  trig/trig.cpp
  lines/parametric_lines.cpp
  lines/iterative_line.cpp
  platform/graphics.cpp
  platform/error_messages.cpp
  platform/font8x8.cpp
  platform/frame_reduction.cpp
  platform/keys.cpp
  platform/driver_choice.cpp
  platform/web/web_drivers.cpp
  platform/web/web_display.cpp
  platform/web/web_keys.cpp)
target_include_directories(vgademo PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_options(vgademo PRIVATE -flto)
  target_link_options(vgademo PRIVATE -flto)
endif()

# ASYNCIFY lets getch wait for a key while the page keeps running. The page
# starts main itself (INVOKE_RUN=0) to learn its exit status. The demo reads
# keys only while the display is open, so getch's fallback to standard input,
# and the file system behind it, is never used (FILESYSTEM=0 leaves it out).
target_link_options(vgademo PRIVATE
  -sASYNCIFY
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8)
set_target_properties(vgademo PROPERTIES
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${web_site_dir})

# The page itself; copied again whenever it changes (CMake re-runs then).
foreach(page_file index.html page.js vgademo.css icon.svg)
  configure_file(platform/web/${page_file} ${web_site_dir}/${page_file} COPYONLY)
endforeach()

# Debian's emscripten runs a Node.js tool when linking that finds its modules
# (acorn) only through NODE_PATH; the link step is given it, so the plain build
# command works.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
  set_target_properties(vgademo PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()
