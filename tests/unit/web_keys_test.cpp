// The browser driver's key mapping: keyboard events' key names and modifiers
// turned into the PC key codes every driver gives.

#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "platform/web/web_keys.h"
#include "key_printer.h"

using platform::Key;
namespace mod = platform::webModifier;
namespace scan = platform::scan;

namespace {

Key ext(int scanCode)
{
    return Key::extended(scanCode);
}

TEST(WebKeys, NamesAndModifiersGiveTheCodesOfAPc)
{
    const struct {
        std::string key;
        unsigned modifiers;
        std::optional<Key> expected;
    } cases[] = {
        // Printable ASCII as typed; Shift is already in the name.
        {"a", 0, Key::character(97)},
        {"A", 0, Key::character(65)},
        {" ", 0, Key::character(32)},
        {"~", 0, Key::character(126)},
        // AltGr types a character, whether or not Ctrl and Alt come with it.
        {"@", mod::altGraph, Key::character(64)},
        {"@", mod::ctrl | mod::alt | mod::altGraph, Key::character(64)},
        // Keys that type no text.
        {"Enter", 0, Key::character(13)},
        {"Escape", 0, Key::character(27)},
        {"Backspace", 0, Key::character(8)},
        {"Tab", 0, Key::character(9)},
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
        {"F5", 0, std::nullopt},
        {"F11", 0, std::nullopt},
        {"F12", 0, std::nullopt},
        {"r", mod::ctrl, std::nullopt},
        {"R", mod::ctrl, std::nullopt},
        {"l", mod::ctrl, std::nullopt},
        {"f", mod::ctrl, std::nullopt},
        {"+", mod::ctrl, std::nullopt},
        {"1", mod::ctrl, std::nullopt},
        {"@", mod::ctrl | mod::alt, std::nullopt},
        {"x", mod::alt, std::nullopt},
        {"ArrowLeft", mod::alt, std::nullopt},
        {"ArrowRight", mod::ctrl, std::nullopt},
        {"Enter", mod::alt, std::nullopt},
        {"F1", mod::ctrl, std::nullopt},
        {"r", mod::meta, std::nullopt},
        {"ArrowUp", mod::meta, std::nullopt},
        // AltGr held alone is no shortcut: a key that types no character still counts.
        {"ArrowUp", mod::altGraph, ext(scan::up)},
        {"ArrowUp", mod::ctrl | mod::alt | mod::altGraph, std::nullopt},
        // Characters outside ASCII are one key each, as a PC codes them, '?'
        // where it has no code; with AltGr too, but not in a shortcut.
        {"\xc3\xa9", 0, Key::character(130)},                 // é
        {"\xc3\x89", mod::altGraph, Key::character(144)},     // É
        {"\xc3\x9f", 0, Key::character(225)},                 // ß
        {"\xe2\x82\xac", mod::altGraph, Key::character('?')}, // €, not in the PC's set
        {"\xf0\x9f\x98\x80", 0, Key::character('?')},         // an emoji
        {"e\xcc\x81", 0, Key::character('?')},                 // e and a combining accent: one key
        {"\xc3\xa9", mod::ctrl, std::nullopt},
        {"\xc3\xa9", mod::alt, std::nullopt},
        // Nothing: modifiers alone, names that are no key of a PC, text that
        // is not UTF-8 or holds a control character.
        {"Shift", mod::ctrl, std::nullopt},
        {"Control", mod::ctrl, std::nullopt},
        {"Alt", mod::alt, std::nullopt},
        {"AltGraph", 0, std::nullopt},
        {"Meta", mod::meta, std::nullopt},
        {"CapsLock", 0, std::nullopt},
        {"F0", 0, std::nullopt},
        {"F13", 0, std::nullopt},
        {"F1x", 0, std::nullopt},
        {"Dead", 0, std::nullopt},
        {"Unidentified", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"\x7f", 0, std::nullopt},
        {std::string(1, '\0'), 0, std::nullopt},
        {std::string("Enter\0", 6), 0, std::nullopt},
        {"\xc3", 0, std::nullopt},                  // cut short
        {"\xc3\xa9\xa9", 0, std::nullopt},          // a stray continuation byte
        {"\xc0\xa9", 0, std::nullopt},              // overlong
        {"\xed\xa0\x80", 0, std::nullopt},          // a lone surrogate
        {"\xf4\x90\x80\x80", 0, std::nullopt},      // beyond Unicode
        {"\xc2\x85", 0, std::nullopt},              // a C1 control character
        {"\xc3\xa9\n", 0, std::nullopt},
        {"enter", 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::keyFromDomKey(c.key, c.modifiers), c.expected)
            << "key \"" << c.key << "\" modifiers " << c.modifiers;
}

}  // namespace
