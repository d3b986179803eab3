#pragma once
// How the browser driver turns keyboard events into keys: the event's `key`
// name and its modifier keys in, the PC key code out. Needs no browser.

#include <optional>
#include <string_view>

#include "platform/display.h"

namespace platform {

// The modifier keys held during a keyboard event, as bits.
namespace webModifier {
constexpr unsigned ctrl = 1;
constexpr unsigned alt = 2;
constexpr unsigned meta = 4;
constexpr unsigned altGraph = 8;  // AltGr: a key that types a character
}  // namespace webModifier

// The key a keyboard event with the given `key` name gives: printable ASCII as
// typed (with AltGr too), any other character as the PC's code for it (é is
// 130, '?' where the PC has none), Enter, Esc, Backspace, Tab and the extended
// keys. Nothing for modifier keys alone, names that are no key, and the keys
// that belong to the browser: anything held with Ctrl, Alt or the command key, and
// F5, F11 and F12 (reload, full screen, developer tools).
std::optional<Key> keyFromDomKey(std::string_view key, unsigned modifiers);

}  // namespace platform
