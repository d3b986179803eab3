// Frame files on Linux: libpng's simplified API makes the PNG, POSIX calls
// write it under a temporary name, flush it and rename it into place.

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/palette.h"
#include "platform/png/png_file.h"

namespace platform {

namespace {

// A file next to the final one, under a name no other run chooses; written
// completely before it is renamed into place.
struct TempFile {
    std::string path;
    int fd = -1;

    explicit TempFile(const std::string& dir) : path(dir + "/.frame-XXXXXX")
    {
        fd = ::mkstemp(path.data());
        if (fd < 0)
            path.clear();  // nothing was made, so nothing is removed
    }
    ~TempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }
    void keep() { path.clear(); }
};

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string encodePng(const Frame& frame)
{
    png_color colormap[kPalette.size()];
    for (std::size_t i = 0; i < kPalette.size(); ++i)
        colormap[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    // Speed over size: a frame is written for every key read, and the faster
    // compression costs about a fifth more bytes on these mostly black screens.
    image.flags = PNG_IMAGE_FLAG_FAST;
    image.colormap_entries = static_cast<png_uint_32>(kPalette.size());
    // With 16 colormap entries libpng writes a 4-bit palette image.
    // Written once into room for the largest possible result, then trimmed.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, frame.pixels.data(), 0, colormap))
        size = 0;
    png.resize(size);
    png_image_free(&image);
    return png;
}

bool writeFramePng(const std::string& path, const Frame& frame, std::string& reason)
{
    const std::string png = encodePng(frame);
    if (png.empty()) {
        reason = "the image could not be encoded";
        return false;
    }
    TempFile temp(directoryOf(path));
    if (temp.fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::fchmod(temp.fd, 0644);  // mkstemp makes it private; a frame is an ordinary picture
    for (std::size_t done = 0; done < png.size();) {
        const ssize_t n = ::write(temp.fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(temp.fd) != 0 || ::close(std::exchange(temp.fd, -1)) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (std::rename(temp.path.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    temp.keep();
    return true;
}

bool canWriteFramesIn(const std::string& dir)
{
    const TempFile probe(dir);
    return probe.fd >= 0;
}

}  // namespace platform
