/* The floor for the headless run: a plain C program that draws the demo's
 * three screens and writes them as the png driver does, with nothing else
 * (no graphics layer, no driver table, no C++ library). Its frames are the
 * demo's, byte for byte, so bench/measure-demo can check that the two did
 * the same work before comparing their times.
 *
 * The file protocol is the driver's: the folder and any missing parents are
 * made, 4 KiB are written to an unnamed file there to see that a frame fits,
 * the folder is read for temporary files that killed runs left (".frame-PID-"
 * of a PID that has ended) and those are removed, then each frame is encoded by libpng (speed over size), written to an
 * unnamed file (O_TMPFILE), flushed (fsync) and linked under its name, or
 * linked under a temporary name and renamed over an older frame.
 *
 *   VGADEMO_DRIVER=png:DIR three_frames      exit status 0, or 1 with a line on stderr
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <math.h>
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kWidth = 640, kHeight = 480 };

static uint8_t pixels[kWidth * kHeight];
static int16_t cosineTable[1025];

static void plot(int x, int y, uint8_t colour)
{
    if ((unsigned)x < kWidth && (unsigned)y < kHeight)
        pixels[y * kWidth + x] = colour;
}

/* ---- The pictures, as the demo draws them. */

static int16_t cosine(int16_t angle)
{
    int index = angle >> 4;
    if (index < 0)
        index = -index;
    return index <= 1024 ? cosineTable[index] : (int16_t)-cosineTable[2048 - index];
}

static int16_t sine(int16_t angle) { return cosine((int16_t)(angle - 0x4000)); }

static void line(int x1, int y1, int x2, int y2)
{
    const int dx = abs(x2 - x1), dy = -abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (int x = x1, y = y1;;) {
        plot(x, y, 15);
        if (x == x2 && y == y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

/* The font's glyphs for the captions' letters, '#' set. */
static const char* glyph(char c)
{
    switch (c) {
    case 'S': return "..###....#...#...#........###........#...#...#....###...........";
    case 'i': return "...#..............##.......#.......#.......#......###...........";
    case 'n': return ".................#.##....##..#...#...#...#...#...#...#..........";
    case 'C': return "..###....#...#...#.......#.......#.......#...#....###...........";
    case 'o': return "..................###....#...#...#...#...#...#....###...........";
    case 's': return "..................####...#........###........#...####...........";
    case 'L': return ".#.......#.......#.......#.......#.......#.......#####..........";
    case 'e': return "..................###....#...#...#####...#........###...........";
    default: return NULL;
    }
}

static void prepareScreen(const char* label)
{
    memset(pixels, 0, sizeof pixels);
    line(319, 0, 319, 479);
    line(0, 239, 639, 239);
    for (int i = 0; label[i] != '\0'; ++i) {
        const char* art = glyph(label[i]);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (art[row * 8 + col] == '#')
                    plot(5 + 8 * i + col, 5 + row, 15);
    }
}

static void waveformScreen(const char* label, int16_t (*wave)(int16_t))
{
    prepareScreen(label);
    for (int angle = -32768; angle < 32767; ++angle)
        plot(319 + (angle >> 7), 239 + (wave((int16_t)angle) >> 7), 12);
}

static void floatingPointLine(float x1, float y1, float x2, float y2)
{
    for (float t = 0; 1 > t; t = (float)(t + 0.05)) {
        const float x = (float)(((double)x2 - x1) * t + x1);
        const float y = (float)(((double)y2 - y1) * t + y1);
        plot((int16_t)x, (int16_t)y, 12);
    }
}

static void fixedPointLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    const int32_t deltaX = (int16_t)(x2 - x1), deltaY = (int16_t)(y2 - y1);
    for (int32_t t = 0; t < 256; t += 4)
        plot((int16_t)(x1 + (int16_t)((t * deltaX) >> 8)), (int16_t)(y1 + (int16_t)((t * deltaY) >> 8)), 13);
}

static void iterativeLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    const int32_t dx = 4 * (int16_t)(x2 - x1), dy = 4 * (int16_t)(y2 - y1);
    int32_t x = x1 * 256, y = y1 * 256;
    plot(x1, y1, 15);
    for (int32_t t = 0; t < 256; t += 4) {
        x += dx;
        y += dy;
        plot((int16_t)(x >> 8), (int16_t)(y >> 8), 14);
    }
}

static void linesScreen(void)
{
    prepareScreen("Lines");
    const int16_t cx = 319, cy = 239;
    int16_t r = 50;
    floatingPointLine(cx, cy - r, cx + r, cy);
    floatingPointLine(cx, cy + r, cx + r, cy);
    floatingPointLine(cx - r, cy, cx, cy - r);
    floatingPointLine(cx - r, cy, cx, cy + r);
    r = 100;
    fixedPointLine(cx, cy - r, cx + r, cy);
    fixedPointLine(cx, cy + r, cx + r, cy);
    fixedPointLine(cx - r, cy, cx, cy - r);
    fixedPointLine(cx - r, cy, cx, cy + r);
    r = 150;
    iterativeLine(cx, cy - r, cx + r, cy);
    iterativeLine(cx, cy + r, cx + r, cy);
    iterativeLine(cx - r, cy, cx, cy - r);
    iterativeLine(cx - r, cy, cx, cy + r);
}

/* ---- The files, as the driver writes them. */

static const char* dir;

static void fail(const char* what)
{
    fprintf(stderr, "three_frames: %s: %s\n", what, strerror(errno));
    exit(1);
}

static void writeAll(int fd, const void* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, (const char*)data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("write");
        done += (size_t)n;
    }
}

static int openUnnamed(void)
{
    const int fd = open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(dir);
    fchmod(fd, 0644);
    return fd;
}

static void makeFolders(char* path)
{
    for (char* slash = strchr(path + 1, '/');; slash = strchr(slash + 1, '/')) {
        if (slash != NULL)
            *slash = '\0';
        if (mkdir(path, 0777) != 0 && errno != EEXIST)
            fail(path);
        if (slash == NULL)
            return;
        *slash = '/';
    }
}

static void removeStaleTemporaries(void)
{
    DIR* folder = opendir(dir);
    if (folder == NULL)
        return;
    for (const struct dirent* entry; (entry = readdir(folder)) != NULL;) {
        char* end;
        if (strncmp(entry->d_name, ".frame-", 7) != 0)
            continue;
        const long pid = strtol(entry->d_name + 7, &end, 10);
        if (pid <= 0 || *end != '-' || end[1] == '\0' || pid == getpid() || kill((pid_t)pid, 0) == 0 ||
            errno != ESRCH)
            continue;
        struct stat status;
        if (fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

static void writeFrame(int number)
{
    png_color colormap[16];
    static const uint8_t kPalette[16][3] = {
        {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0},
        {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85},
        {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i)
        colormap[i] = (png_color){kPalette[i][0], kPalette[i][1], kPalette[i][2]};
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.flags = PNG_IMAGE_FLAG_FAST;
    image.colormap_entries = 16;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    void* png = malloc(size);
    if (png == NULL || !png_image_write_to_memory(&image, png, &size, 0, pixels, 0, colormap)) {
        fprintf(stderr, "three_frames: the image could not be encoded\n");
        exit(1);
    }
    png_image_free(&image);

    const int fd = openUnnamed();
    writeAll(fd, png, size);
    free(png);
    if (fsync(fd) != 0)
        fail("fsync");
    char self[64], path[4096], temp[4096];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    snprintf(path, sizeof path, "%s/frame-%d.png", dir, number);
    if (linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST)
            fail(path);
        snprintf(temp, sizeof temp, "%s/.frame-%d", dir, (int)getpid());
        if (linkat(AT_FDCWD, self, AT_FDCWD, temp, AT_SYMLINK_FOLLOW) != 0 || rename(temp, path) != 0)
            fail(path);
    }
    if (close(fd) != 0)
        fail("close");
}

int main(void)
{
    const char* choice = getenv("VGADEMO_DRIVER");
    if (choice == NULL || strncmp(choice, "png:", 4) != 0 || choice[4] == '\0') {
        fprintf(stderr, "three_frames: VGADEMO_DRIVER=png:DIR, please\n");
        return 2;
    }
    char* folder = strdup(choice + 4);
    makeFolders(folder);
    dir = folder;

    static const char kProbe[4096];
    const int probe = openUnnamed();
    writeAll(probe, kProbe, sizeof kProbe);
    close(probe);
    removeStaleTemporaries();

    for (int i = 0; i <= 1024; ++i)
        cosineTable[i] = (int16_t)(16384 * cos(i * M_PI / 2048));

    waveformScreen("Sin", sine);
    writeFrame(1);
    waveformScreen("Cos", cosine);
    writeFrame(2);
    linesScreen();
    writeFrame(3);
    return 0;
}
