#pragma once
// The display as the program found it, put back when graphics mode closes.

#include <cstdint>

namespace dos {

// Remembers the video mode and, where the VGA BIOS saves its video state
// (INT 10h AH=1Ch), the registers, the BIOS's data (rows, columns, cursor)
// and the colours; in a text mode also its fonts and the characters on the
// screen.
void saveDisplay();

// Sets the mode found again and puts back all saveDisplay saved.
void restoreDisplay();

// Sets a BIOS video mode (INT 10h AH=00h).
void setBiosMode(std::uint8_t number);

}  // namespace dos
