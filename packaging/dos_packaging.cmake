# The DOS program's zip (cpack in the DOS build): VGADEMO.COM and a short
# README.TXT with DOS line ends. Included from cmake/dos.cmake.

# Written at configure time, and again whenever the text changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/dos_readme.txt)
file(READ ${CMAKE_CURRENT_LIST_DIR}/dos_readme.txt dos_readme)
string(REPLACE "\n" "\r\n" dos_readme "${dos_readme}")
file(WRITE ${PROJECT_BINARY_DIR}/README.TXT "${dos_readme}")

install(PROGRAMS $<TARGET_FILE:vgademo> DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/README.TXT DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vgademo)
set(CPACK_PACKAGE_VENDOR "the vgademo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_SYSTEM_NAME dos)
set(CPACK_PACKAGE_FILE_NAME vgademo-${PROJECT_VERSION}-dos)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
