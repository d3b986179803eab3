# The web page: the demo compiled with Emscripten into site/ (index.html and
# page.js, vgademo.css, icon.svg, vgademo.js, vgademo.wasm, each named after its
# content, see cmake/web_site.cmake), a folder any static web server can
# serve. The same core as the native program; only the driver table differs
# (platform/web/web_drivers.cpp), with the browser driver alone, so no native
# library is looked for.

set(web_site_dir ${CMAKE_BINARY_DIR}/site)
set(web_program_dir ${CMAKE_BINARY_DIR}/program)

# Bulk memory: memset and memcpy as single instructions, where the engines'
# first, quick compile of the wasm would run them as loops of stores, on the
# way to the first frame (every engine the page is tested in has it).
add_compile_options(-mbulk-memory)
add_link_options(-mbulk-memory)

set(driver_table platform/web/web_drivers.cpp)
include(cmake/vgademo_core.cmake)

add_subdirectory(platform/web)
target_link_libraries(vga_drivers PUBLIC vga_driver_web)

# ASYNCIFY lets getch wait for a key while the page keeps running. The page
# starts main itself (INVOKE_RUN=0) to learn its exit status. The demo reads
# keys only while the display is open, so getch's fallback to standard input,
# and the file system behind it, is never used (FILESYSTEM=0 leaves it out).
# The memory grows with the picture the driver draws: a phone's may be 40 MB.
# Asyncify instruments every function that makes an indirect call; the
# waveform screen's loop calls the wave through a pointer and never waits
# for a key, so it is left plain (2–3 ms less to the first frame).
target_link_options(vgademo PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sASYNCIFY
  "-sASYNCIFY_REMOVE=['DrawWaveformScreen*']"
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8)
set_target_properties(vgademo PROPERTIES
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${web_program_dir})

# The site: the program and the page under versioned names, put together again
# whenever one of them changes.
set(web_page_files index.html page.js vgademo.css icon.svg)
list(TRANSFORM web_page_files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/ OUTPUT_VARIABLE web_page_paths)
add_custom_command(
  OUTPUT ${web_site_dir}/index.html
  COMMAND ${CMAKE_COMMAND} -DPROGRAM_DIR=${web_program_dir} -DPAGE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/platform/web
          -DSITE_DIR=${web_site_dir} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS vgademo ${web_page_paths} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "Putting the site together in ${web_site_dir}"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${web_site_dir}/index.html)

# Debian's emscripten runs a Node.js tool when linking that finds its modules
# (acorn) only through NODE_PATH; the link step is given it, so the plain build
# command works.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
  set_target_properties(vgademo PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endif()
