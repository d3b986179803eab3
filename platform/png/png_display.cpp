// The headless display: each frame shown is written to DIR/frame-N.png, and
// every key read answers at once with Enter, so a whole run needs no person.
// A frame that cannot be written ends the run with status 1, so a script never
// mistakes a run with missing frames for a good one.

#include "platform/png/png_display.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/graphics.h"
#include "platform/png/png_file.h"

namespace platform {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

class PngDisplay final : public Display {
public:
    explicit PngDisplay(std::string dir) : dir_(std::move(dir)) {}

    void show(const Frame& frame) override
    {
        const std::string path = dir_ + kSeparator + "frame-" + std::to_string(++framesShown_) + ".png";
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

std::unique_ptr<Display> openPngDisplay(const std::string& dir, const Frame& /*frame*/,
                                        std::int16_t& error)
{
    error = kGraphIoError;
    if (dir.empty())
        return nullptr;
    std::error_code ec;
    const std::filesystem::path folder = utf8Path(dir);
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        return nullptr;
    if (!canWriteFramesIn(dir))
        return nullptr;
    error = kGraphOk;
    return std::make_unique<PngDisplay>(dir);
}

}  // namespace platform
