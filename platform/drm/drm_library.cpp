#include "platform/drm/drm_library.h"

#include <dlfcn.h>

#include "platform/drm/drm_display.h"

namespace platform {

namespace {

// Loaded by its run-time name from the system's library path, as the dynamic
// linker would have at start-up, and never unloaded.
bool load(DrmLibrary& drm)
{
    void* handle = ::dlopen(kDrmLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    bool complete = true;
#define VGADEMO_DRM_LOOKUP(name)                                            \
    drm.name = reinterpret_cast<decltype(drm.name)>(::dlsym(handle, #name)); \
    complete = complete && drm.name != nullptr;
    VGADEMO_DRM_FUNCTIONS(VGADEMO_DRM_LOOKUP)
#undef VGADEMO_DRM_LOOKUP
    return complete;
}

}  // namespace

const DrmLibrary* drmLibrary()
{
    static DrmLibrary drm{};
    static const bool loaded = load(drm);
    return loaded ? &drm : nullptr;
}

}  // namespace platform
