// The window driver's pure parts, without a display: SDL's keyboard events
// turned into keys, and where the frame goes in a window of any size.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_keys.h"
#include "platform/window_placement.h"

using platform::Key;
using platform::Placement;

namespace platform {
void PrintTo(const Placement& p, std::ostream* os)
{
    *os << "{" << p.x << ", " << p.y << ", " << p.width << ", " << p.height << "}";
}
}  // namespace platform

namespace {

// Keys as text, so a failing case prints what it got.
std::string describe(const Key& key)
{
    switch (key.kind) {
    case Key::Kind::character: return "char " + std::to_string(key.code);
    case Key::Kind::extended: return "ext " + std::to_string(key.code);
    case Key::Kind::quit: return "quit " + std::to_string(key.code);
    }
    return "?";
}

std::vector<std::string> describe(const std::vector<Key>& keys)
{
    std::vector<std::string> out;
    for (const Key& key : keys)
        out.push_back(describe(key));
    return out;
}

std::string describe(const std::optional<Key>& key)
{
    return key ? describe(*key) : "none";
}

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
        const char* expected;
    } cases[] = {
        {SDLK_RETURN, KMOD_NONE, "char 13"},
        {SDLK_KP_ENTER, KMOD_NUM, "char 13"},
        {SDLK_ESCAPE, KMOD_NONE, "char 27"},
        {SDLK_BACKSPACE, KMOD_NONE, "char 8"},
        {SDLK_TAB, KMOD_NONE, "char 9"},
        {SDLK_a, KMOD_LCTRL, "char 1"},
        {SDLK_z, KMOD_RCTRL, "char 26"},
        {SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, "char 3"},
        {SDLK_a, KMOD_LCTRL | KMOD_RALT, "none"},  // AltGr on some systems: its text comes as text
        {SDLK_1, KMOD_LCTRL, "none"},
        {SDLK_UP, KMOD_NONE, "ext 72"},
        {SDLK_DOWN, KMOD_NONE, "ext 80"},
        {SDLK_LEFT, KMOD_NONE, "ext 75"},
        {SDLK_RIGHT, KMOD_NONE, "ext 77"},
        {SDLK_HOME, KMOD_NONE, "ext 71"},
        {SDLK_END, KMOD_NONE, "ext 79"},
        {SDLK_PAGEUP, KMOD_NONE, "ext 73"},
        {SDLK_PAGEDOWN, KMOD_NONE, "ext 81"},
        {SDLK_INSERT, KMOD_NONE, "ext 82"},
        {SDLK_DELETE, KMOD_NONE, "ext 83"},
        {SDLK_F1, KMOD_NONE, "ext 59"},
        {SDLK_F5, KMOD_NONE, "ext 63"},
        {SDLK_F10, KMOD_NONE, "ext 68"},
        {SDLK_F11, KMOD_NONE, "ext 133"},
        {SDLK_F12, KMOD_NONE, "ext 134"},
        {SDLK_UP, KMOD_LSHIFT, "ext 72"},
        {SDLK_F13, KMOD_NONE, "none"},
        // The keypad: its arrows with Num Lock off, its digits as text with it on.
        {SDLK_KP_8, KMOD_NONE, "ext 72"},
        {SDLK_KP_3, KMOD_NONE, "ext 81"},
        {SDLK_KP_PERIOD, KMOD_NONE, "ext 83"},
        {SDLK_KP_5, KMOD_NONE, "none"},
        {SDLK_KP_8, KMOD_NUM, "none"},
        // Printable keys type text, which gives their character instead.
        {SDLK_a, KMOD_NONE, "none"},
        {SDLK_a, KMOD_LSHIFT, "none"},
        {SDLK_SPACE, KMOD_NONE, "none"},
        {SDLK_KP_PLUS, KMOD_NUM, "none"},
        // Modifiers alone give nothing.
        {SDLK_LSHIFT, KMOD_LSHIFT, "none"},
        {SDLK_RCTRL, KMOD_RCTRL, "none"},
        {SDLK_LALT, KMOD_LALT, "none"},
        {SDLK_LGUI, KMOD_LGUI, "none"},
        {SDLK_MODE, KMOD_MODE, "none"},
        {SDLK_CAPSLOCK, KMOD_CAPS, "none"},
        {SDLK_NUMLOCKCLEAR, KMOD_NUM, "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(platform::keyFromKeyPress(c.key, c.modifiers)), c.expected)
            << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
}

TEST(WindowKeys, TextGivesItsPrintableAsciiCharacters)
{
    const struct {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"a", {"char 97"}},
        {"A", {"char 65"}},
        {" ", {"char 32"}},
        {"~", {"char 126"}},
        {"hi", {"char 104", "char 105"}},  // an input method may commit several at once
        {"\xc3\xa9", {}},                  // é
        {"a\xe2\x82\xac" "b", {"char 97", "char 98"}},  // a€b
        {"\x7f", {}},
        {"\t\r\x1b", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(platform::keysFromText(c.text)), c.expected) << c.text;
}

// What one key press sends, event by event, is read as one key.
TEST(WindowKeys, EachKeyPressIsReadOnce)
{
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> expected;
    } cases[] = {
        {"a", {keyEvent(SDL_KEYDOWN, SDLK_a), textEvent("a"), keyEvent(SDL_KEYUP, SDLK_a)}, {"char 97"}},
        {"Shift+a",
         {keyEvent(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT),
          textEvent("A"), keyEvent(SDL_KEYUP, SDLK_a, KMOD_LSHIFT), keyEvent(SDL_KEYUP, SDLK_LSHIFT)},
         {"char 65"}},
        {"Enter", {keyEvent(SDL_KEYDOWN, SDLK_RETURN), keyEvent(SDL_KEYUP, SDLK_RETURN)}, {"char 13"}},
        {"Right", {keyEvent(SDL_KEYDOWN, SDLK_RIGHT), keyEvent(SDL_KEYUP, SDLK_RIGHT)}, {"ext 77"}},
        {"Ctrl+c",
         {keyEvent(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL), keyEvent(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL),
          keyEvent(SDL_KEYUP, SDLK_c, KMOD_LCTRL), keyEvent(SDL_KEYUP, SDLK_LCTRL)},
         {"char 3"}},
        {"held a, repeating",
         {keyEvent(SDL_KEYDOWN, SDLK_a), textEvent("a"), keyEvent(SDL_KEYDOWN, SDLK_a), textEvent("a")},
         {"char 97", "char 97"}},
        {"close button", {SDL_Event{SDL_QUIT}}, {"quit 0"}},
        {"mouse", {SDL_Event{SDL_MOUSEMOTION}, SDL_Event{SDL_MOUSEBUTTONDOWN}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<Key> keys;
        for (const SDL_Event& event : c.events)
            for (const Key& key : platform::keysFromEvent(event))
                keys.push_back(key);
        EXPECT_EQ(describe(keys), c.expected) << c.name;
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

TEST(WindowLayout, OpensAtTheLargestWholeScaleThatFits)
{
    const struct {
        int usableWidth, usableHeight, expected;
    } cases[] = {
        {1280, 1024, 2}, {1920, 1040, 2}, {1919, 1440, 2}, {3840, 2160, 4},
        {2560, 1440, 3}, {1024, 768, 1},  {640, 480, 1},   {800, 400, 1},  // at least 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::windowScale(c.usableWidth, c.usableHeight, 640, 480), c.expected)
            << c.usableWidth << " x " << c.usableHeight;
}

TEST(WindowLayout, FrameIsCentredWithBlackBars)
{
    const struct {
        int width, height;
        Placement expected;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1000, 600, {180, 60, 640, 480}},    // whole scales only, where one fits
        {1920, 1080, {320, 60, 1280, 960}},
        {2560, 1440, {320, 0, 1920, 1440}},  // a high-DPI drawable
        {1279, 959, {319, 239, 640, 480}},
        {500, 600, {0, 112, 500, 375}},      // smaller than the frame: its shape, as large as fits
        {400, 200, {67, 0, 266, 200}},
        {1, 1, {0, 0, 1, 0}},
        {0, 0, {}},                          // minimised
        {-1, 480, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::placeFrame(c.width, c.height, 640, 480), c.expected)
            << c.width << " x " << c.height;
}

}  // namespace
