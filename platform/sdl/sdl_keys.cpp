#include "platform/sdl/sdl_keys.h"

#include <span>

#include "platform/keys.h"
#include "platform/utf8.h"

namespace platform {

namespace {

// What a broken UTF-8 byte stands for: a character the PC has no code for.
constexpr char32_t kNoCharacter = 0xFFFD;

struct ExtendedKey {
    SDL_Keycode key;
    int scanCode;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_UP, scan::up},         {SDLK_DOWN, scan::down},         {SDLK_LEFT, scan::left},
    {SDLK_RIGHT, scan::right},   {SDLK_HOME, scan::home},         {SDLK_END, scan::end},
    {SDLK_PAGEUP, scan::pageUp}, {SDLK_PAGEDOWN, scan::pageDown}, {SDLK_INSERT, scan::insert},
    {SDLK_DELETE, scan::del},    {SDLK_F11, scan::f11},           {SDLK_F12, scan::f12},
};

// The keypad with Num Lock off: its second labels, as on a PC keyboard.
constexpr ExtendedKey kKeypadKeys[] = {
    {SDLK_KP_8, scan::up},      {SDLK_KP_2, scan::down},   {SDLK_KP_4, scan::left},
    {SDLK_KP_6, scan::right},   {SDLK_KP_7, scan::home},   {SDLK_KP_1, scan::end},
    {SDLK_KP_9, scan::pageUp},  {SDLK_KP_3, scan::pageDown}, {SDLK_KP_0, scan::insert},
    {SDLK_KP_PERIOD, scan::del},
};

std::optional<Key> lookUp(std::span<const ExtendedKey> table, SDL_Keycode key)
{
    for (const ExtendedKey& entry : table)
        if (entry.key == key)
            return Key::extended(entry.scanCode);
    return std::nullopt;
}

// The character that starts at byte i, and i moved past it. A byte that
// starts no well-formed UTF-8 sequence is a character of its own that the PC
// does not have, so it is still one key.
char32_t nextCharacter(std::string_view text, std::size_t& i)
{
    char32_t c = 0;
    const std::size_t length = decodeUtf8(text.substr(i), c);
    if (length == 0) {
        ++i;
        return kNoCharacter;
    }
    i += length;
    return c;
}

}  // namespace

std::optional<Key> keyFromKeyPress(SDL_Keycode key, Uint16 modifiers)
{
    const bool ctrlOnly = (modifiers & KMOD_CTRL) && !(modifiers & (KMOD_ALT | KMOD_GUI));
    if (ctrlOnly && key >= SDLK_a && key <= SDLK_z)
        return Key::character(key - SDLK_a + 1);

    switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return Key::character(13);
    case SDLK_ESCAPE: return Key::character(27);
    case SDLK_BACKSPACE: return Key::character(8);
    case SDLK_TAB: return Key::character(9);
    default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return Key::extended(scan::f1 + (key - SDLK_F1));
    if (const auto extended = lookUp(kExtendedKeys, key))
        return extended;
    if (!(modifiers & KMOD_NUM))
        return lookUp(kKeypadKeys, key);
    return std::nullopt;
}

std::vector<Key> keysFromText(std::string_view utf8)
{
    std::vector<Key> keys;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCharacter(utf8, i);
        if (c >= 32 && c != 127)  // control characters come as key presses
            keys.push_back(Key::character(pcCharacterCode(c)));
    }
    return keys;
}

std::vector<Key> keysFromEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        if (const auto key = keyFromKeyPress(event.key.keysym.sym, event.key.keysym.mod))
            return {*key};
        return {};
    case SDL_TEXTINPUT: {
        const std::string_view text(event.text.text, sizeof event.text.text);
        return keysFromText(text.substr(0, text.find('\0')));
    }
    case SDL_QUIT:
        return {Key::quit(0)};
    default:
        return {};
    }
}

}  // namespace platform
