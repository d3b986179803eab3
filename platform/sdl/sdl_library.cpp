#include "platform/sdl/sdl_library.h"

#include <dlfcn.h>

#include "platform/sdl/sdl_display.h"

namespace platform {

namespace {

// Loaded by its run-time name from the system's library path, as the dynamic
// linker would have at start-up. Never unloaded: SDL may leave threads or
// handlers of its own behind.
bool load(SdlLibrary& sdl)
{
    void* handle = ::dlopen(kSdlLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    bool complete = true;
#define VGADEMO_SDL_LOOKUP(name)                                            \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(::dlsym(handle, #name)); \
    complete = complete && sdl.name != nullptr;
    VGADEMO_SDL_FUNCTIONS(VGADEMO_SDL_LOOKUP)
#undef VGADEMO_SDL_LOOKUP
    return complete;
}

}  // namespace

const SdlLibrary* sdlLibrary()
{
    static SdlLibrary sdl{};
    static const bool loaded = load(sdl);
    return loaded ? &sdl : nullptr;
}

}  // namespace platform
