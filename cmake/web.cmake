# The web page: the demo compiled with Emscripten into site/ (index.html,
# page.js, vgademo.css, icon.svg, vgademo.js, vgademo.wasm), a folder any
# static web server can serve. The same core as the native program; only the
# driver table differs (platform/web/web_drivers.cpp), with the browser driver
# alone, so no native library is looked for.

set(web_site_dir ${CMAKE_BINARY_DIR}/site)

set(driver_table platform/web/web_drivers.cpp)
include(cmake/vgademo_core.cmake)

add_subdirectory(platform/web)
target_link_libraries(vga_drivers PUBLIC vga_driver_web)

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
