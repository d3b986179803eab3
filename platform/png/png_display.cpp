// The headless display: each frame shown is written to DIR/frame-N.png, and
// every key read answers at once with Enter, so a whole run needs no person.
// A frame that cannot be written ends the run with status 1, so a script never
// mistakes a run with missing frames for a good one.

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/png/png_display.h"
#include "platform/graphics.h"
#include "platform/palette.h"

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

class PngDisplay final : public Display {
public:
    explicit PngDisplay(std::string dir) : dir_(std::move(dir)) {}

    void show(const Frame& frame) override
    {
        const std::string path = dir_ + "/frame-" + std::to_string(++framesShown_) + ".png";
        std::string reason;
        writeFailed_ = !writeFramePng(path, frame, reason);
        if (writeFailed_)
            std::fprintf(stderr, "vgademo: cannot write %s: %s\n", path.c_str(), reason.c_str());
    }

    Key readKey() override { return writeFailed_ ? Key::quit(1) : Key::character(13); }

private:
    std::string dir_;
    int framesShown_ = 0;
    bool writeFailed_ = false;
};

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

std::unique_ptr<Display> openPngDisplay(const std::string& dir, const Frame& /*frame*/,
                                        std::int16_t& error)
{
    error = kGraphIoError;
    if (dir.empty())
        return nullptr;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec))
        return nullptr;
    if (TempFile probe(dir); probe.fd < 0)  // the frames must be writable there
        return nullptr;
    error = kGraphOk;
    return std::make_unique<PngDisplay>(dir);
}

}  // namespace platform
