# Packages of the Windows program: a zip (cpack -G ZIP) and an installer
# (cpack -G NSIS), each with vgademo.exe, vgademo.com, a README.txt for Windows
# users and the licence as LICENSE.txt, both with Windows' line ends.
# Included from cmake/windows.cmake.

configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(TARGETS vgademo vgademo_console RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)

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
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/platform/windows/vgademo.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/platform/windows/vgademo.ico)
set(CPACK_NSIS_DISPLAY_NAME vgademo)
set(CPACK_NSIS_PACKAGE_NAME vgademo)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)

# NSIS commands at the script's top: the installer's own version information;
# a licence page that informs (MIT asks for no agreement); and, once the
# uninstaller has removed the program's key, the publisher's key too if it is
# left empty, so Windows is left as it was found.
set(uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\vgademo")
string(JOIN "\n" CPACK_NSIS_DEFINES
  "Target amd64-unicode"
  "!include FileFunc.nsh"
  "VIProductVersion ${PROJECT_VERSION}.0"
  "VIFileVersion ${PROJECT_VERSION}.0"
  "VIAddVersionKey /LANG=0 ProductName vgademo"
  "VIAddVersionKey /LANG=0 ProductVersion ${PROJECT_VERSION}"
  "VIAddVersionKey /LANG=0 FileVersion ${PROJECT_VERSION}"
  "VIAddVersionKey /LANG=0 FileDescription \"vgademo ${PROJECT_VERSION} installer\""
  "VIAddVersionKey /LANG=0 CompanyName \"the vgademo developers\""
  "VIAddVersionKey /LANG=0 LegalCopyright \"Copyright (c) 2026 the vgademo developers. MIT licence.\""
  "!define MUI_LICENSEPAGE_BUTTON $(^NextBtn)"
  "!define MUI_LICENSEPAGE_TEXT_BOTTOM \"vgademo is free software under the MIT licence above; nothing needs to be accepted.\""
  "Function un.onUninstSuccess"
  "  DeleteRegKey /ifempty SHCTX \"Software\\the vgademo developers\""
  "FunctionEnd")
# After the registration CPack writes: NoModify and NoRepair as the numbers
# Windows reads, where the program is, and its size for Apps.
string(JOIN "\n" CPACK_NSIS_EXTRA_INSTALL_COMMANDS
  "WriteRegDWORD SHCTX \"${uninstall_key}\" \"NoModify\" 1"
  "WriteRegDWORD SHCTX \"${uninstall_key}\" \"NoRepair\" 1"
  "WriteRegStr SHCTX \"${uninstall_key}\" \"InstallLocation\" \"$INSTDIR\""
  "\${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2"
  "WriteRegDWORD SHCTX \"${uninstall_key}\" \"EstimatedSize\" $0")
# The values above go to the NSIS script as they stand, quotes and backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
