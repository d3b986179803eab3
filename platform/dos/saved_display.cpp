// Putting back the text mode the program was started in. Setting the mode
// number again gives 25 lines in the BIOS's font on a cleared screen; the
// VGA BIOS's saved state adds the rest of the registers and of its data (a
// 28-, 43- or 50-line mode, the cursor, the colours), but not plane 2, where
// a text mode keeps its fonts and which the graphics overwrite: the fonts in
// use, and the characters on the screen, are copied out and back here.

#include "platform/dos/saved_display.h"

#include "platform/dos/bios.h"

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kGraphicsControllerIndex = 0x3CE;
constexpr std::uint16_t kBiosData = 0x40;
constexpr std::uint16_t kStateParts = 7;         // the hardware, the BIOS's data, the colour registers
constexpr std::uint16_t kFontBytes = 256 * 32;   // a font block: 256 characters of 32 rows
constexpr std::uint16_t kScreenBytes = 132 * 60 * 2;  // the largest text screen a VGA BIOS sets

struct SavedDisplay {
    std::uint8_t mode = 3;
    bool state = false;        // the BIOS's video state is in `stateBuffer`
    bool text = false;         // and the fonts and the screen in theirs
    std::uint8_t fontBlock[2] = {0, 0};
    int fontCount = 0;
    std::uint16_t screenSegment = 0, screenOffset = 0, screenSize = 0;
};

SavedDisplay saved;
// The state's size is the BIOS's to say, in 64-byte blocks (about 13 on a
// VGA); a BIOS that asks for more than this gets only its mode back.
alignas(2) std::uint8_t stateBuffer[2048];
std::uint8_t fonts[2][kFontBytes];
std::uint8_t screen[kScreenBytes];

std::uint8_t currentBiosMode()
{
    dos::Registers r;
    r.ax = 0x0F00;
    return static_cast<std::uint8_t>(dos::videoBios(r).ax & 0xFF);
}

// INT 10h AX=1C00h (its size), 1C01h (save) or 1C02h (restore); AL=1Ch
// when the BIOS has the function.
bool videoState(std::uint8_t function, std::uint16_t& blocks)
{
    dos::Registers r;
    r.ax = static_cast<std::uint16_t>(0x1C00 | function);
    r.cx = kStateParts;
    r.bx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(stateBuffer));  // ES:BX, ES our segment
    r = dos::videoBios(r);
    blocks = r.bx;
    return (r.ax & 0xFF) == 0x1C;
}

bool videoState(std::uint8_t function)
{
    std::uint16_t unused = 0;
    return videoState(function, unused);
}

// Some BIOSes change the hardware's state while saving it: it is restored at once.
bool saveVideoState()
{
    std::uint16_t blocks = 0;
    return videoState(0, blocks) && blocks != 0 && blocks <= sizeof stateBuffer / 64 && videoState(1) &&
           videoState(2);
}

std::uint16_t biosDataWord(std::uint16_t offset)
{
    dos::pointFsAt(kBiosData);
    return static_cast<std::uint16_t>(*dos::videoMemory(offset) | *dos::videoMemory(offset + 1) << 8);
}

std::uint8_t biosDataByte(std::uint16_t offset)
{
    dos::pointFsAt(kBiosData);
    return *dos::videoMemory(offset);
}

// Between FS:offset and the program's memory.
void copyIn(std::uint8_t* to, std::uint16_t from, std::uint16_t size)
{
    for (std::uint16_t i = 0; i < size; ++i)
        to[i] = *dos::videoMemory(static_cast<std::uint16_t>(from + i));
}

void copyOut(std::uint16_t to, const std::uint8_t* from, std::uint16_t size)
{
    for (std::uint16_t i = 0; i < size; ++i)
        *dos::videoMemory(static_cast<std::uint16_t>(to + i)) = from[i];
}

// The visible page of a text mode: columns (40:4Ah) times rows (40:84h, less
// one), two bytes a character, from the page's start (40:4Eh).
bool saveScreen()
{
    const std::uint32_t size = 2u * biosDataWord(0x4A) * (biosDataByte(0x84) + 1u);
    if (size == 0 || size > kScreenBytes)
        return false;
    saved.screenSize = static_cast<std::uint16_t>(size);
    saved.screenOffset = biosDataWord(0x4E);
    saved.screenSegment = (saved.mode & 0x7F) == 7 ? 0xB000 : 0xB800;
    dos::pointFsAt(saved.screenSegment);
    copyIn(screen, saved.screenOffset, saved.screenSize);
    return true;
}

void restoreScreen()
{
    dos::pointFsAt(saved.screenSegment);
    copyOut(saved.screenOffset, screen, saved.screenSize);
}

// Plane 2 alone at A000:0000, without odd/even addressing, for reading and
// writing. The mode set or the state's restore that follows puts the
// registers back.
void openFontPlane()
{
    dos::outWord(kSequencerIndex, 0x0402);          // map mask: plane 2
    dos::outWord(kSequencerIndex, 0x0704);          // memory mode: sequential
    dos::outWord(kGraphicsControllerIndex, 0x0204); // read map: plane 2
    dos::outWord(kGraphicsControllerIndex, 0x0005); // mode: no odd/even
    dos::outWord(kGraphicsControllerIndex, 0x0406); // A000h, 64 KB
    dos::pointFsAt(0xA000);
}

// Blocks 0-3 start every 16 KB of plane 2, blocks 4-7 8 KB after them.
std::uint16_t fontOffset(std::uint8_t block)
{
    return static_cast<std::uint16_t>((block & 3) * 0x4000 + (block >> 2) * 0x2000);
}

// The sequencer's character map select names the block of attribute bit 3
// clear (bits 5, 3, 2) and of bit 3 set (bits 4, 1, 0); mostly both are 0.
void saveFonts()
{
    dos::outByte(kSequencerIndex, 3);
    const std::uint8_t select = dos::inByte(kSequencerIndex + 1);
    saved.fontBlock[0] = static_cast<std::uint8_t>((select >> 2 & 3) | (select >> 3 & 4));
    saved.fontBlock[1] = static_cast<std::uint8_t>((select & 3) | (select >> 2 & 4));
    saved.fontCount = saved.fontBlock[0] == saved.fontBlock[1] ? 1 : 2;
    openFontPlane();
    for (int i = 0; i < saved.fontCount; ++i)
        copyIn(fonts[i], fontOffset(saved.fontBlock[i]), kFontBytes);
}

void restoreFonts()
{
    openFontPlane();
    for (int i = 0; i < saved.fontCount; ++i)
        copyOut(fontOffset(saved.fontBlock[i]), fonts[i], kFontBytes);
}

bool isTextMode(std::uint8_t mode)
{
    return mode <= 3 || mode == 7;
}

}  // namespace

namespace dos {

void saveDisplay()
{
    saved.mode = currentBiosMode();
    saved.state = saveVideoState();
    saved.text = saved.state && isTextMode(saved.mode & 0x7F) && saveScreen();
    if (saved.text)
        saveFonts();
}

void restoreDisplay()
{
    setBiosMode(saved.mode);
    if (saved.text)
        restoreFonts();
    if (saved.state)
        videoState(2);
    if (saved.text)
        restoreScreen();
}

void setBiosMode(std::uint8_t number)
{
    Registers r;
    r.ax = number;
    videoBios(r);
}

}  // namespace dos
