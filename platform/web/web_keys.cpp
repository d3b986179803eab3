#include "platform/web/web_keys.h"

#include <cstddef>
#include <vector>

#include "platform/keys.h"
#include "platform/utf8.h"

namespace platform {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", {Key::Kind::character, 13}},
    {"Escape", {Key::Kind::character, 27}},
    {"Backspace", {Key::Kind::character, 8}},
    {"Tab", {Key::Kind::character, 9}},
    {"ArrowUp", {Key::Kind::extended, scan::up}},
    {"ArrowDown", {Key::Kind::extended, scan::down}},
    {"ArrowLeft", {Key::Kind::extended, scan::left}},
    {"ArrowRight", {Key::Kind::extended, scan::right}},
    {"Home", {Key::Kind::extended, scan::home}},
    {"End", {Key::Kind::extended, scan::end}},
    {"PageUp", {Key::Kind::extended, scan::pageUp}},
    {"PageDown", {Key::Kind::extended, scan::pageDown}},
    {"Insert", {Key::Kind::extended, scan::insert}},
    {"Delete", {Key::Kind::extended, scan::del}},
};

// "F1" ... "F10" as their scan codes, but F5 (reload), which is the browser's,
// as are F11 (full screen) and F12 (developer tools).
std::optional<Key> functionKey(std::string_view key)
{
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F' || key[1] < '1' || key[1] > '9')
        return std::nullopt;
    int number = key[1] - '0';
    if (key.size() == 3) {
        if (key != "F10")
            return std::nullopt;
        number = 10;
    }
    if (number == 5)
        return std::nullopt;
    return Key::extended(scan::f1 + number - 1);
}

// The code points of a key name, if it is valid UTF-8 of printable
// characters with at least one outside ASCII (a typed é, €, an emoji, a
// letter with a combining mark); nothing for any other name.
std::optional<std::vector<char32_t>> nonAsciiText(std::string_view key)
{
    std::vector<char32_t> text;
    bool beyondAscii = false;
    for (std::size_t i = 0; i < key.size();) {
        char32_t point = 0;
        const std::size_t length = decodeUtf8(key.substr(i), point);
        if (length == 0 || point < 0x20 || (point >= 0x7F && point < 0xA0))
            return std::nullopt;  // not well-formed UTF-8, or a control character
        beyondAscii = beyondAscii || point >= 0x80;
        text.push_back(point);
        i += length;
    }
    if (!beyondAscii)
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<Key> keyFromDomKey(std::string_view key, unsigned modifiers)
{
    std::optional<int> typed;
    if (key.size() == 1 && key[0] >= 32 && key[0] <= 126)
        typed = key[0];
    else if (const auto text = nonAsciiText(key))
        typed = text->size() == 1 ? pcCharacterCode(text->front()) : '?';  // several code points: no PC character
    // AltGr may arrive as Ctrl+Alt as well: the character it types is kept.
    if (typed && (modifiers & webModifier::altGraph))
        return Key::character(*typed);
    // With Ctrl, Alt or the command key held a key is a shortcut of the browser's.
    if (modifiers & (webModifier::ctrl | webModifier::alt | webModifier::meta))
        return std::nullopt;
    if (typed)
        return Key::character(*typed);

    for (const NamedKey& named : kNamedKeys)
        if (named.name == key)
            return named.key;
    return functionKey(key);
}

}  // namespace platform
