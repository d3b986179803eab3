// The headless display: each frame shown is written to DIR/frame-N.png, and
// every key read answers at once with Enter, so a whole run needs no person.
// A frame that cannot be written ends the run with status 1, so a script never
// mistakes a run with missing frames for a good one.

#include "platform/png/png_display.h"

#include <cstdio>
#include <filesystem>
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
    {
        const std::string path = dir_ + kSeparator + "frame-" + std::to_string(++framesShown_) + ".png";
        std::string reason;
        writeFailed_ = !writeFramePng(path, frame, reason);
        if (writeFailed_)
            std::fprintf(stderr, "vgademo: cannot write %s: %s\n", printableText(path).c_str(),
                         printableText(reason).c_str());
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
            fs::remove(*it, ec);
    }

    // Makes dir and every missing folder above it; false if one cannot be made.
    bool make(const fs::path& dir)
    {
        std::vector<fs::path> missing;  // deepest first
        std::error_code ec;
        for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            if (p.has_filename())  // "a/b/" names the folder "a/b" once more
                missing.push_back(p);
            if (p == p.parent_path())
                break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            // false without an error: it exists already, made by someone else.
            if (fs::create_directory(*it, ec))
                made_.push_back(*it);
            else if (ec)
                return false;
        }
        return fs::is_directory(dir, ec);
    }

    void keep() { made_.clear(); }

private:
    std::vector<fs::path> made_;  // outermost first
};

}  // namespace

std::unique_ptr<Display> openPngDisplay(const std::string& dir, const Frame& /*frame*/,
                                        std::int16_t& error)
{
    error = kGraphIoError;
    if (dir.empty())
        return nullptr;
    MadeFolders made;
    if (!made.make(utf8Path(dir)) || !canWriteFramesIn(dir))
        return nullptr;
    made.keep();
    error = kGraphOk;
    return std::make_unique<PngDisplay>(dir);
}

}  // namespace platform
