// The Windows window driver's key mapping, without Windows: keyboard messages
// as Windows sends them for each key, turned into the keys the Linux window
// gives for the same key.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi_keys.h"
#include "key_printer.h"

using platform::Key;
using platform::KeyDown;
using platform::keyDownLParam;

namespace {

// Virtual-key codes, as Windows defines them.
constexpr unsigned VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0d, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                   VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1b, VK_SPACE = 0x20,
                   VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
                   VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2d, VK_DELETE = 0x2e,
                   VK_CLEAR = 0x0c, VK_LWIN = 0x5b, VK_APPS = 0x5d, VK_NUMPAD0 = 0x60, VK_NUMPAD5 = 0x65,
                   VK_NUMPAD8 = 0x68, VK_ADD = 0x6b, VK_SUBTRACT = 0x6d, VK_DECIMAL = 0x6e,
                   VK_DIVIDE = 0x6f, VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79, VK_F11 = 0x7a,
                   VK_F12 = 0x7b, VK_F13 = 0x7c, VK_NUMLOCK = 0x90, VK_SNAPSHOT = 0x2c;

// Each case is one key press, and the result falls into one of three groups: a character code,
// such as 13 for Enter; an extended key, which carries a PC scan code; or nullopt. Keys that type
// text belong to the last group because their character arrives in a message of its own, which
// EachCharacterTypedIsOneKey covers. If such a key gave a result here too, one press would be read
// as two keys.
TEST(GdiKeys, KeyPressesThatTypeNoText)
{
    const struct {
        const char* name;
        // Virtual key, lParam, then the Ctrl and Alt flags, left out when neither is held. Shift
        // has no field, so Ctrl+Shift+C is the same press as Ctrl+C, and Shift+Up the same as Up.
        // The second argument of keyDownLParam marks an extended key, which separates the
        // navigation block's Up from keypad 8: both have scan code 0x48.
        KeyDown press;
        // Ctrl with a letter gives the letter's code less 64: 'A' is 65 and gives 1, 'Z' is 90 and
        // gives 26. AltGr sets both flags, so Ctrl rules must give way when Alt is down too. Most
        // extended codes equal the scan code, 0x48 being 72, but F11 and F12 do not: 0x57 is 87
        // and must become 133. The scan code alone cannot decide the keypad either: 0x48 is an
        // arrow with VK_UP and nothing with VK_NUMPAD8.
        std::optional<Key> expected;
    } cases[] = {
        {"Enter", {VK_RETURN, keyDownLParam(0x1c)}, Key::character(13)},
        {"keypad Enter", {VK_RETURN, keyDownLParam(0x1c, true)}, Key::character(13)},
        {"Ctrl+Enter", {VK_RETURN, keyDownLParam(0x1c), true}, Key::character(13)},
        {"Esc", {VK_ESCAPE, keyDownLParam(0x01)}, Key::character(27)},
        {"Backspace", {VK_BACK, keyDownLParam(0x0e)}, Key::character(8)},
        {"Tab", {VK_TAB, keyDownLParam(0x0f)}, Key::character(9)},
        {"Ctrl+A", {'A', keyDownLParam(0x1e), true}, Key::character(1)},
        {"Ctrl+Z", {'Z', keyDownLParam(0x2c), true}, Key::character(26)},
        {"Ctrl+Shift+C", {'C', keyDownLParam(0x2e), true}, Key::character(3)},
        {"Ctrl+H, not Backspace", {'H', keyDownLParam(0x23), true}, Key::character(8)},
        {"AltGr+A: its text comes as a character", {'A', keyDownLParam(0x1e), true, true}, std::nullopt},
        {"Ctrl+1", {'1', keyDownLParam(0x02), true}, std::nullopt},
        // The extended keys: the navigation block gives its scan code.
        {"Up", {VK_UP, keyDownLParam(0x48, true)}, Key::extended(72)},
        {"Down", {VK_DOWN, keyDownLParam(0x50, true)}, Key::extended(80)},
        {"Left", {VK_LEFT, keyDownLParam(0x4b, true)}, Key::extended(75)},
        {"Right", {VK_RIGHT, keyDownLParam(0x4d, true)}, Key::extended(77)},
        {"Home", {VK_HOME, keyDownLParam(0x47, true)}, Key::extended(71)},
        {"End", {VK_END, keyDownLParam(0x4f, true)}, Key::extended(79)},
        {"Page Up", {VK_PRIOR, keyDownLParam(0x49, true)}, Key::extended(73)},
        {"Page Down", {VK_NEXT, keyDownLParam(0x51, true)}, Key::extended(81)},
        {"Insert", {VK_INSERT, keyDownLParam(0x52, true)}, Key::extended(82)},
        {"Delete", {VK_DELETE, keyDownLParam(0x53, true)}, Key::extended(83)},
        {"Shift+Up", {VK_UP, keyDownLParam(0x48, true)}, Key::extended(72)},
        {"Alt+Right", {VK_RIGHT, keyDownLParam(0x4d, true), false, true}, Key::extended(77)},
        {"F1", {VK_F1, keyDownLParam(0x3b)}, Key::extended(59)},
        {"F4", {VK_F4, keyDownLParam(0x3e)}, Key::extended(62)},
        {"F10, sent as WM_SYSKEYDOWN", {VK_F10, keyDownLParam(0x44)}, Key::extended(68)},
        {"F11: Windows 0x57, PC 133", {VK_F11, keyDownLParam(0x57)}, Key::extended(133)},
        {"F12: Windows 0x58, PC 134", {VK_F12, keyDownLParam(0x58)}, Key::extended(134)},
        {"F13", {VK_F13, keyDownLParam(0x64)}, std::nullopt},
        {"Alt+F4 closes the window", {VK_F4, keyDownLParam(0x3e), false, true}, std::nullopt},
        // The keypad: its second labels with Num Lock off, its digits as text with it on.
        {"keypad 8, Num Lock off", {VK_UP, keyDownLParam(0x48)}, Key::extended(72)},
        {"keypad 3, Num Lock off", {VK_NEXT, keyDownLParam(0x51)}, Key::extended(81)},
        {"keypad 0, Num Lock off", {VK_INSERT, keyDownLParam(0x52)}, Key::extended(82)},
        {"keypad ., Num Lock off", {VK_DELETE, keyDownLParam(0x53)}, Key::extended(83)},
        {"keypad 5, Num Lock off", {VK_CLEAR, keyDownLParam(0x4c)}, std::nullopt},
        {"keypad 8, Num Lock on", {VK_NUMPAD8, keyDownLParam(0x48)}, std::nullopt},
        {"keypad 0, Num Lock on", {VK_NUMPAD0, keyDownLParam(0x52)}, std::nullopt},
        {"keypad 5, Num Lock on", {VK_NUMPAD5, keyDownLParam(0x4c)}, std::nullopt},
        {"keypad ., Num Lock on", {VK_DECIMAL, keyDownLParam(0x53)}, std::nullopt},
        {"keypad +", {VK_ADD, keyDownLParam(0x4e)}, std::nullopt},
        {"keypad -", {VK_SUBTRACT, keyDownLParam(0x4a)}, std::nullopt},
        {"keypad /", {VK_DIVIDE, keyDownLParam(0x35, true)}, std::nullopt},
        // Printable keys type text, which gives their character instead.
        {"A", {'A', keyDownLParam(0x1e)}, std::nullopt},
        {"Space", {VK_SPACE, keyDownLParam(0x39)}, std::nullopt},
        {"Alt+A", {'A', keyDownLParam(0x1e), false, true}, std::nullopt},
        // Modifiers and lock keys alone give nothing.
        {"left Shift", {VK_SHIFT, keyDownLParam(0x2a)}, std::nullopt},
        {"right Shift", {VK_SHIFT, keyDownLParam(0x36)}, std::nullopt},
        {"left Ctrl", {VK_CONTROL, keyDownLParam(0x1d), true}, std::nullopt},
        {"right Ctrl", {VK_CONTROL, keyDownLParam(0x1d, true), true}, std::nullopt},
        {"left Alt", {VK_MENU, keyDownLParam(0x38), false, true}, std::nullopt},
        {"right Alt", {VK_MENU, keyDownLParam(0x38, true), true, true}, std::nullopt},
        {"Windows key", {VK_LWIN, keyDownLParam(0x5b, true)}, std::nullopt},
        {"menu key", {VK_APPS, keyDownLParam(0x5d, true)}, std::nullopt},
        {"Caps Lock", {VK_CAPITAL, keyDownLParam(0x3a)}, std::nullopt},
        {"Num Lock", {VK_NUMLOCK, keyDownLParam(0x45, true)}, std::nullopt},
        {"Pause", {VK_PAUSE, keyDownLParam(0x45)}, std::nullopt},
        {"Print Screen", {VK_SNAPSHOT, keyDownLParam(0x37, true)}, std::nullopt},
    };
    // Whole optionals are compared, so a key where none is due fails just as a wrong or absent key
    // does.
    for (const auto& c : cases)
        EXPECT_EQ(platform::keyFromKeyDown(c.press), c.expected) << c.name;
}

// A held key repeats with a count in lParam's low bits, and a key released
// sets bits 30 and 31; neither changes which key it is.
TEST(GdiKeys, RepeatCountAndStateBitsDoNotMatter)
{
    // The mask clears the repeat count before 5 is put there, and bit 30 says the key was already
    // down. With scan code 0x4d in bits 16 to 23 and the extended flag in bit 24, the value is
    // 0x414d0005. Code that compared the whole lParam, or took too many bits for the scan code,
    // would miss the key.
    const std::uint32_t held = (keyDownLParam(0x4d, true) & ~0xffffu) | 5u | 1u << 30;
    // 0x4d is 77, the same result as for a first press of Right.
    EXPECT_EQ(platform::keyFromKeyDown({VK_RIGHT, held}), Key::extended(77));
    // Bit 29 is set in lParam and the Alt flag is passed as well, as both would be for a real
    // press. Alt must not hide F1; among the function keys tested here, only F4 gives nothing with
    // Alt.
    const std::uint32_t context = keyDownLParam(0x3b) | 1u << 29;  // Alt held: WM_SYSKEYDOWN
    EXPECT_EQ(platform::keyFromKeyDown({VK_F1, context, false, true}), Key::extended(59));
}

// Each character typed is one key, in the PC's character set; the halves of a
// character beyond U+FFFF come in two messages and make one key.
TEST(GdiKeys, EachCharacterTypedIsOneKey)
{
    const std::optional<Key> none;
    const struct {
        const char* name;
        // UTF-16 code units, one per message. 0xd83d and 0xde00 together are U+1F600: 0x10000 +
        // (0x3d << 10) + 0x200.
        std::vector<unsigned> codeUnits;
        // Alt makes a difference only for the space; letters typed with it keep their plain code.
        bool withAlt;
        // One entry per code unit, with none where a unit gives no key. Characters become their
        // code page 437 number, so é, U+00E9, is 130, and one outside that set becomes '?'. A
        // surrogate half without its partner is dropped and must not swallow the character after
        // it.
        std::vector<std::optional<Key>> expected;
    } cases[] = {
        {"a", {'a'}, false, {Key::character(97)}},
        {"A", {'A'}, false, {Key::character(65)}},
        {"Space", {' '}, false, {Key::character(32)}},
        {"~", {'~'}, false, {Key::character(126)}},
        {"Alt+a", {'a'}, true, {Key::character(97)}},
        {"é", {0xe9}, false, {Key::character(130)}},
        {"Alt+é", {0xe9}, true, {Key::character(130)}},
        {"ß", {0xdf}, false, {Key::character(225)}},
        {"€, not in code page 437", {0x20ac}, false, {Key::character('?')}},
        {"an emoji, in two halves", {0xd83d, 0xde00}, false, {none, Key::character('?')}},
        {"a second half alone", {0xde00, 'a'}, false, {none, Key::character(97)}},
        {"a first half, then another character", {0xd83d, 'a'}, false, {none, Key::character(97)}},
        // Control codes come from the key press.
        {"Ctrl+Backspace", {0x7f}, false, {none}},
        {"Enter, Esc, Backspace, Tab", {13, 27, 8, 9}, false, {none, none, none, none}},
        {"Ctrl+A, Ctrl+Enter", {1, 10}, false, {none, none}},
        {"NUL", {0}, false, {none}},
        // The window menu's key is the system's.
        {"Alt+Space", {' '}, true, {none}},
    };
    for (const auto& c : cases) {
        // A new object for each case, because it remembers a first half between calls to take; one
        // left over would affect the next case.
        platform::CharacterKeys keys;
        // Empty results are kept too, so the comparison also checks when a key appears: the
        // emoji's must come with its second half, not its first.
        std::vector<std::optional<Key>> seen;
        for (const unsigned codeUnit : c.codeUnits)
            seen.push_back(keys.take(codeUnit, c.withAlt));
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

}  // namespace
