#pragma once
// Files of a test: a scratch folder of its own, and reading back what a test or
// the program wrote (a file's bytes, a folder's names). Header-only, so the
// Windows build's tests use it too.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace testing_support {

// The whole file, byte for byte; empty if it cannot be read.
inline std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the text as the file's whole contents, byte for byte.
inline void writeFile(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// The names of the folder's entries, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of the caller's own below the system's temporary folder, named
// vgademo-PURPOSE-XXXXXXXX, new, empty and the owner's alone when made, and
// removed with all it holds when the object goes. Tests running at once never
// share one.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view purpose)
    {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[9];
            for (char& c : suffix)
                c = "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
            suffix[8] = '\0';
            const std::filesystem::path candidate = base / ("vgademo-" + std::string(purpose) + "-" + suffix);
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                // The owner's alone, as mkdtemp makes it (GNU screen insists
                // on that for its sockets' folder).
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace, ec);
                path_ = candidate;
                return;
            }
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }

    // Empty if no folder could be made.
    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
