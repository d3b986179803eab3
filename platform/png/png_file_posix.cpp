// Frame files on Linux: the PNG from png_encode_libpng.cpp, written, flushed
// and given its name by POSIX calls only once it is complete.
//
// The file is made without a name (O_TMPFILE) and linked into place when it is
// whole, so a run that ends at any moment, by a signal or a file size limit,
// leaves nothing half-written behind (SIGKILL can leave a temporary name only
// in the two calls that replace an older frame). Where the filesystem cannot
// make such a file, it is written under a temporary name instead, with the
// signals that would end the run held back until that name is gone again.
// A temporary name that SIGKILL left behind is removed by the next run into
// the folder, once the process it names is gone.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/png/png_file.h"

namespace platform {

namespace {

// What the open writes to see that a frame fits: a frame of the demo is a
// little over 3 KB, and 4 KiB is one block of most filesystems.
constexpr std::size_t kProbeBytes = 4096;

// Every signal that can be held back, held back while it lives: one that
// would end the process arrives only after it is gone. (SIGKILL and SIGSTOP
// cannot be held; a fault such as SIGSEGV still ends the process at once.)
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};

// An open file descriptor, closed when it goes.
struct FileHandle {
    int fd = -1;

    explicit FileHandle(int f) : fd(f) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Closes it now, as the last step of writing: close can report a failed write.
    bool close() { return ::close(std::exchange(fd, -1)) == 0; }
};

// A file under a temporary name in dir, removed again unless kept.
struct NamedTempFile {
    std::string path;
    FileHandle file{-1};

    explicit NamedTempFile(const std::string& dir) : path(dir + "/.frame-" + std::to_string(::getpid()) + "-XXXXXX")
    {
        file.fd = ::mkstemp(path.data());
        if (file.fd < 0)
            path.clear();  // nothing was made, so nothing is removed
    }
    NamedTempFile(const NamedTempFile&) = delete;
    NamedTempFile& operator=(const NamedTempFile&) = delete;
    ~NamedTempFile()
    {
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

bool writeAll(int fd, const char* data, std::size_t size, std::string& reason)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The whole file on the disk and closed; false with the reason if any of it failed.
bool flushAndClose(FileHandle& file, std::string& reason)
{
    if (::fsync(file.fd) != 0 || !file.close()) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

// A file without a name in dir, to be named by linkName. -1 if none can be
// made there; errno then says why, and unnamedUnsupported whether a named file
// may do instead.
int openUnnamed(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // The file is named through its entry in /proc, which a chroot may lack.
    if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    ::fchmod(fd, 0644);  // a frame is an ordinary picture, whatever the umask
    return fd;
}

// The filesystem or the kernel cannot make unnamed files (older kernels say
// EISDIR), though the folder may well take named ones.
bool unnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR; }

// Every temporary name is ".frame-PID-" and a suffix, PID the process that
// made it: "N" from temporaryName, six letters and digits from mkstemp.
constexpr std::string_view kTemporaryPrefix = ".frame-";
// The longest name in a folder: the prefix, a PID, '-' and a counter.
constexpr std::size_t kLongestName = kTemporaryPrefix.size() + 10 + 1 + 10;

// The process a temporary name of ours belongs to; 0 for any other name.
pid_t temporaryOwner(std::string_view name)
{
    if (!name.starts_with(kTemporaryPrefix))
        return 0;
    name.remove_prefix(kTemporaryPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash > 9 || dash == std::string_view::npos || dash + 1 == name.size())
        return 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i != dash && !std::isalnum(static_cast<unsigned char>(name[i])))
            return 0;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// A temporary name in dir that no other process chooses.
std::string temporaryName(const std::string& dir)
{
    static unsigned counter = 0;
    return dir + "/.frame-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Gives the complete unnamed file fd the name path. A free name is linked
// at once. An existing frame is replaced by a rename, so a reader sees the
// old frame or the new one and never neither: the file is linked under a
// temporary name first, with signals held back until it is renamed.
bool linkName(int fd, const std::string& path, std::string& reason)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) {
        reason = std::strerror(errno);
        return false;
    }
    const SignalsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = temporaryName(directoryOf(path));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            reason = std::strerror(errno);
            return false;
        }
        if (std::rename(temp.c_str(), path.c_str()) == 0)
            return true;
        reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    reason = "no free temporary name";
    return false;
}

bool writeUnnamed(FileHandle& file, const std::string& png, const std::string& path, std::string& reason)
{
    if (!writeAll(file.fd, png.data(), png.size(), reason))
        return false;
    if (::fsync(file.fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Named while still open (the name goes through /proc/self/fd), then closed.
    if (!linkName(file.fd, path, reason))
        return false;
    if (!file.close()) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool writeNamed(const std::string& png, const std::string& path, std::string& reason)
{
    const SignalsHeld held;  // for as long as the temporary name exists
    NamedTempFile temp(directoryOf(path));
    if (temp.file.fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::fchmod(temp.file.fd, 0644);  // mkstemp makes it private; a frame is an ordinary picture
    if (!writeAll(temp.file.fd, png.data(), png.size(), reason) || !flushAndClose(temp.file, reason))
        return false;
    if (std::rename(temp.path.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    temp.keep();
    return true;
}

}  // namespace

bool writeFramePng(const std::string& path, const Frame& frame, std::string& reason)
{
    const std::string png = encodePng(frame);
    if (png.empty()) {
        reason = "the image could not be encoded";
        return false;
    }
    FileHandle unnamed(openUnnamed(directoryOf(path)));
    if (unnamed.fd >= 0)
        return writeUnnamed(unnamed, png, path, reason);
    if (unnamedUnsupported(errno))
        return writeNamed(png, path, reason);
    reason = std::strerror(errno);
    return false;
}

bool canWriteFramesIn(const std::string& dir)
{
    const std::string probe(kProbeBytes, '\0');
    std::string reason;
    FileHandle unnamed(openUnnamed(dir));
    if (unnamed.fd >= 0)
        return writeAll(unnamed.fd, probe.data(), probe.size(), reason);
    if (!unnamedUnsupported(errno))
        return false;
    const SignalsHeld held;  // for as long as the probe has a name
    NamedTempFile temp(dir);
    return temp.file.fd >= 0 && writeAll(temp.file.fd, probe.data(), probe.size(), reason);
}

// Each folder is made and opened relative to the one above it, so each step
// costs its own name's length, not the path's.
bool makeFolders(const std::string& dir, std::vector<std::size_t>& made)
{
    FileHandle at(dir.starts_with('/') ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD);
    if (at.fd == -1)
        return false;
    for (std::size_t start = 0; start < dir.size();) {
        const std::size_t end = std::min(dir.find('/', start), dir.size());
        if (end > start) {
            const std::string name = dir.substr(start, end - start);
            if (::mkdirat(at.fd, name.c_str(), 0777) == 0)
                made.push_back(end);
            else if (errno != EEXIST)
                return false;
            FileHandle next(::openat(at.fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (next.fd < 0)
                return false;  // not a folder, or not one to go into
            std::swap(at.fd, next.fd);
        }
        start = end + 1;
    }
    return true;
}

bool frameNamesFit(const std::string& dir)
{
    return dir.size() + 1 + kLongestName < PATH_MAX;  // PATH_MAX counts the final NUL
}

void removeStaleTemporaries(const std::string& dir)
{
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;  // not ours, or its process may still be writing it (EPERM: alive)
        struct stat status {};
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

}  // namespace platform
