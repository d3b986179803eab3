// Loaded into a program by LD_PRELOAD, shows it a filesystem that cannot make
// nameless files, as FAT or NFS: every open with O_TMPFILE fails with
// EOPNOTSUPP. Every other open goes on to the C library.

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

int openUnlessNameless(const char* name, const char* path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const auto real = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, name));
    return real(path, flags, mode);
}

mode_t modeArgument(va_list arguments) { return static_cast<mode_t>(va_arg(arguments, unsigned)); }

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? modeArgument(arguments) : 0;
    va_end(arguments);
    return openUnlessNameless("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? modeArgument(arguments) : 0;
    va_end(arguments);
    return openUnlessNameless("open64", path, flags, mode);
}
