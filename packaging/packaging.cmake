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
# the terminal driver opens, so no link shows them: they are recommended, not
# required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(recommended "")
if(window_built)
  list(APPEND recommended "libsdl2-2.0-0")
endif()
if(TARGET vga_driver_drm)
  list(APPEND recommended "libdrm2")
endif()
if(terminal_built)
  list(APPEND recommended "libchafa0")
endif()
list(JOIN recommended ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small graphics demonstration in the 640 x 480, 16-colour VGA mode: one
period of sine and of cosine computed in 16-bit fixed point from a
quarter-wave table, then three nested diamonds drawn by three ways of
rasterising a line. It runs in a desktop window, in a text terminal (block
symbols, or exact pixels where the terminal shows images) or headless,
writing each screen to a PNG file.")
include(CPack)
