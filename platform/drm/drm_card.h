#pragma once
// One graphics card through KMS: the first connected connector, the CRTC that
// drives it, the mode chosen for the frame, and one dumb buffer, mapped, that
// the screen shows. Opening changes nothing on the screen; the console's CRTC
// as it was is kept for putting it back (drm_console.h does that).

#include <drm.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/drm/drm_library.h"

namespace platform {

class DrmCard {
public:
    explicit DrmCard(const DrmLibrary& drm) : drm_(drm) {}
    ~DrmCard();
    DrmCard(const DrmCard&) = delete;
    DrmCard& operator=(const DrmCard&) = delete;

    // Opens the card at path as its master, for frames of the given size.
    // False where it cannot be opened, drives no connected screen, has its
    // master elsewhere (a compositor) or no buffer to spare.
    bool open(const std::string& path, int frameWidth, int frameHeight);

    // Shows the buffer in the chosen mode: as master only.
    bool setMode();
    // Tells the card the buffer changed, for those that copy it (virtio-gpu).
    void flush();

    int fd() const { return fd_; }
    int width() const { return mode_.hdisplay; }
    int height() const { return mode_.vdisplay; }
    int pitch() const { return static_cast<int>(pitch_); }
    std::span<std::byte> pixels() const { return {static_cast<std::byte*>(map_), size_}; }
    // The console's CRTC as it was, ready for DRM_IOCTL_MODE_SETCRTC.
    const drm_mode_crtc& consoleCrtc() const { return consoleCrtc_; }

private:
    std::uint32_t crtcFor(const drmModeRes& resources, const drmModeConnector& connector);
    void keepConsoleCrtc(const drmModeRes& resources);
    std::vector<std::uint32_t> connectorsOnCrtc(const drmModeRes& resources);
    bool chooseMode(const drmModeConnector& connector, int frameWidth, int frameHeight);
    bool becomeMaster();
    bool makeBuffer();

    const DrmLibrary& drm_;
    int fd_ = -1;
    std::uint32_t connector_ = 0, crtc_ = 0;
    drmModeModeInfo mode_{};
    drmModeModeInfo consoleMode_{};
    bool consoleModeValid_ = false;
    drm_mode_crtc consoleCrtc_{};
    std::vector<std::uint32_t> consoleConnectors_;  // what the console's CRTC drove
    std::uint32_t handle_ = 0, pitch_ = 0, framebuffer_ = 0;
    std::uint64_t size_ = 0;
    void* map_ = nullptr;
};

}  // namespace platform
