# Packages of the Windows program: a zip (cpack -G ZIP) and an installer
# (cpack -G NSIS), each with vgademo.exe, the README and the copyright file.
# Included from cmake/windows.cmake.

install(TARGETS vgademo RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vgademo)
set(CPACK_PACKAGE_VENDOR "the vgademo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME vgademo-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)

# The installer: a 64-bit program, so into the 64-bit Program Files, with a
# Start-menu entry for the program and an uninstaller that removes both.
set(CPACK_PACKAGE_INSTALL_DIRECTORY vgademo)
set(CPACK_PACKAGE_EXECUTABLES vgademo vgademo)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME vgademo.exe)
set(CPACK_NSIS_DISPLAY_NAME vgademo)
set(CPACK_NSIS_PACKAGE_NAME vgademo)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/copyright)
include(CPack)
