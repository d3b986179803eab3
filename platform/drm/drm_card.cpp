/*
 * Takes a DRM card from its device path to a mapped framebuffer in a mode picked for the frame.
 * Opening runs as a chain: a connected connector, its CRTC, a copy of the console's state, the
 * mode, master rights, then the buffer; each step leaves its results in members the next ones
 * read. Setting the mode and flushing use those members, so they need an open that returned true.
 * A failed step just returns false, and the destructor releases what was acquired by then.
 */
#include "platform/drm/drm_card.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/drm/drm_screen.h"

namespace platform {

// keepConsoleCrtc copies libdrm's mode into the kernel's struct with memcpy, which needs equal
// sizes.
static_assert(sizeof(drmModeModeInfo) == sizeof(drm_mode_modeinfo));

namespace {

// Name, type and flags are left out, so a listed mode can match the console's even when its
// preferred bit differs.
bool sameMode(const drmModeModeInfo& a, const drmModeModeInfo& b)
{
    return a.hdisplay == b.hdisplay && a.vdisplay == b.vdisplay && a.clock == b.clock &&
           a.htotal == b.htotal && a.vtotal == b.vtotal;
}

}  // namespace

DrmCard::~DrmCard()
{
    // Release runs in reverse order of acquisition, and each test skips what a partly failed open
    // never got. The console's CRTC is not put back here.
    if (map_ != nullptr)
        ::munmap(map_, size_);
    if (framebuffer_ != 0)
        drm_.drmModeRmFB(fd_, framebuffer_);
    if (handle_ != 0)
        drm_.drmModeDestroyDumbBuffer(fd_, handle_);
    if (fd_ >= 0)
        ::close(fd_);
}

bool DrmCard::open(const std::string& path, int frameWidth, int frameHeight)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        return false;
    drmModeRes* resources = drm_.drmModeGetResources(fd_);
    if (resources == nullptr)
        return false;  // no modesetting here
    bool found = false;
    for (int i = 0; i < resources->count_connectors && !found; ++i) {
        drmModeConnector* connector = drm_.drmModeGetConnector(fd_, resources->connectors[i]);
        // The first connector with both a CRTC and an acceptable mode wins; otherwise the loop
        // tries the next one.
        if (connector != nullptr && connector->connection == DRM_MODE_CONNECTED && connector->count_modes > 0) {
            crtc_ = crtcFor(*resources, *connector);
            connector_ = connector->connector_id;
            found = crtc_ != 0;
            if (found) {
                // Must come before chooseMode, which reads the console mode stored here.
                keepConsoleCrtc(*resources);
                found = chooseMode(*connector, frameWidth, frameHeight);
            }
        }
        drm_.drmModeFreeConnector(connector);
    }
    drm_.drmModeFreeResources(resources);
    return found && becomeMaster() && makeBuffer();
}

std::uint32_t DrmCard::crtcFor(const drmModeRes& resources, const drmModeConnector& connector)
{
    // A connector that is already lit keeps the CRTC driving it.
    if (drmModeEncoder* current = drm_.drmModeGetEncoder(fd_, connector.encoder_id)) {
        const std::uint32_t crtc = current->crtc_id;
        drm_.drmModeFreeEncoder(current);
        if (crtc != 0)
            return crtc;
    }
    for (int e = 0; e < connector.count_encoders; ++e) {
        drmModeEncoder* encoder = drm_.drmModeGetEncoder(fd_, connector.encoders[e]);
        if (encoder == nullptr)
            continue;
        const std::uint32_t possible = encoder->possible_crtcs;
        drm_.drmModeFreeEncoder(encoder);
        // Bit c of the mask stands for position c in resources.crtcs, not for an id: mask 4 picks
        // crtcs[2]. The limit of 32 keeps the shift within the mask.
        for (int c = 0; c < resources.count_crtcs && c < 32; ++c)
            if (possible & (1u << c))
                return resources.crtcs[c];
    }
    return 0;
}

// The CRTC as the console has it, with every connector it drives, so that
// putting it back is one ioctl (from a signal handler too).
void DrmCard::keepConsoleCrtc(const drmModeRes& resources)
{
    consoleCrtc_ = {};
    consoleCrtc_.crtc_id = crtc_;
    if (drmModeCrtc* crtc = drm_.drmModeGetCrtc(fd_, crtc_)) {
        consoleCrtc_.fb_id = crtc->buffer_id;
        consoleCrtc_.x = crtc->x;
        consoleCrtc_.y = crtc->y;
        consoleCrtc_.mode_valid = static_cast<std::uint32_t>(crtc->mode_valid);
        std::memcpy(&consoleCrtc_.mode, &crtc->mode, sizeof consoleCrtc_.mode);
        consoleModeValid_ = crtc->mode_valid != 0;
        consoleMode_ = crtc->mode;
        drm_.drmModeFreeCrtc(crtc);
    }
    consoleConnectors_ = connectorsOnCrtc(resources);
    if (consoleCrtc_.fb_id != 0) {
        // The request points into consoleConnectors_, so that vector must stay unchanged for as
        // long as consoleCrtc_ may be used.
        consoleCrtc_.set_connectors_ptr = reinterpret_cast<std::uintptr_t>(consoleConnectors_.data());
        consoleCrtc_.count_connectors = static_cast<std::uint32_t>(consoleConnectors_.size());
    }
}

std::vector<std::uint32_t> DrmCard::connectorsOnCrtc(const drmModeRes& resources)
{
    std::vector<std::uint32_t> connectors;
    for (int i = 0; i < resources.count_connectors; ++i) {
        drmModeConnector* connector = drm_.drmModeGetConnector(fd_, resources.connectors[i]);
        if (connector == nullptr)
            continue;
        if (drmModeEncoder* encoder = drm_.drmModeGetEncoder(fd_, connector->encoder_id)) {
            if (encoder->crtc_id == crtc_)
                connectors.push_back(connector->connector_id);
            drm_.drmModeFreeEncoder(encoder);
        }
        drm_.drmModeFreeConnector(connector);
    }
    return connectors;
}

bool DrmCard::chooseMode(const drmModeConnector& connector, int frameWidth, int frameHeight)
{
    std::vector<drmModeModeInfo> modes(connector.modes, connector.modes + connector.count_modes);
    std::optional<std::size_t> current;
    if (consoleModeValid_) {
        for (std::size_t i = 0; i < modes.size() && !current; ++i)
            if (sameMode(modes[i], consoleMode_))
                current = i;
        if (!current) {
            // With three listed modes, the added one gets index 3.
            modes.push_back(consoleMode_);  // a mode the console was given by hand
            current = modes.size() - 1;
        }
    }
    std::vector<ScreenMode> sizes;
    // Built in the order of modes, so an index into one is valid for the other.
    for (const drmModeModeInfo& mode : modes)
        sizes.push_back({mode.hdisplay, mode.vdisplay, (mode.type & DRM_MODE_TYPE_PREFERRED) != 0});
    const std::optional<std::size_t> chosen = platform::chooseMode(sizes, current, frameWidth, frameHeight);
    if (!chosen)
        return false;
    mode_ = modes[*chosen];
    return true;
}

bool DrmCard::becomeMaster()
{
    return drm_.drmIsMaster(fd_) || drm_.drmSetMaster(fd_) == 0;
}

bool DrmCard::makeBuffer()
{
    if (drm_.drmModeCreateDumbBuffer(fd_, mode_.hdisplay, mode_.vdisplay, 32, 0, &handle_, &pitch_, &size_) != 0)
        return false;
    // Depth 24 in 32 bits leaves one byte of each pixel unused. Rows are pitch_ bytes apart, which
    // may exceed four times the width.
    if (drm_.drmModeAddFB(fd_, mode_.hdisplay, mode_.vdisplay, 24, 32, pitch_, handle_, &framebuffer_) != 0)
        return false;
    std::uint64_t offset = 0;
    if (drm_.drmModeMapDumbBuffer(fd_, handle_, &offset) != 0)
        return false;
    void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(offset));
    if (map == MAP_FAILED)
        return false;
    // Stored only after the check, so the destructor never unmaps MAP_FAILED.
    map_ = map;
    std::memset(map_, 0, size_);
    return true;
}

bool DrmCard::setMode()
{
    std::uint32_t connector = connector_;
    return drm_.drmModeSetCrtc(fd_, crtc_, framebuffer_, 0, 0, &connector, 1, &mode_) == 0;
}

void DrmCard::flush()
{
    drm_.drmModeDirtyFB(fd_, framebuffer_, nullptr, 0);  // not every card needs it, nor takes it
}

}  // namespace platform
