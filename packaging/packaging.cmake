# Installing vgademo (cmake --install) and packaging it for Debian (cpack -G DEB).
# Included from the root CMakeLists.txt.

# The program's manual page and the documents beside it. The README's pictures
# keep their place beside it under docs/, so its links still work.
set(doc_build_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${doc_build_dir})

find_program(GZIP_PROGRAM gzip REQUIRED)
# gzip -n: no name or time stamp in the result, so a rebuild gives the same bytes.
function(gzip_at_build source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

gzip_at_build(${CMAKE_CURRENT_LIST_DIR}/vgademo.6 ${doc_build_dir}/vgademo.6.gz)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${doc_build_dir}/changelog @ONLY)
gzip_at_build(${doc_build_dir}/changelog ${doc_build_dir}/changelog.gz)
add_custom_target(vgademo_docs ALL DEPENDS ${doc_build_dir}/vgademo.6.gz ${doc_build_dir}/changelog.gz)

install(FILES ${doc_build_dir}/vgademo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
              ${CMAKE_CURRENT_LIST_DIR}/copyright
              ${doc_build_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.png" PATTERN "*.md")

# The Debian package that holds the shared library named (libSDL2-2.0.so.0),
# into out: "libsdl2-2.0-0" on Debian 12 and 13, whose names differ for
# others (libchafa0 on 12, libchafa0t64 on 13). Where dpkg does not know it
# (no Debian system, or the library is not installed), nothing.
function(debian_package_of library out)
  execute_process(COMMAND dpkg-query --search "*/${library}" OUTPUT_VARIABLE found
                  RESULT_VARIABLE status ERROR_QUIET)
  set(${out} "" PARENT_SCOPE)
  if(status EQUAL 0 AND found MATCHES "^([^:,]+)")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    message(STATUS "The Debian package recommends no package for ${library}: dpkg knows none that holds it")
  endif()
endfunction()

# The Debian package: vgademo_<version>_<arch>.deb, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vgademo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "vgademo maintainers <maintainers@vgademo.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# Run-time libraries as the binary links them. SDL2 is opened only when a
# window is asked for, libdrm and libchafa only when the console's graphics or
# the terminal driver needs them, so no link shows them: each built driver's
# is recommended, by the package that holds it on the system the package is
# built on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(run_time_libraries vga_driver_sdl libSDL2-2.0.so.0 vga_driver_terminal libchafa.so.0
                       vga_driver_drm libdrm.so.2)
set(recommended "")
while(run_time_libraries)
  list(POP_FRONT run_time_libraries driver library)
  if(TARGET ${driver})
    debian_package_of(${library} package)
    list(APPEND recommended ${package})
  endif()
endwhile()
list(JOIN recommended ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small graphics demonstration in the 640 x 480, 16-colour VGA mode: one
period of sine and of cosine computed in 16-bit fixed point from a
quarter-wave table, then three nested diamonds drawn by three ways of
rasterising a line. It runs in a desktop window, in a text terminal (block
symbols, or exact pixels where the terminal shows images) or headless,
writing each screen to a PNG file.")
include(CPack)
