// The demo: a sine, a cosine and three ways of plotting a line, one screen each,
// in the 640 x 480, 16-colour mode, each waiting for a key.

#include <cstdio>
#include <cstdlib>

#include "demo/screens.h"
#include "platform/graphics.h"
#include "trig/trig.h"

int main()
{
    std::int16_t driver = kDriverVga;
    std::int16_t mode = kModeVga640x480;
    initgraph(&driver, &mode, "");

    const std::int16_t errorcode = graphresult();
    if (errorcode != kGraphOk) {
        std::printf("Error: %s\n", grapherrormsg(errorcode));
        std::exit(10);
    }

    const std::int16_t centerX = getmaxx() / 2;
    const std::int16_t centerY = getmaxy() / 2;

    DrawWaveformScreen("Sin", sine, centerX, centerY);
    getch();
    DrawWaveformScreen("Cos", cosine, centerX, centerY);
    getch();
    DrawLinesScreen(centerX, centerY);
    getch();

    closegraph();
    return 0;
}
