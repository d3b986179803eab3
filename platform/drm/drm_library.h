#pragma once
// libdrm, loaded when the console's graphics are first asked for: the program
// runs where it is missing, and a run that never opens the console's graphics
// does not load it.

#include <xf86drm.h>
#include <xf86drmMode.h>

namespace platform {

// The libdrm functions the driver calls.
#define VGADEMO_DRM_FUNCTIONS(X)                                                         \
    X(drmDropMaster) X(drmIsMaster) X(drmModeDirtyFB) X(drmSetMaster) X(drmModeAddFB)                      \
    X(drmModeCreateDumbBuffer) X(drmModeDestroyDumbBuffer) X(drmModeFreeConnector)       \
    X(drmModeFreeCrtc) X(drmModeFreeEncoder) X(drmModeFreeResources) X(drmModeGetConnector) \
    X(drmModeGetCrtc) X(drmModeGetEncoder) X(drmModeGetResources) X(drmModeMapDumbBuffer) \
    X(drmModeRmFB) X(drmModeSetCrtc)

struct DrmLibrary {
#define VGADEMO_DRM_POINTER(name) decltype(&::name) name;
    VGADEMO_DRM_FUNCTIONS(VGADEMO_DRM_POINTER)
#undef VGADEMO_DRM_POINTER
};

// The library, loaded on the first call and kept; nullptr if it is missing.
const DrmLibrary* drmLibrary();

}  // namespace platform
