// The headless display: each frame shown is written to DIR/frame-N.png, and
// every key read answers at once with Enter, so a whole run needs no person.
// A frame that cannot be written ends the run with status 1, so a script never
// mistakes a run with missing frames for a good one.

#include "platform/png/png_display.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_codes.h"
#include "platform/png/png_file.h"
#include "platform/printable_text.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

class PngDisplay final : public Display {
public:
    explicit PngDisplay(std::string dir) : dir_(std::move(dir)) {}

    void show(const Frame& frame) override
    try {
        const std::string path = dir_ + kSeparator + "frame-" + std::to_string(++framesShown_) + ".png";
        std::string reason;
        writeFailed_ = !writeFramePng(path, frame, reason);
        if (writeFailed_)
            std::fprintf(stderr, "vgademo: cannot write %s: %s\n", printableText(path).c_str(),
                         printableText(reason).c_str());
    } catch (const std::bad_alloc&) {
        writeFailed_ = true;
        std::fputs("vgademo: out of memory for a frame\n", stderr);
    }

    Key readKey() override { return writeFailed_ ? Key::quit(1) : Key::character(13); }

private:
    std::string dir_;
    int framesShown_ = 0;
    bool writeFailed_ = false;
};

// The folders an open made, so that a failed open can take them away again.
class MadeFolders {
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    // Removes them, deepest first, unless kept. Only empty ones go: whatever
    // someone else put there meanwhile stays, and the folders holding it.
    ~MadeFolders()
    {
        std::error_code ec;
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            fs::remove(utf8Path(dir_.substr(0, *it)), ec);
    }

    // Makes dir and every missing folder above it; false if one cannot be made.
    bool make(const std::string& dir)
    {
        dir_ = dir;
        return makeFolders(dir, made_);
    }

    void keep() { made_.clear(); }

private:
    std::string dir_;
    std::vector<std::size_t> made_;  // the length of each made folder's name in dir_, outermost first
};

}  // namespace

std::unique_ptr<Display> openPngDisplay(const std::string& dir, const Frame& /*frame*/,
                                        std::int16_t& error)
try {
    error = kGraphIoError;
    if (dir.empty() || !frameNamesFit(dir))
        return nullptr;
    MadeFolders made;
    if (!made.make(dir) || !canWriteFramesIn(dir))
        return nullptr;
    made.keep();
    removeStaleTemporaries(dir);
    error = kGraphOk;
    return std::make_unique<PngDisplay>(dir);
} catch (const std::bad_alloc&) {
    error = kGraphNoMemoryForDriver;
    return nullptr;
}

}  // namespace platform
