#include "platform/gdi/gdi_keys.h"

#include "platform/keys.h"

namespace platform {

namespace {

// Virtual-key codes used here, as Windows defines them.
constexpr unsigned kVkLetterA = 0x41;  // 'A' ... 'Z' are 0x41 ... 0x5a
constexpr unsigned kVkLetterZ = 0x5a;
constexpr unsigned kVkNumpad0 = 0x60;  // the keypad digits with Num Lock on
constexpr unsigned kVkNumpad9 = 0x69;
constexpr unsigned kVkDecimal = 0x6e;
constexpr unsigned kVkF4 = 0x73;

// Windows' scan codes (set 1, as a PC keyboard sends them) of the keys that
// give a key on their press.
constexpr int kEscape = 0x01;
constexpr int kBackspace = 0x0e;
constexpr int kTab = 0x0f;
constexpr int kEnter = 0x1c;  // the keypad's Enter is this with the extended flag
constexpr int kF11 = 0x57;
constexpr int kF12 = 0x58;
constexpr int kKeypadMinus = 0x4a;  // amid the keypad's navigation codes, these
constexpr int kKeypad5 = 0x4c;      // have no second label: - and + type text,
constexpr int kKeypadPlus = 0x4e;   // 5 gives nothing

// The navigation block's scan codes, extended or (the keypad's, with Num Lock
// off) not, are the PC codes themselves: Home 71 ... Del 83.
bool isNavigationCode(int scanCode)
{
    return scanCode >= scan::home && scanCode <= scan::del && scanCode != kKeypadMinus &&
           scanCode != kKeypad5 && scanCode != kKeypadPlus;
}

bool isKeypadDigit(unsigned virtualKey)
{
    return (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad9) || virtualKey == kVkDecimal;
}

}  // namespace

std::optional<Key> keyFromKeyDown(const KeyDown& press)
{
    const int scanCode = static_cast<int>(press.lParam >> 16 & 0xffu);
    const bool extended = (press.lParam >> 24 & 1u) != 0;

    if (press.alt && press.virtualKey == kVkF4)
        return std::nullopt;
    if (press.ctrl && !press.alt && press.virtualKey >= kVkLetterA && press.virtualKey <= kVkLetterZ)
        return Key::character(static_cast<int>(press.virtualKey - kVkLetterA) + 1);

    switch (scanCode) {
    case kEnter: return Key::character(13);
    case kEscape: return Key::character(27);
    case kBackspace: return Key::character(8);
    case kTab: return Key::character(9);
    case kF11: return Key::extended(scan::f11);
    case kF12: return Key::extended(scan::f12);
    default: break;
    }
    if (extended)
        return isNavigationCode(scanCode) ? std::optional(Key::extended(scanCode)) : std::nullopt;
    if (scanCode >= scan::f1 && scanCode <= scan::f10)
        return Key::extended(scanCode);
    // The keypad: its second labels with Num Lock off; with it on, its digits
    // type text.
    if (isNavigationCode(scanCode) && !isKeypadDigit(press.virtualKey))
        return Key::extended(scanCode);
    return std::nullopt;
}

std::optional<Key> CharacterKeys::take(unsigned codeUnit, bool withAlt)
{
    const unsigned first = highSurrogate_;
    highSurrogate_ = 0;
    char32_t character = codeUnit;
    if (codeUnit >= 0xd800 && codeUnit <= 0xdbff) {
        highSurrogate_ = codeUnit;
        return std::nullopt;
    }
    if (codeUnit >= 0xdc00 && codeUnit <= 0xdfff) {
        if (first == 0)
            return std::nullopt;  // a second half without its first
        character = 0x10000 + ((first - 0xd800) << 10) + (codeUnit - 0xdc00);
    }
    if (character < 32 || character == 0x7f || (withAlt && character == ' '))
        return std::nullopt;
    return Key::character(pcCharacterCode(character));
}

}  // namespace platform
