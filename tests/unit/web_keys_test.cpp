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
        // Nothing: modifiers alone, names that are no key of a PC,
        // characters outside ASCII.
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
        {"\xc3\xa9", 0, "none"},  // é
        {"enter", 0, "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(platform::keyFromDomKey(c.key, c.modifiers)), c.expected)
            << "key \"" << c.key << "\" modifiers " << c.modifiers;
}

}  // namespace
