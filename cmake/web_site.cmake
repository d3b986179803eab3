# Puts the web page's site together (cmake -P): every file but index.html is
# named after its content (vgademo.<hash>.wasm, page.<hash>.js, ...), so a host
# may let browsers keep them for good and an update still reaches every
# returning visitor through index.html, the one file whose name stays.
#
#   cmake -DPROGRAM_DIR=... -DPAGE_DIR=... -DSITE_DIR=... -P web_site.cmake
#
# PROGRAM_DIR holds the linked vgademo.js and vgademo.wasm, PAGE_DIR the page's
# own files (index.html, page.js, vgademo.css, icon.svg). A file refers to
# another by its name in quotes ("vgademo.wasm"), which is replaced by the
# versioned name; the files that refer to others are named after the result,
# so a new wasm gives a new page.js and so a new index.html. Files of earlier
# builds are removed from SITE_DIR.

cmake_minimum_required(VERSION 3.25)

foreach(variable PROGRAM_DIR PAGE_DIR SITE_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "web_site.cmake needs -D${variable}=...")
  endif()
endforeach()

file(MAKE_DIRECTORY ${SITE_DIR})
set(site_files index.html)

# Writes content to SITE_DIR under name with its hash put before the
# extension; sets <name>_versioned to that name.
function(write_versioned name content)
  string(SHA256 hash "${content}")
  string(SUBSTRING ${hash} 0 12 hash)
  string(REGEX REPLACE "^(.*)(\\.[^.]+)$" "\\1.${hash}\\2" versioned ${name})
  file(WRITE ${SITE_DIR}/${versioned} "${content}")
  set(${name}_versioned ${versioned} PARENT_SCOPE)
  set(site_files ${site_files} ${versioned} PARENT_SCOPE)
endfunction()

# A file copied byte for byte (the wasm is binary: no text round trip).
function(copy_versioned folder name)
  file(SHA256 ${folder}/${name} hash)
  string(SUBSTRING ${hash} 0 12 hash)
  string(REGEX REPLACE "^(.*)(\\.[^.]+)$" "\\1.${hash}\\2" versioned ${name})
  file(COPY_FILE ${folder}/${name} ${SITE_DIR}/${versioned} ONLY_IF_DIFFERENT)
  set(${name}_versioned ${versioned} PARENT_SCOPE)
  set(site_files ${site_files} ${versioned} PARENT_SCOPE)
endfunction()

# The text of a page file with the quoted names given replaced by their versions.
function(read_referring name result)
  file(READ ${PAGE_DIR}/${name} content)
  foreach(referred ${ARGN})
    string(REPLACE "\"${referred}\"" "\"${${referred}_versioned}\"" content "${content}")
  endforeach()
  set(${result} "${content}" PARENT_SCOPE)
endfunction()

copy_versioned(${PROGRAM_DIR} vgademo.wasm)
copy_versioned(${PROGRAM_DIR} vgademo.js)
copy_versioned(${PAGE_DIR} vgademo.css)
copy_versioned(${PAGE_DIR} icon.svg)
read_referring(page.js page vgademo.js vgademo.wasm vgademo.css icon.svg)
write_versioned(page.js "${page}")
read_referring(index.html index page.js vgademo.js vgademo.wasm vgademo.css icon.svg)
file(WRITE ${SITE_DIR}/index.html.new "${index}")
file(RENAME ${SITE_DIR}/index.html.new ${SITE_DIR}/index.html)

file(GLOB present RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
foreach(name ${present})
  if(NOT name IN_LIST site_files)
    file(REMOVE ${SITE_DIR}/${name})
  endif()
endforeach()
