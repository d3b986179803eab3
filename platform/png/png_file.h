#pragma once
// The part of the headless driver that differs from system to system: making
// a PNG of a frame and writing it to a file, complete or not at all. Linux
// uses libpng (png_encode_libpng.cpp) and POSIX files (png_file_posix.cpp),
// Windows the Windows Imaging Component and Win32 files (png_file_wic.cpp).

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/png/png_encode.h"

namespace platform {

// A file name held as UTF-8 (as the driver's setting is read on every system)
// as a path: on Windows, whatever the code page.
inline std::filesystem::path utf8Path(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Writes the frame as an indexed PNG with the default palette, complete or not
// at all: in a file of its own in the same folder, flushed to the disk, then
// given the name path, replacing what was there. A run that ends on the way
// leaves no temporary file behind. Returns false, with the system's text in
// reason, when it could not.
bool writeFramePng(const std::string& path, const Frame& frame, std::string& reason);

// Whether frame files can be made in the existing folder dir: a file of a
// frame's size is written there and removed again, so a folder on a full disk
// is found out too.
bool canWriteFramesIn(const std::string& dir);

// Makes the folder dir and every missing one above it; false if one cannot
// be made. Each folder made is added to made as the length of its name within
// dir, outermost first, also when a later one fails.
bool makeFolders(const std::string& dir, std::vector<std::size_t>& made);

// Whether every name the driver gives a file in dir (the frames and their
// temporary names) is short enough for the system to take.
bool frameNamesFit(const std::string& dir);

// Removes from dir the temporary files of earlier runs that were killed while
// one existed: only names of the driver's own pattern, and only those of a
// process that no longer runs.
void removeStaleTemporaries(const std::string& dir);

}  // namespace platform
