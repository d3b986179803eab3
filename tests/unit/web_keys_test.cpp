// The browser driver's key mapping: keyboard events' key names and modifiers
// turned into the PC key codes every driver gives.

#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "platform/web/web_keys.h"

using platform::Key;
namespace mod = platform::webModifier;
namespace scan = platform::scan;

namespace {

std::string describe(const std::optional<Key>& key)
{
    if (!key)
        return "none";
    return (key->kind == Key::Kind::character ? "char " : "ext ") + std::to_string(key->code);
}

std::string ext(int scanCode)
{
    return "ext " + std::to_string(scanCode);
}

TEST(WebKeys, NamesAndModifiersGiveTheCodesOfAPc)
{
    const struct {
        std::string key;
        unsigned modifiers;
        std::string expected;
    } cases[] = {
        // Printable ASCII as typed; Shift is already in the name.
        {"a", 0, "char 97"},
        {"A", 0, "char 65"},
        {" ", 0, "char 32"},
        {"~", 0, "char 126"},
        // AltGr types a character, whether or not Ctrl and Alt come with it.
        {"@", mod::altGraph, "char 64"},
        {"@", mod::ctrl | mod::alt | mod::altGraph, "char 64"},
        // Keys that type no text.
        {"Enter", 0, "char 13"},
        {"Escape", 0, "char 27"},
        {"Backspace", 0, "char 8"},
        {"Tab", 0, "char 9"},
        // Extended keys.
        {"ArrowUp", 0, ext(scan::up)},
        {"ArrowDown", 0, ext(scan::down)},
        {"ArrowLeft", 0, ext(scan::left)},
        {"ArrowRight", 0, ext(scan::right)},
        {"Home", 0, ext(scan::home)},
        {"End", 0, ext(scan::end)},
        {"PageUp", 0, ext(scan::pageUp)},
        {"PageDown", 0, ext(scan::pageDown)},
        {"Insert", 0, ext(scan::insert)},
        {"Delete", 0, ext(scan::del)},
        {"F1", 0, ext(scan::f1)},
        {"F4", 0, ext(scan::f1 + 3)},
        {"F6", 0, ext(scan::f1 + 5)},
        {"F9", 0, ext(scan::f1 + 8)},
        {"F10", 0, ext(scan::f10)},
        // The browser's: reload, full screen, developer tools, and anything
        // held with Ctrl, Alt or the command key (reload, find, back, the
        // address bar, zoom, ...).
        {"F5", 0, "none"},
        {"F11", 0, "none"},
        {"F12", 0, "none"},
        {"r", mod::ctrl, "none"},
        {"R", mod::ctrl, "none"},
        {"l", mod::ctrl, "none"},
        {"f", mod::ctrl, "none"},
        {"+", mod::ctrl, "none"},
        {"1", mod::ctrl, "none"},
        {"@", mod::ctrl | mod::alt, "none"},
        {"x", mod::alt, "none"},
        {"ArrowLeft", mod::alt, "none"},
        {"ArrowRight", mod::ctrl, "none"},
        {"Enter", mod::alt, "none"},
        {"F1", mod::ctrl, "none"},
        {"r", mod::meta, "none"},
        {"ArrowUp", mod::meta, "none"},
        // AltGr held alone is no shortcut: a key that types no character still counts.
        {"ArrowUp", mod::altGraph, ext(scan::up)},
        {"ArrowUp", mod::ctrl | mod::alt | mod::altGraph, "none"},
        // Characters outside ASCII are one key each, as a PC codes them, '?'
        // where it has no code; with AltGr too, but not in a shortcut.
        {"\xc3\xa9", 0, "char 130"},                      // é
        {"\xc3\x89", mod::altGraph, "char 144"},          // É
        {"\xc3\x9f", 0, "char 225"},                      // ß
        {"\xe2\x82\xac", mod::altGraph, "char 63"},      // €, not in the PC's set
        {"\xf0\x9f\x98\x80", 0, "char 63"},              // an emoji
        {"e\xcc\x81", 0, "char 63"},                      // e and a combining accent: one key
        {"\xc3\xa9", mod::ctrl, "none"},
        {"\xc3\xa9", mod::alt, "none"},
        // Nothing: modifiers alone, names that are no key of a PC, text that
        // is not UTF-8 or holds a control character.
        {"Shift", mod::ctrl, "none"},
        {"Control", mod::ctrl, "none"},
        {"Alt", mod::alt, "none"},
        {"AltGraph", 0, "none"},
        {"Meta", mod::meta, "none"},
        {"CapsLock", 0, "none"},
        {"F0", 0, "none"},
        {"F13", 0, "none"},
        {"F1x", 0, "none"},
        {"Dead", 0, "none"},
        {"Unidentified", 0, "none"},
        {"", 0, "none"},
        {"\x7f", 0, "none"},
        {std::string(1, '\0'), 0, "none"},
        {std::string("Enter\0", 6), 0, "none"},
        {"\xc3", 0, "none"},                  // cut short
        {"\xc3\xa9\xa9", 0, "none"},          // a stray continuation byte
        {"\xc0\xa9", 0, "none"},              // overlong
        {"\xed\xa0\x80", 0, "none"},          // a lone surrogate
        {"\xf4\x90\x80\x80", 0, "none"},      // beyond Unicode
        {"\xc2\x85", 0, "none"},              // a C1 control character
        {"\xc3\xa9\n", 0, "none"},
        {"enter", 0, "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(platform::keyFromDomKey(c.key, c.modifiers)), c.expected)
            << "key \"" << c.key << "\" modifiers " << c.modifiers;
}

}  // namespace
