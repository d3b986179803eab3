// The desktop window, through SDL2: the frame scaled by a whole factor,
// nearest-neighbour, in the palette's colours, with black bars when the window
// has another shape. Keys come from SDL's event queue, in order. Closing the
// window ends the program with status 0; Ctrl-C in its terminal, with 130.
//
// The window repaints itself from the last frame shown while the program waits
// for a key; while the program draws, events wait in SDL's queue. Waiting, it
// sleeps until the display server or a Ctrl-C wakes it (sdl_interrupt.h).
// A window smaller than the frame shows the frame reduced to its size, one
// window pixel per pixel, so no dot or one-pixel line is lost.

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdl/sdl_display.h"
#include "platform/frame_reduction.h"
#include "platform/error_codes.h"
#include "platform/palette.h"
#include "platform/sdl/sdl_interrupt.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/sdl/window_icon.h"
#include "platform/window_placement.h"

namespace platform {

namespace {

void discardLogMessage(void*, int, SDL_LogPriority, const char*) {}

constexpr std::array<Uint32, 16> argbPalette()
{
    std::array<Uint32, 16> argb{};
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xff000000u | Uint32{kPalette[i].r} << 16 | Uint32{kPalette[i].g} << 8 | kPalette[i].b;
    return argb;
}

constexpr std::array<Uint32, 16> kArgbPalette = argbPalette();

// How long the automatic choice waits for an X server to answer before it
// moves on: far longer than any working connection takes, even over SSH
// across continents.
constexpr std::chrono::milliseconds kX11AnswerLimit{3000};

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether a comma-separated list of SDL backends names the one given; SDL
// takes their names in any case.
bool lists(std::string_view list, std::string_view name)
{
    const auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (same(list.substr(0, comma), name))
            return true;
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return false;
}

// The SDL backends for the display servers the environment names: X11 where
// DISPLAY is set, Wayland where WAYLAND_DISPLAY is and its socket can be
// found. Nothing else is tried: SDL would otherwise reach a desktop
// session's default socket from an SSH login, take over the console, or have
// the Wayland library complain about XDG_RUNTIME_DIR on standard error.
std::string desktopBackends()
{
    std::string list;
    if (!environment("DISPLAY").empty())
        list = "x11";
    const std::string_view wayland = environment("WAYLAND_DISPLAY");
    if (!wayland.empty() && (wayland.front() == '/' || environment("XDG_RUNTIME_DIR").starts_with('/')))
        list += list.empty() ? "wayland" : ",wayland";
    return list;
}

// The backends SDL is to try: the user's SDL_VIDEODRIVER, or the desktop's.
std::string backendsToTry()
{
    const std::string_view named = environment("SDL_VIDEODRIVER");
    return named.empty() ? desktopBackends() : std::string(named);
}

// SDL backends that open a window nobody sees.
bool showsNothing(std::string_view backend)
{
    return backend == "dummy" || backend == "evdev" || backend == "offscreen";
}

class SdlDisplay final : public Display {
public:
    SdlDisplay() = default;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;
    ~SdlDisplay() override;

    // Opens SDL, the hidden window, its renderer and texture; false if any
    // fails. Chosen automatically, it gives up on an X server that does not
    // answer in time and on a backend that shows nothing.
    bool open(const Frame& frame, bool automatic);
    bool libraryMissing() const { return libraryMissing_; }
    void show(const Frame& frame) override;
    Key readKey() override;

private:
    bool startSdl(bool automatic);
    void setIcon();
    SDL_Rect windowPlace(const Frame& frame) const;
    void upload(const Frame& frame, SDL_Texture* texture);
    SDL_Texture* reducedTexture(int width, int height);
    void paint();
    void handle(const SDL_Event& event);

    const SdlLibrary* sdl_ = nullptr;  // loaded at open
    bool libraryMissing_ = false;      // the open failed for want of SDL2
    bool sdlStarted_ = false;
    std::optional<InterruptWatch> interrupt_;  // from before SDL starts to after it stops
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;  // the frame at its own size
    SDL_Texture* reduced_ = nullptr;  // the frame reduced to a window smaller than it
    int reducedWidth_ = 0;
    int reducedHeight_ = 0;
    bool reducedStale_ = true;  // a new frame came since the reduction was made
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    const Frame* lastShown_ = nullptr;  // valid while readKey runs
    std::deque<Key> keys_;
};

// SDL's video, on the first backend that starts. Ctrl-C is watched from
// before: a server that accepted the connection and never answers holds
// SDL's start for good.
bool SdlDisplay::startSdl(bool automatic)
{
    const std::string backends = backendsToTry();
    if (backends.empty())
        return false;
    interrupt_.emplace();
    // Held until SDL has its own connection.
    std::optional<X11Probe> probe;
    if (automatic && lists(backends, "x11") && !environment("DISPLAY").empty()) {
        probe.emplace(std::string(environment("DISPLAY")), kX11AnswerLimit);
        if (probe->answer() == X11Answer::silent)
            return false;
    }
    sdl_ = sdlLibrary();
    libraryMissing_ = sdl_ == nullptr;
    if (sdl_ == nullptr)
        return false;
    sdl_->SDL_LogSetOutputFunction(discardLogMessage, nullptr);
    sdl_->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C is ours, not an SDL_QUIT
    sdl_->SDL_SetHint(SDL_HINT_VIDEODRIVER, backends.c_str());
    // One present per key read needs no GPU: drawing in software keeps the GL
    // driver stack (and its start-up cost) out of the process.
    sdl_->SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    sdl_->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (lists(backends, "x11"))
        ignoreRefusedWakeUps();
    sdlStarted_ = true;
    if (sdl_->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const char* backend = sdl_->SDL_GetCurrentVideoDriver();
    const std::string_view started = backend != nullptr ? backend : "";
    if (started == "x11")
        endProgramOnLostX11Connection();
    if (automatic && showsNothing(started))
        return false;
    interrupt_->wakeThrough(*sdl_);
    return true;
}

// Where the window opens: the frame at the largest whole scale that fits the
// desktop's work area, or below the frame's size the largest rectangle of its
// shape (shown reduced), centred in the work area so that all of it is on the
// screen.
SDL_Rect SdlDisplay::windowPlace(const Frame& frame) const
{
    SDL_Rect usable{};
    if (sdl_->SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const Placement place = placeFrame(usable.w, usable.h, frame.width, frame.height);
        if (place.width > 0 && place.height > 0)
            return {usable.x + place.x, usable.y + place.y, place.width, place.height};
    }
    return {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), frame.width,
            frame.height};
}

bool SdlDisplay::open(const Frame& frame, bool automatic)
{
    if (!startSdl(automatic))
        return false;

    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    const SDL_Rect place = windowPlace(frame);
    window_ = sdl_->SDL_CreateWindow("vgademo", place.x, place.y, place.w, place.h,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr)
        return false;
    setIcon();
    renderer_ = sdl_->SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr)
        return false;
    texture_ = sdl_->SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 frame.width, frame.height);
    if (texture_ == nullptr)
        return false;
    sdl_->SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    sdl_->SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    sdl_->SDL_StartTextInput();
    return true;
}

// The sine icon, where the desktop shows one; SDL keeps a copy.
void SdlDisplay::setIcon()
{
    IconPixels icon = windowIcon();
    if (icon.argb.empty())
        return;
    SDL_Surface* surface = sdl_->SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                                     icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return;
    sdl_->SDL_SetWindowIcon(window_, surface);
    sdl_->SDL_FreeSurface(surface);
}

SdlDisplay::~SdlDisplay()
{
    if (interrupt_)
        interrupt_->stopWaking();  // nothing may push events into a closing SDL
    if (reduced_ != nullptr)
        sdl_->SDL_DestroyTexture(reduced_);
    if (texture_ != nullptr)
        sdl_->SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr)
        sdl_->SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr)
        sdl_->SDL_DestroyWindow(window_);
    if (sdlStarted_) {
        sdl_->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdl_->SDL_Quit();
    }
}

void SdlDisplay::show(const Frame& frame)
{
    lastShown_ = &frame;
    upload(frame, texture_);
    reducedStale_ = true;
    sdl_->SDL_ShowWindow(window_);  // at the first frame; nothing once shown
    paint();
}

void SdlDisplay::upload(const Frame& frame, SDL_Texture* texture)
{
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl_->SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < frame.height; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < frame.width; ++x)
            row[x] = kArgbPalette[frame.at(x, y) & 15];
    }
    sdl_->SDL_UnlockTexture(texture);
}

// The last frame shown, reduced to the size given, made again only when the
// frame or the size changed; nullptr if SDL has no texture for it.
SDL_Texture* SdlDisplay::reducedTexture(int width, int height)
{
    if (lastShown_ == nullptr)
        return nullptr;
    if (reduced_ != nullptr && (width != reducedWidth_ || height != reducedHeight_)) {
        sdl_->SDL_DestroyTexture(reduced_);
        reduced_ = nullptr;
    }
    if (reduced_ == nullptr) {
        reduced_ = sdl_->SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           width, height);
        if (reduced_ == nullptr)
            return nullptr;
        sdl_->SDL_SetTextureBlendMode(reduced_, SDL_BLENDMODE_NONE);
        reducedWidth_ = width;
        reducedHeight_ = height;
        reducedStale_ = true;
    }
    if (reducedStale_) {
        upload(reduceFrame(*lastShown_, width, height), reduced_);
        reducedStale_ = false;
    }
    return reduced_;
}

// One present: black where the frame leaves bars, and the frame in its place
// at the drawable's size: scaled up by a whole factor, or reduced pixel for
// pixel to a smaller place.
void SdlDisplay::paint()
{
    int width = 0;
    int height = 0;
    sdl_->SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Placement place = placeFrame(width, height, frameWidth_, frameHeight_);
    if (place.width < width || place.height < height) {  // bars to paint black
        sdl_->SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl_->SDL_RenderClear(renderer_);
    }
    if (place.width > 0 && place.height > 0) {
        SDL_Texture* texture = texture_;
        if (place.width < frameWidth_ || place.height < frameHeight_)
            if (SDL_Texture* reduced = reducedTexture(place.width, place.height))
                texture = reduced;  // else SDL scales the frame down, losing pixels
        const SDL_Rect target{place.x, place.y, place.width, place.height};
        sdl_->SDL_RenderCopy(renderer_, texture, nullptr, &target);
    }
    sdl_->SDL_RenderPresent(renderer_);
}

// Ctrl-C is answered first, also when keys typed before it are still queued.
Key SdlDisplay::readKey()
{
    for (;;) {
        if (interrupt_->interrupted())
            return Key::quit(130);
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        SDL_Event event;
        if (sdl_->SDL_WaitEvent(&event) == 1)
            handle(event);
    }
}

void SdlDisplay::handle(const SDL_Event& event)
{
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: paint(); break;
        default: break;
        }
        return;
    }
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        if (lastShown_ != nullptr)
            upload(*lastShown_, texture_);
        reducedStale_ = true;
        paint();
        return;
    }
    for (const Key& key : keysFromEvent(event))
        keys_.push_back(key);
}

}  // namespace

namespace {

std::unique_ptr<Display> openWindow(const Frame& frame, bool automatic, std::int16_t& error)
{
    auto display = std::make_unique<SdlDisplay>();
    if (!display->open(frame, automatic)) {
        // A missing SDL2 is named by the driver table.
        error = display->libraryMissing() ? kGraphFileNotFound : kGraphNotDetected;
        return nullptr;  // the display's destructor releases what was opened
    }
    error = kGraphOk;
    return display;
}

}  // namespace

std::unique_ptr<Display> openSdlDisplay(const std::string& /*arg*/, const Frame& frame,
                                           std::int16_t& error)
{
    return openWindow(frame, false, error);
}

std::unique_ptr<Display> openSdlDisplayAutomatically(const std::string& /*arg*/, const Frame& frame,
                                                        std::int16_t& error)
{
    return openWindow(frame, true, error);
}

}  // namespace platform
