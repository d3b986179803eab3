// The DOS graphics layer's answers apart from the screens, run in QEMU by
// tests/dos/qemu_test.cpp: the room the BIOS's video state needs, failures
// and their codes, the sizes of the three modes, the video mode after
// closegraph, the messages of every code, and drawing off the screen or with
// graphics closed. One line per answer on
// standard output.

#include <cstdint>
#include <cstdio>

#include "platform/dos/bios.h"
#include "platform/graphics.h"

namespace {

int biosMode()
{
    dos::Registers r;
    r.ax = 0x0F00;
    return dos::videoBios(r).ax & 0xFF;
}

// INT 10h AX=1C00h: the room the VGA BIOS's video state needs, which the
// layer saves in 2,048 bytes.
void printVideoStateSize()
{
    dos::Registers r;
    r.ax = 0x1C00;
    r.cx = 7;
    r = dos::videoBios(r);
    if ((r.ax & 0xFF) == 0x1C)
        std::printf("video state %u bytes\n", r.bx * 64u);
    else
        std::printf("no video state\n");
}

void tryInit(std::int16_t driver, std::int16_t mode)
{
    initgraph(&driver, &mode, "");
    const int code = graphresult();
    std::printf("initgraph %d %d: %d, then %d, size %d x %d\n", driver, mode, code, graphresult(), getmaxx() + 1,
                getmaxy() + 1);
    closegraph();
    std::printf("mode after closegraph %d\n", biosMode());
}

}  // namespace

int main()
{
    std::printf("mode at start %d\n", biosMode());
    printVideoStateSize();
    // Drawing with graphics closed touches nothing.
    putpixel(10, 10, 15);
    line(0, 0, 639, 479);
    outtextxy(5, 5, "closed");
    clearviewport();

    tryInit(8, kModeVga640x480);
    tryInit(kDriverVga, 3);
    tryInit(kDriverVga, kModeVga640x200);
    tryInit(kDriverVga, kModeVga640x350);

    std::int16_t driver = kDriverVga;
    std::int16_t mode = kModeVga640x480;
    initgraph(&driver, &mode, "");
    // Points and lines far off the screen are dropped, the line's visible part drawn.
    putpixel(-1, 0, 15);
    putpixel(640, 479, 15);
    putpixel(0, 480, 15);
    putpixel(-32768, 32767, 15);
    line(-32768, -32768, 32767, 32767);
    outtextxy(630, 470, "off the edge");
    closegraph();
    std::printf("drawn off the screen\n");

    const std::int16_t codes[] = {0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17, -18,
                                  -19, 1, 32767, -32768};
    for (const std::int16_t code : codes)
        std::printf("message %d: %s\n", code, grapherrormsg(code));
    return 0;
}
