// The SDL window driver's key decoding, without a display: SDL's keyboard
// events turned into keys.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_keys.h"
#include "key_printer.h"

using platform::Key;

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint16 modifiers = KMOD_NONE)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event textEvent(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

TEST(WindowKeys, KeyPressesThatTypeNoText)
{
    const struct {
        SDL_Keycode key;
        Uint16 modifiers;
        std::optional<Key> expected;
    } cases[] = {
        {SDLK_RETURN, KMOD_NONE, Key::character(13)},
        {SDLK_KP_ENTER, KMOD_NUM, Key::character(13)},
        {SDLK_ESCAPE, KMOD_NONE, Key::character(27)},
        {SDLK_BACKSPACE, KMOD_NONE, Key::character(8)},
        {SDLK_TAB, KMOD_NONE, Key::character(9)},
        {SDLK_a, KMOD_LCTRL, Key::character(1)},
        {SDLK_z, KMOD_RCTRL, Key::character(26)},
        {SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, Key::character(3)},
        {SDLK_a, KMOD_LCTRL | KMOD_RALT, std::nullopt},  // AltGr on some systems: its text comes as text
        {SDLK_1, KMOD_LCTRL, std::nullopt},
        {SDLK_UP, KMOD_NONE, Key::extended(72)},
        {SDLK_DOWN, KMOD_NONE, Key::extended(80)},
        {SDLK_LEFT, KMOD_NONE, Key::extended(75)},
        {SDLK_RIGHT, KMOD_NONE, Key::extended(77)},
        {SDLK_HOME, KMOD_NONE, Key::extended(71)},
        {SDLK_END, KMOD_NONE, Key::extended(79)},
        {SDLK_PAGEUP, KMOD_NONE, Key::extended(73)},
        {SDLK_PAGEDOWN, KMOD_NONE, Key::extended(81)},
        {SDLK_INSERT, KMOD_NONE, Key::extended(82)},
        {SDLK_DELETE, KMOD_NONE, Key::extended(83)},
        {SDLK_F1, KMOD_NONE, Key::extended(59)},
        {SDLK_F5, KMOD_NONE, Key::extended(63)},
        {SDLK_F10, KMOD_NONE, Key::extended(68)},
        {SDLK_F11, KMOD_NONE, Key::extended(133)},
        {SDLK_F12, KMOD_NONE, Key::extended(134)},
        {SDLK_UP, KMOD_LSHIFT, Key::extended(72)},
        {SDLK_F13, KMOD_NONE, std::nullopt},
        // The keypad: its arrows with Num Lock off, its digits as text with it on.
        {SDLK_KP_8, KMOD_NONE, Key::extended(72)},
        {SDLK_KP_3, KMOD_NONE, Key::extended(81)},
        {SDLK_KP_PERIOD, KMOD_NONE, Key::extended(83)},
        {SDLK_KP_5, KMOD_NONE, Key::extended(76)},
        {SDLK_KP_5, KMOD_NUM, std::nullopt},
        {SDLK_TAB, KMOD_LSHIFT, Key::extended(15)},
        {SDLK_KP_8, KMOD_NUM, std::nullopt},
        // Printable keys type text, which gives their character instead.
        {SDLK_a, KMOD_NONE, std::nullopt},
        {SDLK_a, KMOD_LSHIFT, std::nullopt},
        {SDLK_SPACE, KMOD_NONE, std::nullopt},
        {SDLK_KP_PLUS, KMOD_NUM, std::nullopt},
        // Modifiers alone give nothing.
        {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {SDLK_RCTRL, KMOD_RCTRL, std::nullopt},
        {SDLK_LALT, KMOD_LALT, std::nullopt},
        {SDLK_LGUI, KMOD_LGUI, std::nullopt},
        {SDLK_MODE, KMOD_MODE, std::nullopt},
        {SDLK_CAPSLOCK, KMOD_CAPS, std::nullopt},
        {SDLK_NUMLOCKCLEAR, KMOD_NUM, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::keyFromKeyPress(c.key, c.modifiers), c.expected)
            << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
}

// Every typed character is one key, by the code a PC gives it.
TEST(WindowKeys, TextGivesOneKeyPerCharacterByItsPcCode)
{
    const struct {
        const char* text;
        std::vector<Key> expected;
    } cases[] = {
        {"a", {Key::character(97)}},
        {"A", {Key::character(65)}},
        {" ", {Key::character(32)}},
        {"~", {Key::character(126)}},
        {"hi", {Key::character(104), Key::character(105)}},  // an input method may commit several at once
        {"\xc3\xa9", {Key::character(130)}},                 // é
        {"\xc3\x89\xc3\xbc\xc3\x9f", {Key::character(144), Key::character(129), Key::character(225)}},  // Éüß
        {"a\xe2\x82\xac" "b", {Key::character(97), Key::character(63), Key::character(98)}},  // a€b: no € on a PC
        {"\xf0\x9f\x98\x80", {Key::character(63)}},         // an emoji, four bytes
        {"\xe2\x96\x91", {Key::character(176)}},             // a shade block, three bytes
        // Bytes that are no UTF-8: a lone continuation, a cut sequence, an
        // over-long encoding, a surrogate; each byte is one unknown character.
        {"\x80", {Key::character(63)}},
        {"\xc3" "a", {Key::character(63), Key::character(97)}},
        {"\xc0\xaf", {Key::character(63), Key::character(63)}},
        {"\xed\xa0\x80", {Key::character(63), Key::character(63), Key::character(63)}},
        {"\x7f", {}},
        {"\t\r\x1b", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::keysFromText(c.text), c.expected) << c.text;
}

// What one key press sends, event by event, is read as one key.
TEST(WindowKeys, EachKeyPressIsReadOnce)
{
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<Key> expected;
    } cases[] = {
        {"a", {keyEvent(SDL_KEYDOWN, SDLK_a), textEvent("a"), keyEvent(SDL_KEYUP, SDLK_a)}, {Key::character(97)}},
        {"Shift+a",
         {keyEvent(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT),
          textEvent("A"), keyEvent(SDL_KEYUP, SDLK_a, KMOD_LSHIFT), keyEvent(SDL_KEYUP, SDLK_LSHIFT)},
         {Key::character(65)}},
        {"Enter", {keyEvent(SDL_KEYDOWN, SDLK_RETURN), keyEvent(SDL_KEYUP, SDLK_RETURN)}, {Key::character(13)}},
        {"Right", {keyEvent(SDL_KEYDOWN, SDLK_RIGHT), keyEvent(SDL_KEYUP, SDLK_RIGHT)}, {Key::extended(77)}},
        {"Ctrl+c",
         {keyEvent(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL), keyEvent(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL),
          keyEvent(SDL_KEYUP, SDLK_c, KMOD_LCTRL), keyEvent(SDL_KEYUP, SDLK_LCTRL)},
         {Key::character(3)}},
        {"held a, repeating",
         {keyEvent(SDL_KEYDOWN, SDLK_a), textEvent("a"), keyEvent(SDL_KEYDOWN, SDLK_a), textEvent("a")},
         {Key::character(97), Key::character(97)}},
        // X sends Alt+a as a key press, which types no text, and the text "a".
        {"Alt+a",
         {keyEvent(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LALT), textEvent("a"),
          keyEvent(SDL_KEYUP, SDLK_a, KMOD_LALT), keyEvent(SDL_KEYUP, SDLK_LALT)},
         {Key::character(97)}},
        {"e acute", {keyEvent(SDL_KEYDOWN, 0xE9), textEvent("\xc3\xa9"), keyEvent(SDL_KEYUP, 0xE9)}, {Key::character(130)}},
        {"close button", {SDL_Event{SDL_QUIT}}, {Key::quit(0)}},
        {"mouse", {SDL_Event{SDL_MOUSEMOTION}, SDL_Event{SDL_MOUSEBUTTONDOWN}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<Key> keys;
        for (const SDL_Event& event : c.events)
            for (const Key& key : platform::keysFromEvent(event))
                keys.push_back(key);
        EXPECT_EQ(keys, c.expected) << c.name;
    }
}

// SDL ends the text with a NUL; a full buffer without one is read to its end only.
TEST(WindowKeys, TextReadsNoFurtherThanItsBuffer)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::memset(event.text.text, 'x', sizeof event.text.text);
    EXPECT_EQ(platform::keysFromEvent(event).size(), sizeof event.text.text);
}

}  // namespace
