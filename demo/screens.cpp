#include "demo/screens.h"

#include "lines/iterative_line.h"
#include "lines/parametric_lines.h"
#include "platform/graphics.h"

namespace {

// The two axes through the centre of the screen, in the drawing colour.
void DrawAxis()
{
    const std::int16_t maxx = getmaxx();
    const std::int16_t maxy = getmaxy();
    line(maxx / 2, 0, maxx / 2, maxy);
    line(0, maxy / 2, maxx, maxy / 2);
}

void Label(const char* pLabel)
{
    outtextxy(5, 5, pLabel);
}

void PrepareScreen(const char* pLabel)
{
    clearviewport();
    DrawAxis();
    Label(pLabel);
}

}  // namespace

void DrawWaveformScreen(const char* pLabel, Trig (*wave)(Angle), std::int16_t centerX,
                        std::int16_t centerY)
{
    PrepareScreen(pLabel);
    // 65,535 points: the bound is exclusive, so the 16-bit angle never wraps.
    for (Angle angle = -32768; angle < 32767; ++angle) {
        const Trig sin = wave(angle);
        const std::int16_t screenX = angle >> 7;  // -256 ... 255
        const std::int16_t screenY = sin >> 7;    // -128 ... 128, positive values downward
        putpixel(centerX + screenX, centerY + screenY, 12);
    }
}

void DrawLinesScreen(std::int16_t centerX, std::int16_t centerY)
{
    PrepareScreen("Lines");
    const std::int16_t cx = centerX;
    const std::int16_t cy = centerY;

    // Each diamond: top to right, bottom to right, left to top, left to bottom.
    // The directions matter: the plotters treat start and end points differently.
    std::int16_t r = 50;
    FloatingPointLine(cx, cy - r, cx + r, cy);
    FloatingPointLine(cx, cy + r, cx + r, cy);
    FloatingPointLine(cx - r, cy, cx, cy - r);
    FloatingPointLine(cx - r, cy, cx, cy + r);

    r = 100;
    FixedPointLine(cx, cy - r, cx + r, cy);
    FixedPointLine(cx, cy + r, cx + r, cy);
    FixedPointLine(cx - r, cy, cx, cy - r);
    FixedPointLine(cx - r, cy, cx, cy + r);

    r = 150;
    IterativeLine(cx, cy - r, cx + r, cy);
    IterativeLine(cx, cy + r, cx + r, cy);
    IterativeLine(cx - r, cy, cx, cy - r);
    IterativeLine(cx - r, cy, cx, cy + r);
}
