/* The floor for the terminal's first picture: a plain C program that draws
 * the demo's first screen and writes it to the terminal once, as the terminal
 * driver shows it, with nothing else (no graphics layer, no C++ library).
 * Its bytes are the driver's picture, byte for byte, so
 * bench/measure-terminal can check that the two did the same work before
 * comparing their times.
 *
 * Before it draws, it asks the terminal for its device attributes and waits
 * for the answer, as the driver must: that answer says whether the terminal
 * shows sixels, and where the kernel knows no pixel size, the cell size the
 * terminal tells with it decides the block symbols' layout. That takes the
 * terminal's echo and line editing off while it waits.
 *
 * Block symbols: the frame reduced to 2 x 2 pixels a cell (each pixel the
 * brightest of the block it covers), two colours a cell, the caption written
 * as characters, each cell the quadrant symbol of its colours, only changed
 * colours sent. Sixels: the frame at its own size, 16 colours, 6-row bands,
 * run-length coded. The terminal's size comes from the kernel (TIOCGWINSZ).
 *
 *   terminal_frame truecolor|256|16|sixel      exit status 0, or 1 with a line on stderr
 */
#define _GNU_SOURCE
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

enum { kWidth = 640, kHeight = 480 };

static uint8_t pixels[kWidth * kHeight];
static int16_t cosineTable[1025];

static const uint8_t kPalette[16][3] = {
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0},
    {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85},
    {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

/* ---- The first screen, as the demo draws it. */

static void plot(int x, int y, uint8_t colour)
{
    if ((unsigned)x < kWidth && (unsigned)y < kHeight)
        pixels[y * kWidth + x] = colour;
}

static int16_t cosine(int16_t angle)
{
    int index = angle >> 4;
    if (index < 0)
        index = -index;
    return index <= 1024 ? cosineTable[index] : (int16_t)-cosineTable[2048 - index];
}

static int16_t sine(int16_t angle) { return cosine((int16_t)(angle - 0x4000)); }

static const char* const kGlyphs[3] = {
    "..###....#...#...#........###........#...#...#....###...........",  /* S */
    "...#..............##.......#.......#.......#......###...........",  /* i */
    ".................#.##....##..#...#...#...#...#...#...#.........."}; /* n */

static void sineScreen(void)
{
    for (int i = 0; i <= 1024; ++i)
        cosineTable[i] = (int16_t)(16384 * cos(i * M_PI / 2048));
    for (int y = 0; y < kHeight; ++y)
        plot(319, y, 15);
    for (int x = 0; x < kWidth; ++x)
        plot(x, 239, 15);
    for (int i = 0; i < 3; ++i)
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (kGlyphs[i][row * 8 + col] == '#')
                    plot(5 + 8 * i + col, 5 + row, 15);
    for (int angle = -32768; angle < 32767; ++angle)
        plot(319 + (angle >> 7), 239 + (sine((int16_t)angle) >> 7), 12);
}

/* ---- The output, one buffer written at the end. */

static char* out;
static size_t used, room;

static void put(const char* text, size_t n)
{
    if (used + n > room) {
        room = (used + n) * 2;
        out = realloc(out, room);
        if (out == NULL)
            exit(1);
    }
    memcpy(out + used, text, n);
    used += n;
}

static void puts_(const char* text) { put(text, strlen(text)); }

static void printf_(const char* format, int a, int b)
{
    char text[32];
    put(text, (size_t)snprintf(text, sizeof text, format, a, b));
}

/* ---- Block symbols. */

static int rank[16];

static void rankByLuminance(void)
{
    int order[16];
    for (int i = 0; i < 16; ++i)
        order[i] = i;
    for (int i = 1; i < 16; ++i) /* stable: ties keep the lower index first */
        for (int j = i; j > 0; --j) {
            const int a = order[j - 1], b = order[j];
            const int la = 299 * kPalette[a][0] + 587 * kPalette[a][1] + 114 * kPalette[a][2];
            const int lb = 299 * kPalette[b][0] + 587 * kPalette[b][1] + 114 * kPalette[b][2];
            if (lb >= la)
                break;
            order[j - 1] = b, order[j] = a;
        }
    for (int i = 0; i < 16; ++i)
        rank[order[i]] = i;
}

static int span(int i, int n, int size) { return (int)((long long)i * size / n); }

/* The frame brought to w x h, each pixel the brightest of its block. */
static uint8_t* reduce(int w, int h)
{
    uint8_t* small = calloc((size_t)w * h, 1);
    for (int y = 0; y < h; ++y) {
        const int y0 = span(y, h, kHeight), y1 = span(y + 1, h, kHeight) > y0 ? span(y + 1, h, kHeight) : y0 + 1;
        for (int x = 0; x < w; ++x) {
            const int x0 = span(x, w, kWidth), x1 = span(x + 1, w, kWidth) > x0 ? span(x + 1, w, kWidth) : x0 + 1;
            uint8_t best = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t c = pixels[sy * kWidth + sx];
                    if (c != 0 && (best == 0 || rank[c] > rank[best]))
                        best = c;
                }
            small[y * w + x] = best;
        }
    }
    return small;
}

/* The cells [first, last) of count that reach into the frame's [from, to). */
static void reaching(long long from, long long to, int count, int size, int* first, int* last)
{
    const long long n = 2LL * count;
    *first = count, *last = 0;
    for (int cell = 0; cell < count; ++cell) {
        const long long begin = 2LL * cell * size / n;
        long long end = (2LL * cell + 1) * size / n + 1;
        if ((2LL * cell + 2) * size / n > end)
            end = (2LL * cell + 2) * size / n;
        if (begin < to && end > from) {
            if (cell < *first)
                *first = cell;
            *last = cell + 1;
        }
    }
}

static char parameters[2][16][24]; /* foreground, background */
static int fg = -1, bg = -1;       /* as sent; -1 after a reset */

static void colourParameters(const char* mode)
{
    static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int c = 0; c < 16; ++c) {
        const uint8_t* p = kPalette[c];
        if (strcmp(mode, "truecolor") == 0) {
            snprintf(parameters[0][c], 24, "38;2;%d;%d;%d", p[0], p[1], p[2]);
            snprintf(parameters[1][c], 24, "48;2;%d;%d;%d", p[0], p[1], p[2]);
        } else if (strcmp(mode, "256") == 0) {
            int best = 16;
            long bestDistance = -1;
            for (int n = 16; n < 256; ++n) {
                int v[3];
                for (int k = 0; k < 3; ++k) {
                    const int level = n < 232 ? (n - 16) / (k == 0 ? 36 : k == 1 ? 6 : 1) % 6 : 0;
                    v[k] = n < 232 ? (level == 0 ? 0 : 55 + 40 * level) : 8 + 10 * (n - 232);
                }
                const long d = (long)(v[0] - p[0]) * (v[0] - p[0]) + (long)(v[1] - p[1]) * (v[1] - p[1]) +
                               (long)(v[2] - p[2]) * (v[2] - p[2]);
                if (bestDistance < 0 || d < bestDistance)
                    best = n, bestDistance = d;
            }
            snprintf(parameters[0][c], 24, "38;5;%d", best);
            snprintf(parameters[1][c], 24, "48;5;%d", best);
        } else {
            snprintf(parameters[0][c], 24, "%d", (c < 8 ? 30 : 90) + kAnsi[c & 7]);
            snprintf(parameters[1][c], 24, "%d", (c < 8 ? 40 : 100) + kAnsi[c & 7]);
        }
    }
}

/* The colours that change; -1 where any will do. */
static void setColours(int foreground, int background)
{
    const int f = foreground >= 0 && foreground != fg, b = background >= 0 && background != bg;
    if (!f && !b)
        return;
    puts_("\033[");
    if (f)
        puts_(parameters[0][foreground]), fg = foreground;
    if (f && b)
        puts_(";");
    if (b)
        puts_(parameters[1][background]), bg = background;
    puts_("m");
}

static const char* const kSymbols[16] = {
    " ", "\u2598", "\u259D", "\u2580", "\u2596", "\u258C", "\u259E", "\u259B",
    "\u2597", "\u259A", "\u2590", "\u259C", "\u2584", "\u2599", "\u259F", "\u2588"};

/* One cell of first colour a on quadrants q, second colour b elsewhere: the
 * symbol of q in a on b, or of the other quadrants in b on a; the one that
 * does not ink in black, else the one that changes fewer colours (the first
 * where that ties). */
static void cell(int a, int b, int q)
{
    const int fg1 = q != 0 ? a : -1, bg1 = q != 15 ? b : -1;
    const int fg2 = q != 15 ? b : -1, bg2 = q != 0 ? a : -1;
    const int changes1 = (fg1 >= 0 && fg1 != fg) + (bg1 >= 0 && bg1 != bg);
    const int changes2 = (fg2 >= 0 && fg2 != fg) + (bg2 >= 0 && bg2 != bg);
    const int black1 = fg1 == 0, black2 = fg2 == 0;
    if (black1 != black2 ? black2 : changes1 <= changes2) {
        setColours(fg1, bg1);
        puts_(kSymbols[q]);
    } else {
        setColours(fg2, bg2);
        puts_(kSymbols[15 - q]);
    }
}

static void symbols(int columns, int rows)
{
    /* The 4 : 3 frame in cells twice as high as wide, filling the terminal. */
    const double perRow = 2.0 * kWidth / kHeight;
    int boxColumns = (int)lround(rows * perRow), boxRows = rows;
    if (boxColumns > columns)
        boxColumns = columns, boxRows = (int)lround(columns / perRow);
    const int left = (columns - boxColumns) / 2, top = (rows - boxRows) / 2;
    const int w = 2 * boxColumns, h = 2 * boxRows;
    uint8_t* small = reduce(w, h);

    /* The caption's cells blanked; it is written as characters. */
    int x0, x1, y0, y1;
    reaching(5, 5 + 8 * 3, boxColumns, kWidth, &x0, &x1);
    reaching(5, 5 + 8, boxRows, kHeight, &y0, &y1);
    for (int y = 2 * y0; y < 2 * y1; ++y)
        memset(small + y * w + 2 * x0, 0, (size_t)(2 * (x1 - x0)));
    const int captionColumn = 5 * boxColumns / kWidth, captionRow = (5 + 4) * boxRows / kHeight;

    puts_("\033[0m\033[2J");
    for (int row = 0; row < boxRows; ++row) {
        printf_("\033[%d;%dH", top + row + 1, left + 1);
        for (int column = 0; column < boxColumns; ++column) {
            if (row == captionRow && column >= captionColumn && column < captionColumn + 3 &&
                column < boxColumns) {
                setColours(15, 0);
                put(&"Sin"[column - captionColumn], 1);
                continue;
            }
            const uint8_t* p0 = small + 2 * row * w + 2 * column;
            const uint8_t p[4] = {p0[0], p0[1], p0[w], p0[w + 1]};
            int a = p[0];
            for (int i = 1; i < 4; ++i)
                if (rank[p[i]] > rank[a])
                    a = p[i];
            int b = -1;
            for (int i = 0; i < 4; ++i)
                if (p[i] != a && (b < 0 || rank[p[i]] > rank[b]))
                    b = p[i];
            int q = 0;
            for (int i = 0; i < 4; ++i)
                q |= p[i] == a ? 1 << i : 0;
            cell(a, b < 0 ? a : b, q);
        }
    }
    puts_("\033[0m");
    free(small);
}

/* ---- Sixels. */

static void appendRun(char sixel, int count)
{
    if (count > 3) {
        char text[16];
        put(text, (size_t)snprintf(text, sizeof text, "!%d%c", count, sixel));
    } else {
        for (int i = 0; i < count; ++i)
            put(&sixel, 1);
    }
}

static void sixels(int columns, int rows, int cellWidth, int cellHeight)
{
    const int boxColumns = (kWidth + cellWidth - 1) / cellWidth;
    const int boxRows = (kHeight + cellHeight - 1) / cellHeight;
    puts_("\033[0m\033[2J");
    printf_("\033[%d;%dH", (rows - boxRows) / 2 + 1, (columns - boxColumns) / 2 + 1);
    printf_("\033P0;1;0q\"1;1;%d;%d", kWidth, kHeight);
    for (int c = 0; c < 16; ++c) {
        char text[40];
        put(text, (size_t)snprintf(text, sizeof text, "#%d;2;%d;%d;%d", c, (kPalette[c][0] * 100 + 127) / 255,
                                   (kPalette[c][1] * 100 + 127) / 255, (kPalette[c][2] * 100 + 127) / 255));
    }
    static uint8_t bits[16][kWidth];
    for (int top = 0; top < kHeight; top += 6) {
        int used16[16] = {0};
        memset(bits, 0, sizeof bits);
        for (int dy = 0; dy < 6 && top + dy < kHeight; ++dy)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t c = pixels[(top + dy) * kWidth + x];
                bits[c][x] |= (uint8_t)(1 << dy);
                used16[c] = 1;
            }
        int first = 1;
        for (int c = 0; c < 16; ++c) {
            if (!used16[c])
                continue;
            if (!first)
                puts_("$");
            first = 0;
            printf_("#%d", c, 0);
            int x = 0;
            while (x < kWidth) {
                int end = x;
                while (end < kWidth && bits[c][end] == bits[c][x])
                    ++end;
                if (bits[c][x] != 0 || end < kWidth) /* no empty tail */
                    appendRun((char)('?' + bits[c][x]), end - x);
                x = end;
            }
        }
        if (top + 6 < kHeight)
            puts_("-");
    }
    puts_("\033\\");
}

/* ---- The terminal's answer. */

static int writeAll(const char* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
        if (n <= 0)
            return 0;
        done += (size_t)n;
    }
    return 1;
}

/* The device attributes asked for and their answer read ("ESC [ ? ... c"),
 * with the terminal's modes in saved to be put back. */
static int awaitAttributes(struct termios* saved)
{
    if (tcgetattr(STDIN_FILENO, saved) != 0)
        return 0;
    struct termios raw = *saved;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0 || !writeAll("\033[c", 3))
        return 0;
    for (char answer[64];;) {
        const ssize_t n = read(STDIN_FILENO, answer, sizeof answer);
        if (n <= 0)
            return 0;
        if (memchr(answer, 'c', (size_t)n) != NULL)
            return 1;
    }
}

int main(int argc, char** argv)
{
    struct winsize size;
    if (argc != 2 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        fprintf(stderr, "terminal_frame: truecolor, 256, 16 or sixel, on a terminal, please\n");
        return 1;
    }
    const int sixel = strcmp(argv[1], "sixel") == 0;
    if (sixel && (size.ws_xpixel < size.ws_col || size.ws_ypixel < size.ws_row)) {
        fprintf(stderr, "terminal_frame: sixels need the terminal's size in pixels\n");
        return 1;
    }
    struct termios saved;
    if (!awaitAttributes(&saved)) {
        fprintf(stderr, "terminal_frame: the terminal did not answer its device attributes\n");
        return 1;
    }
    sineScreen();
    if (sixel) {
        sixels(size.ws_col, size.ws_row, size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row);
    } else {
        rankByLuminance();
        colourParameters(argv[1]);
        symbols(size.ws_col < 640 ? size.ws_col : 640, size.ws_row < 480 ? size.ws_row : 480);
    }
    const int written = writeAll(out, used);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return written ? 0 : 1;
}
