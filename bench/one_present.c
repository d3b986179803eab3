/* The floor for a present of the window driver: a plain C program that opens
 * an SDL window of the size given, with the driver's software renderer, and
 * shows a 640 x 480 frame of palette indices in it over and over as the
 * driver does: each pixel to ARGB into a streaming texture, the texture
 * scaled to the window, one present. After one present that is not counted it
 * prints the mean time of a present in microseconds.
 *
 *   one_present WIDTH HEIGHT COUNT      exit status 0, or 1 with a line on stderr
 */
#include <SDL.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kWidth = 640, kHeight = 480 };

static uint8_t frame[kWidth * kHeight];

static const uint32_t palette[16] = {
    0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa, 0xffaa5500, 0xffaaaaaa,
    0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff, 0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff,
};

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static void present(SDL_Renderer* renderer, SDL_Texture* texture)
{
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, NULL, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = (uint32_t*)((uint8_t*)pixels + (ptrdiff_t)y * pitch);
        for (int x = 0; x < kWidth; ++x)
            row[x] = palette[frame[y * kWidth + x]];
    }
    SDL_UnlockTexture(texture);
    SDL_RenderCopy(renderer, texture, NULL, NULL);
    SDL_RenderPresent(renderer);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: one_present WIDTH HEIGHT COUNT\n");
        return 1;
    }
    const int width = atoi(argv[1]), height = atoi(argv[2]), count = atoi(argv[3]);
    /* The Sin screen's axes and a curve's worth of lit pixels. */
    for (int x = 0; x < kWidth; ++x)
        frame[239 * kWidth + x] = 15;
    for (int y = 0; y < kHeight; ++y)
        frame[y * kWidth + 319] = 15;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "one_present: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("one_present", 0, 0, width, height, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                    : NULL;
    if (texture == NULL) {
        fprintf(stderr, "one_present: %s\n", SDL_GetError());
        return 1;
    }
    present(renderer, texture);
    const double start = now();
    for (int i = 0; i < count; ++i)
        present(renderer, texture);
    printf("%.0f\n", (now() - start) / count);
    SDL_Quit();
    return 0;
}
