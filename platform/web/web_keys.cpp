#include "platform/web/web_keys.h"

#include "platform/keys.h"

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
    {"F11", {Key::Kind::extended, scan::f11}},
    {"F12", {Key::Kind::extended, scan::f12}},
};

// "F1" ... "F10" as their scan codes.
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
    return Key::extended(scan::f1 + number - 1);
}

}  // namespace

std::optional<Key> keyFromDomKey(std::string_view key, unsigned modifiers)
{
    if (modifiers & webModifier::meta)
        return std::nullopt;

    if (key.size() == 1) {
        const char c = key[0];
        if (c < 32 || c > 126)
            return std::nullopt;
        // AltGr arrives as Ctrl+Alt with the character it types: kept as typed.
        const bool ctrlOnly = (modifiers & webModifier::ctrl) && !(modifiers & webModifier::alt);
        if (!ctrlOnly)
            return Key::character(c);
        if (c >= 'a' && c <= 'z')
            return Key::character(c - 'a' + 1);
        if (c >= 'A' && c <= 'Z')
            return Key::character(c - 'A' + 1);
        return std::nullopt;  // Ctrl with a digit or sign: the browser's (zoom, ...)
    }

    for (const NamedKey& named : kNamedKeys)
        if (named.name == key)
            return named.key;
    return functionKey(key);
}

}  // namespace platform
