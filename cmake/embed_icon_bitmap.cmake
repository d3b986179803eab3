# Writes OUTPUT, a C++ source defining the bitmap of the 64-pixel entry of the
# icon file ICON as platform::kWindowIconBitmap (and its size), so the window
# sets its icon from pixels compiled in. Run by the build: cmake -DICON=… -DOUTPUT=… -P
file(READ ${ICON} directory HEX LIMIT 6)
string(SUBSTRING ${directory} 8 2 count)
math(EXPR last "0x${count} - 1")
# The four bytes at a hex offset of an entry, little-endian, as a number.
macro(read32 hex at result)
  string(SUBSTRING ${hex} ${at} 8 bytes)
  string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\3\\2\\1" ${result} ${bytes})
  math(EXPR ${result} "${${result}}")
endmacro()
foreach(i RANGE ${last})
  math(EXPR at "6 + 16 * ${i}")
  file(READ ${ICON} entry HEX OFFSET ${at} LIMIT 16)
  if(entry MATCHES "^4040")
    read32(${entry} 16 size)
    read32(${entry} 24 offset)
  endif()
endforeach()
if(NOT DEFINED offset)
  message(FATAL_ERROR "${ICON} has no 64-pixel picture")
endif()
file(READ ${ICON} bitmap HEX OFFSET ${offset} LIMIT ${size})
string(REGEX REPLACE "(..)" "0x\\1," bytes ${bitmap})
file(WRITE ${OUTPUT}.new "#include <cstddef>\nnamespace platform {\n"
  "extern const unsigned char kWindowIconBitmap[] = {${bytes}};\n"
  "extern const std::size_t kWindowIconBitmapSize = ${size};\n}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
