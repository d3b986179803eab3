/* The floor for the console's first picture: a plain C program with libdrm
 * that does what the drm driver must before a picture shows, and nothing
 * else: the first card's first connected connector, its CRTC, the 640 x 480
 * mode, one dumb buffer mapped and filled (blue), the mode set. Then it waits
 * for a byte on standard input and puts the console's CRTC back.
 *
 *   drm_first_picture        exit status 0, or 1 with a line on stderr
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

static int fail(const char* what)
{
    fprintf(stderr, "drm_first_picture: %s\n", what);
    return 1;
}

int main(void)
{
    const int fd = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
    drmModeRes* res = fd >= 0 ? drmModeGetResources(fd) : NULL;
    if (res == NULL)
        return fail("no card");
    drmModeConnector* conn = NULL;
    for (int i = 0; i < res->count_connectors && conn == NULL; ++i) {
        conn = drmModeGetConnector(fd, res->connectors[i]);
        if (conn != NULL && conn->connection != DRM_MODE_CONNECTED) {
            drmModeFreeConnector(conn);
            conn = NULL;
        }
    }
    if (conn == NULL)
        return fail("no connected screen");
    const drmModeModeInfo* mode = NULL;
    for (int i = 0; i < conn->count_modes && mode == NULL; ++i)
        if (conn->modes[i].hdisplay == 640 && conn->modes[i].vdisplay == 480)
            mode = &conn->modes[i];
    drmModeEncoder* enc = drmModeGetEncoder(fd, conn->encoder_id);
    if (mode == NULL || enc == NULL || enc->crtc_id == 0)
        return fail("no 640 x 480 mode on a driven CRTC");
    drmModeCrtc* saved = drmModeGetCrtc(fd, enc->crtc_id);

    uint32_t handle, pitch, fb;
    uint64_t size, offset;
    if (drmModeCreateDumbBuffer(fd, 640, 480, 32, 0, &handle, &pitch, &size) != 0 ||
        drmModeAddFB(fd, 640, 480, 24, 32, pitch, handle, &fb) != 0 ||
        drmModeMapDumbBuffer(fd, handle, &offset) != 0)
        return fail("no buffer");
    uint8_t* map = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t)offset);
    if (map == MAP_FAILED)
        return fail("no mapping");
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            memcpy(map + (size_t)y * pitch + (size_t)x * 4, &(uint32_t){0x0000aa}, 4);
    if (drmModeSetCrtc(fd, enc->crtc_id, fb, 0, 0, &conn->connector_id, 1, (drmModeModeInfo*)mode) != 0)
        return fail("the mode was refused");

    char byte;
    if (read(STDIN_FILENO, &byte, 1) < 0)
        byte = 0;  /* a key or the end of the input: either ends it */
    if (saved != NULL)
        drmModeSetCrtc(fd, saved->crtc_id, saved->buffer_id, saved->x, saved->y, &conn->connector_id, 1,
                       &saved->mode);
    return 0;
}
