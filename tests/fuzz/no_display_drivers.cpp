// An empty driver table for the fuzzers that open no display. The layer's
// library comes along with the terminal's, and the linker may take
// graphics.cpp from it for an inline function that both compiled (as with
// clang 19 and GCC 14's standard library), and with it initgraph's call of
// the table.

#include "platform/display.h"

std::span<const platform::DisplayDriver> platform::displayDrivers()
{
    return {};
}
