/* Times a program's first picture in a terminal: runs it on a pseudo-terminal
 * of the size given, answers the device attributes query (ESC [ c) with REPLY
 * as a terminal would, and reads all it writes, at once, as a terminal that
 * draws instantly would. The picture is there once its output holds the
 * bytes of PICTURE (a file); then the program is sent SIGHUP, as when its
 * terminal closes. Prints the microseconds from the start to that last byte
 * and the bytes written until then. With PICTURE "-", the program is read to
 * its end instead and all it wrote goes to standard output (to make PICTURE).
 *
 *   first_picture COLUMNS ROWS CELL_WIDTH CELL_HEIGHT REPLY PICTURE PROGRAM [ARG...]
 *
 * CELL_WIDTH and CELL_HEIGHT 0: the kernel has no pixel size. Status 0, or 1
 * with a line on stderr (the picture not complete within 10 s).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long microseconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

static void fail(const char* what)
{
    fprintf(stderr, "first_picture: %s\n", what);
    exit(1);
}

static char* readFile(const char* path, size_t* size)
{
    FILE* f = fopen(path, "rb");
    if (f == NULL)
        fail("the picture file cannot be read");
    char* data = NULL;
    *size = 0;
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0; *size += n) {
        data = realloc(data, *size + n);
        memcpy(data + *size, chunk, n);
    }
    fclose(f);
    return data;
}

int main(int argc, char** argv)
{
    if (argc < 8)
        fail("COLUMNS ROWS CELL_WIDTH CELL_HEIGHT REPLY PICTURE PROGRAM [ARG...], please");
    const struct winsize size = {(unsigned short)atoi(argv[2]), (unsigned short)atoi(argv[1]),
                                 (unsigned short)(atoi(argv[1]) * atoi(argv[3])),
                                 (unsigned short)(atoi(argv[2]) * atoi(argv[4]))};
    const char* reply = argv[5];
    const int toEnd = strcmp(argv[6], "-") == 0;
    size_t pictureSize = 0;
    char* picture = toEnd ? NULL : readFile(argv[6], &pictureSize);

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ioctl(master, TIOCSWINSZ, &size) != 0)
        fail("no pseudo-terminal");
    const long long start = microseconds();
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int slave = open(ptsname(master), O_RDWR);
        if (slave < 0)
            _exit(127);
        dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
        execvp(argv[7], argv + 7);
        _exit(127);
    }

    size_t used = 0, room = 1 << 20, searched = 0;
    char* out = malloc(room);
    long long end = 0;
    for (;;) {
        struct pollfd in = {master, POLLIN, 0};
        if (poll(&in, 1, 10000) <= 0)
            fail("the picture did not come within 10 s");
        if (used + 65536 > room)
            out = realloc(out, room *= 2);
        const ssize_t n = read(master, out + used, 65536);
        if (n <= 0) {
            if (toEnd)
                break;
            fail("the program ended before its picture was complete");
        }
        used += (size_t)n;
        end = microseconds();
        if (!toEnd && used >= pictureSize) {
            /* Only the new bytes can end a match not found before. */
            const size_t from = searched > pictureSize ? searched - pictureSize : 0;
            char* at = memmem(out + from, used - from, picture, pictureSize);
            searched = used;
            if (at != NULL) {
                used = (size_t)(at - out) + pictureSize;
                break;
            }
        }
        /* The device attributes query, answered once whole. */
        for (size_t i = used - (size_t)n >= 2 ? used - (size_t)n - 2 : 0; i + 3 <= used; ++i)
            if (memcmp(out + i, "\033[c", 3) == 0 && write(master, reply, strlen(reply)) < 0)
                fail("the reply could not be written");
    }
    kill(child, SIGHUP);
    /* Read on, so that the program's last writes do not block it. */
    for (char rest[65536]; !toEnd;) {
        struct pollfd in = {master, POLLIN, 0};
        if (poll(&in, 1, 2000) <= 0 || read(master, rest, sizeof rest) <= 0)
            break;
    }
    waitpid(child, NULL, 0);
    if (toEnd)
        fwrite(out, 1, used, stdout);
    else
        printf("%lld %zu\n", end - start, used);
    return 0;
}
