#pragma once
// How the Windows window driver turns keyboard messages into keys, as the
// desktop window on Linux does: printable characters come from WM_CHAR, so
// shifted keys and keyboard layouts give what was typed; key presses
// (WM_KEYDOWN, WM_SYSKEYDOWN) give only the keys that type no text. A key that
// sends both messages is therefore read once. Needs no Windows headers.

#include <cstdint>
#include <optional>

#include "platform/display.h"

namespace platform {

// One WM_KEYDOWN or WM_SYSKEYDOWN message: its virtual-key code (wParam), its
// lParam (scan code in bits 16-23, extended-key flag in bit 24) and the
// modifiers held when it was sent.
struct KeyDown {
    unsigned virtualKey = 0;
    std::uint32_t lParam = 0;
    bool ctrl = false;
    bool alt = false;
};

// The lParam of a key press of the scan code given, with the extended-key flag
// if asked: a repeat count of 1.
constexpr std::uint32_t keyDownLParam(unsigned scanCode, bool extended = false)
{
    return 1u | (scanCode & 0xffu) << 16 | (extended ? 1u << 24 : 0u);
}

// The key a key press gives, if it types no printable text: Enter, Esc,
// Backspace, Tab, Ctrl+letter as its control code, and the extended keys with
// their PC scan codes. Alt+F4 gives none: it is the system's close command.
std::optional<Key> keyFromKeyDown(const KeyDown& press);

// Turns the UTF-16 code units of WM_CHAR and WM_SYSCHAR messages into keys,
// one for each character typed: its PC character code (code page 437, '?'
// where that has none), so é is 130. The two halves of a character beyond
// U+FFFF arrive in two messages and make one key. Control codes give none
// (they come from the key press), and neither does Alt+Space: it opens the
// window menu, the system's own key.
class CharacterKeys {
public:
    // A code unit of WM_CHAR, or of WM_SYSCHAR (typed with Alt held: withAlt).
    std::optional<Key> take(unsigned codeUnit, bool withAlt = false);

private:
    unsigned highSurrogate_ = 0;  // the first half of a character, until the second comes
};

}  // namespace platform
