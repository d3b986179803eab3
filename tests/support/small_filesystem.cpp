/*
 * Forks a child that mounts a tmpfs in a mount namespace of its own, runs the body there and sends
 * the resulting text back through a pipe. The parent reads that text to its end and then reaps the
 * child, whose exit status tells a body's result from a failed setup. The caller's own process
 * never changes its namespaces.
 */
#include "small_filesystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace testing_support {

namespace {

bool writeProcFile(const char* path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    // The text may sit in the stream's buffer until here, so a refusal by the kernel shows only
    // after the flush.
    file.flush();
    return static_cast<bool>(file);
}

std::string failed(const char* step)
{
    return std::string(step) + " failed: " + std::strerror(errno);
}

// Puts this process into mount and, if it is not root, user namespaces of
// its own and mounts the tmpfs there. Returns "" or why it could not.
std::string mountPrivately(const std::filesystem::path& mountPoint, const std::string& options)
{
    // Read before unshare: in a new user namespace without a mapping, these calls no longer give
    // the outside ids.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return failed("a mount namespace (unshare) as root");
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return failed("a user namespace (unshare), not being root");
        // The kernel takes an unprivileged gid_map only after setgroups is denied. For user 1000
        // the uid line is "0 1000 1": root inside is 1000 outside, for one id.
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return failed("mapping the user into its namespace");
    }
    // Nothing mounted here reaches the rest of the system. In a chroot whose
    // root is no mount point this fails.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("making / private (mount)");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return failed("mounting a tmpfs");
    return {};
}

}  // namespace

// The body runs in the forked child: what it changes in memory is lost to the caller, and only its
// string comes back.
std::optional<std::string> inSmallFilesystem(const std::filesystem::path& mountPoint,
                                             const std::string& options,
                                             const std::function<std::string()>& body,
                                             std::string& whyNot)
{
    int report[2];
    // Close-on-exec keeps programs the body executes from holding the write end open, which would
    // delay the parent's end of file.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(report[0]);
        const std::string why = mountPrivately(mountPoint, options);
        const bool mounted = why.empty();
        const std::string text = mounted ? body() : why;
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(report[1], text.data() + done, text.size() - done);
            if (n <= 0)
                ::_exit(1);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(mounted ? 0 : 77);
    }
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    // Reading comes before waitpid, since a child with more text than the pipe holds blocks until
    // it is drained.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        whyNot = text;
        return std::nullopt;
    }
    // The number is the raw wait status: exit 1 shows as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "\n(the process holding the filesystem ended with status " + std::to_string(status) + ")";
    return text;
}

}  // namespace testing_support
