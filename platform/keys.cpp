/*
 * Two independent lookups translate a Unicode character into PC numbers: one into the scan code of
 * the key that types it, the other into its one-byte character code. Both search constant tables
 * from the front and keep no state, so calls may come in any order. A character without an entry
 * gets a fallback value, 0 for the scan code and '?' for the character code.
 */
#include "platform/keys.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace platform {

namespace {

// The characters of codes 128 ... 255 of the PC's character set.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The scan codes of the keys of a PC keyboard's main block, row by row, with
// the two characters each types.
struct MainKey {
    char plain, shifted;
    int scanCode;
};

// The top row has 120 to 131, the codes a PC gives these keys with Alt held, not their plain codes
// 2 to 13; the letter keys have the same number either way.
constexpr MainKey kMainKeys[] = {
    {'1', '!', 120}, {'2', '@', 121}, {'3', '#', 122}, {'4', '$', 123}, {'5', '%', 124},
    {'6', '^', 125}, {'7', '&', 126}, {'8', '*', 127}, {'9', '(', 128}, {'0', ')', 129},
    {'-', '_', 130}, {'=', '+', 131},
    {'q', 'Q', 16}, {'w', 'W', 17}, {'e', 'E', 18}, {'r', 'R', 19}, {'t', 'T', 20},
    {'y', 'Y', 21}, {'u', 'U', 22}, {'i', 'I', 23}, {'o', 'O', 24}, {'p', 'P', 25},
    {'[', '{', 26}, {']', '}', 27},
    {'a', 'A', 30}, {'s', 'S', 31}, {'d', 'D', 32}, {'f', 'F', 33}, {'g', 'G', 34},
    {'h', 'H', 35}, {'j', 'J', 36}, {'k', 'K', 37}, {'l', 'L', 38}, {';', ':', 39},
    {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43},
    {'z', 'Z', 44}, {'x', 'X', 45}, {'c', 'C', 46}, {'v', 'V', 47}, {'b', 'B', 48},
    {'n', 'N', 49}, {'m', 'M', 50}, {',', '<', 51}, {'.', '>', 52}, {'/', '?', 53},
};

}  // namespace

// Shifted and plain characters give the same code: 'q' and 'Q' both yield 16.
int pcAltScanCode(char32_t character)
{
    // Control characters are not in the table, so these are settled first; 8 and 127 both count as
    // Backspace.
    switch (character) {
    case 27: return 1;     // Esc
    case 8: case 127: return 14;  // Backspace
    case 9: return 165;    // Tab
    case 13: return 28;    // Enter
    default: break;
    }
    for (const MainKey& key : kMainKeys)
        if (character == static_cast<unsigned char>(key.plain) ||
            character == static_cast<unsigned char>(key.shifted))
            return key.scanCode;
    // 0 means no key was found, as for a space or é.
    return 0;
}

int pcCharacterCode(char32_t character)
{
    if (character < 0x80)
        return static_cast<int>(character);
    const auto* found = std::find(kUpperHalf.begin(), kUpperHalf.end(), character);
    if (found == kUpperHalf.end())
        return '?';
    // The position in the table is the code less 128, so the order of entries must not change:
    // U+03C0 at index 99 gives 227.
    return 0x80 + static_cast<int>(std::distance(kUpperHalf.begin(), found));
}

}  // namespace platform
