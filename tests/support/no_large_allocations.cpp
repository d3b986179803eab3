// Loaded into a program by LD_PRELOAD, plays a machine short of memory: every
// allocation of 512 KiB or more fails with ENOMEM (so operator new throws
// std::bad_alloc, and GLib ends the program); smaller ones are made by the C
// library's own allocator.

#include <cerrno>
#include <cstddef>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

constexpr std::size_t kLimit = 512 * 1024;

bool refused(std::size_t size)
{
    if (size < kLimit)
        return false;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" void* malloc(std::size_t size)
{
    return refused(size) ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    void* p = malloc(count * size);
    if (p != nullptr)
        std::memset(p, 0, count * size);
    return p;
}

extern "C" void* realloc(void* old, std::size_t size)
{
    return refused(size) ? nullptr : __libc_realloc(old, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return refused(size) ? nullptr : __libc_memalign(alignment, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    return refused(size) ? nullptr : __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    if (refused(size))
        return ENOMEM;
    *result = __libc_memalign(alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}
