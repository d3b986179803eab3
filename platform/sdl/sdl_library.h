#pragma once
// SDL2, loaded when a window is first asked for rather than when the program
// starts: SDL and the fifty-odd libraries it links (sound, X11, Wayland, ...)
// then cost nothing to a run that never opens a window.

#include <SDL.h>

namespace platform {

// The SDL functions the window driver calls.
#define VGADEMO_SDL_FUNCTIONS(X)                                                              \
    X(SDL_CreateRenderer) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_CreateTexture)          \
    X(SDL_CreateWindow) X(SDL_DestroyRenderer) X(SDL_FreeSurface) X(SDL_SetWindowIcon)        \
    X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_GetCurrentVideoDriver)                   \
    X(SDL_GetDisplayUsableBounds) X(SDL_GetRendererOutputSize) X(SDL_InitSubSystem)           \
    X(SDL_LockTexture) X(SDL_LogSetOutputFunction) X(SDL_Quit) X(SDL_QuitSubSystem)           \
    X(SDL_RenderClear) X(SDL_PushEvent) X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_SetHint) \
    X(SDL_SetRenderDrawColor) X(SDL_SetTextureBlendMode) X(SDL_SetTextureScaleMode)           \
    X(SDL_ShowWindow) X(SDL_StartTextInput) X(SDL_UnlockTexture) X(SDL_WaitEvent)

struct SdlLibrary {
#define VGADEMO_SDL_POINTER(name) decltype(&::name) name;
    VGADEMO_SDL_FUNCTIONS(VGADEMO_SDL_POINTER)
#undef VGADEMO_SDL_POINTER
};

// The library, loaded on the first call and kept; nullptr if it is missing.
const SdlLibrary* sdlLibrary();

}  // namespace platform
