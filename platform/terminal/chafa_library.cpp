#include "platform/terminal/chafa_library.h"

#include <dlfcn.h>

namespace platform {

namespace {

// Loaded by its run-time name from the system's library path, as the dynamic
// linker would have at start-up. Never unloaded: GLib keeps state of its own.
bool load(ChafaLibrary& chafa)
{
    void* handle = ::dlopen("libchafa.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    bool complete = true;
#define VGADEMO_CHAFA_LOOKUP(name)                                                \
    chafa.name = reinterpret_cast<decltype(chafa.name)>(::dlsym(handle, #name)); \
    complete = complete && chafa.name != nullptr;
    VGADEMO_CHAFA_FUNCTIONS(VGADEMO_CHAFA_LOOKUP)
#undef VGADEMO_CHAFA_LOOKUP
    return complete;
}

}  // namespace

const ChafaLibrary* chafaLibrary()
{
    static ChafaLibrary chafa{};
    static const bool loaded = load(chafa);
    return loaded ? &chafa : nullptr;
}

}  // namespace platform
