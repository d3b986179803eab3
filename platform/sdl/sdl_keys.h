#pragma once
// How the window driver turns SDL's events into keys. Printable characters come
// from text input, so shifted keys and keyboard layouts give what was typed;
// key presses give only the keys that type no text. A key that sends both
// events is therefore read once. Needs no display.

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace platform {

// The key a key press gives, if it types no printable text: Enter, Esc,
// Backspace, Tab, Ctrl+letter as its control code, and the extended keys.
std::optional<Key> keyFromKeyPress(SDL_Keycode key, Uint16 modifiers);

// The characters of a text input event's UTF-8 text, one key each, in order,
// by their PC character codes (platform/keys.h): é is 130, and a character the
// PC has not, or a byte that is no UTF-8, is '?'. Control characters are
// dropped, as their keys come as key presses.
std::vector<Key> keysFromText(std::string_view utf8);

// The keys one event gives, in order: none for events that are no key. A
// request to quit (the window's close button) gives Key::quit(0).
std::vector<Key> keysFromEvent(const SDL_Event& event);

}  // namespace platform
