// The desktop window, through SDL2: the frame scaled by a whole factor,
// nearest-neighbour, in the palette's colours, with black bars when the window
// has another shape. Keys come from SDL's event queue, in order. Closing the
// window ends the program with status 0; Ctrl-C in its terminal, with 130.
//
// The window repaints itself from the last frame shown while the program waits
// for a key; while the program draws, events wait in SDL's queue. Waiting, it
// sleeps until the display server or a Ctrl-C wakes it (sdl_interrupt.h).

#include <array>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/sdl/sdl_display.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_interrupt.h"
#include "platform/sdl/sdl_keys.h"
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

// A display server to show a window on: the user named an SDL video driver, or
// one of the desktop's display variables is set. Without this, SDL would reach
// a desktop session's default socket from an SSH login, or take over the console.
bool displayServerNamed()
{
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return true;
    return false;
}

class WindowDisplay final : public Display {
public:
    WindowDisplay() = default;
    WindowDisplay(const WindowDisplay&) = delete;
    WindowDisplay& operator=(const WindowDisplay&) = delete;
    ~WindowDisplay() override;

    // Opens SDL, the hidden window, its renderer and texture; false if any fails.
    bool open(const Frame& frame);
    void show(const Frame& frame) override;
    Key readKey() override;

private:
    void upload(const Frame& frame);
    void paint();
    void handle(const SDL_Event& event);

    const SdlLibrary* sdl_ = nullptr;  // loaded at open
    bool sdlStarted_ = false;
    std::optional<InterruptWatch> interrupt_;  // from before SDL starts to after it stops
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    const Frame* lastShown_ = nullptr;  // valid while readKey runs
    std::deque<Key> keys_;
};

bool WindowDisplay::open(const Frame& frame)
{
    if (!displayServerNamed())
        return false;
    sdl_ = sdlLibrary();
    if (sdl_ == nullptr)
        return false;
    sdl_->SDL_LogSetOutputFunction(discardLogMessage, nullptr);
    interrupt_.emplace();
    sdl_->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C is ours, not an SDL_QUIT
    sdl_->SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");  // desktops only; the user's SDL_VIDEODRIVER wins
    // One present per key read needs no GPU: drawing in software keeps the GL
    // driver stack (and its start-up cost) out of the process.
    sdl_->SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    sdl_->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdlStarted_ = true;
    if (sdl_->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    interrupt_->wakeThrough(*sdl_);

    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    SDL_Rect usable{};
    const int scale = sdl_->SDL_GetDisplayUsableBounds(0, &usable) == 0
                          ? windowScale(usable.w, usable.h, frame.width, frame.height)
                          : 1;
    window_ = sdl_->SDL_CreateWindow("vgademo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               frame.width * scale, frame.height * scale,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr)
        return false;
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

WindowDisplay::~WindowDisplay()
{
    if (interrupt_)
        interrupt_->stopWaking();  // nothing may push events into a closing SDL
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

void WindowDisplay::show(const Frame& frame)
{
    lastShown_ = &frame;
    upload(frame);
    sdl_->SDL_ShowWindow(window_);  // at the first frame; nothing once shown
    paint();
}

void WindowDisplay::upload(const Frame& frame)
{
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl_->SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < frame.height; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < frame.width; ++x)
            row[x] = kArgbPalette[frame.at(x, y) & 15];
    }
    sdl_->SDL_UnlockTexture(texture_);
}

// One present: black, and the texture in its place at the drawable's size.
void WindowDisplay::paint()
{
    int width = 0;
    int height = 0;
    sdl_->SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Placement place = placeFrame(width, height, frameWidth_, frameHeight_);
    sdl_->SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_->SDL_RenderClear(renderer_);
    if (place.width > 0 && place.height > 0) {
        const SDL_Rect target{place.x, place.y, place.width, place.height};
        sdl_->SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    sdl_->SDL_RenderPresent(renderer_);
}

// Ctrl-C is answered first, also when keys typed before it are still queued.
Key WindowDisplay::readKey()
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

void WindowDisplay::handle(const SDL_Event& event)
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
            upload(*lastShown_);
        paint();
        return;
    }
    for (const Key& key : keysFromEvent(event))
        keys_.push_back(key);
}

}  // namespace

std::unique_ptr<Display> openWindowDisplay(const std::string& /*arg*/, const Frame& frame,
                                           std::int16_t& error)
{
    auto display = std::make_unique<WindowDisplay>();
    if (!display->open(frame)) {
        error = kGraphNotDetected;
        return nullptr;  // the display's destructor releases what was opened
    }
    error = kGraphOk;
    return display;
}

}  // namespace platform
