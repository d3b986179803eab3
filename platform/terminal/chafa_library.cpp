#include "platform/terminal/chafa_library.h"

#include <dlfcn.h>

#include "platform/display.h"

namespace platform {

namespace {

constexpr const char* kLibraryFile = "libchafa.so.0";

// Loaded by its run-time name from the system's library path, as the dynamic
// linker would have at start-up. Never unloaded: GLib keeps state of its own.
bool load(ChafaLibrary& chafa)
{
    void* handle = ::dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    bool complete = true;
#define VGADEMO_CHAFA_LOOKUP(name)                                                \
    chafa.name = reinterpret_cast<decltype(chafa.name)>(::dlsym(handle, #name)); \
    complete = complete && chafa.name != nullptr;
    VGADEMO_CHAFA_FUNCTIONS(VGADEMO_CHAFA_LOOKUP)
    VGADEMO_CHAFA_LOOKUP(g_string_free)
#undef VGADEMO_CHAFA_LOOKUP
    if (!complete)
        return false;
    // The picture is small: worker threads would cost more in wake-ups than
    // they save, and a thread pool can wait for good where memory is short.
    chafa.chafa_set_n_threads(1);
    return true;
}

}  // namespace

const ChafaLibrary* chafaLibrary()
{
    static ChafaLibrary chafa{};
    static const bool loaded = load(chafa);
    if (!loaded)
        reportMissingFile(kLibraryFile);
    return loaded ? &chafa : nullptr;
}

}  // namespace platform
