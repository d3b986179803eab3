// A keyboard as on-screen keyboards and remote desktops make one on a Wayland
// compositor: one virtual keyboard (zwp_virtual_keyboard_v1) for the whole
// run, its keymap (US, evdev) sent once before any key. It is made the seat's
// keyboard at once, so a window that opens later gets this keymap before its
// first key.
//
// Reads lines of keys from file descriptor 3, xdotool's names separated by
// spaces ("space", "shift+a", "Right"), types each line and answers "ok" on
// standard output once the compositor has them, "unknown KEY" for a key the
// keymap lacks. Writes "ready" when the keyboard is the seat's.
//
// usage: virtual_keyboard 3<KEYS  (WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor)

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The protocol's two interfaces, as wayland-scanner would describe them (no
// Debian package holds its XML). Neither has events.
extern const wl_interface virtualKeyboardInterface;
const wl_interface* const createTypes[] = {&wl_seat_interface, &virtualKeyboardInterface};
const wl_interface* const noTypes[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message managerRequests[] = {{"create_virtual_keyboard", "on", const_cast<const wl_interface**>(createTypes)}};
const wl_message keyboardRequests[] = {
    {"keymap", "uhu", const_cast<const wl_interface**>(noTypes)},
    {"key", "uuu", const_cast<const wl_interface**>(noTypes)},
    {"modifiers", "uuuu", const_cast<const wl_interface**>(noTypes)},
    {"destroy", "", const_cast<const wl_interface**>(noTypes)},
};
const wl_interface managerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1, managerRequests, 0, nullptr};
const wl_interface virtualKeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, keyboardRequests, 0, nullptr};
enum Request : std::uint32_t { kKeymap, kKey, kModifiers, kDestroy };

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, managerInterface.name) == 0)
        globals->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
}

void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

std::uint32_t milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The keyboard: the keymap's state follows each key, and the modifiers it
// gives are sent after the key, as a compositor does for a real keyboard.
class Keyboard {
public:
    Keyboard(wl_proxy* keyboard, xkb_keymap* keymap) : keyboard_(keyboard), keymap_(keymap), state_(xkb_state_new(keymap)) {}
    ~Keyboard()
    {
        xkb_state_unref(state_);
        wl_proxy_marshal_flags(keyboard_, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Sends the keymap, then the modifiers, which makes it the seat's keyboard.
    bool sendKeymap()
    {
        char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
        std::free(text);
        if (written)
            wl_proxy_marshal_flags(keyboard_, kKeymap, nullptr, 1, 0, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
        if (fd >= 0)
            close(fd);
        sendModifiers();
        return written;
    }

    // The keymap's key for an xdotool name, on its first level.
    std::optional<xkb_keycode_t> keyFor(const std::string& name) const
    {
        const std::string alias = name == "shift" ? "Shift_L" : name == "ctrl" ? "Control_L" : name == "alt" ? "Alt_L" : name;
        const xkb_keysym_t wanted = xkb_keysym_from_name(alias.c_str(), XKB_KEYSYM_NO_FLAGS);
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_); key <= xkb_keymap_max_keycode(keymap_); ++key) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap_, key, 0, 0, &syms) == 1 && syms[0] == wanted)
                return key;
        }
        return std::nullopt;
    }

    void send(xkb_keycode_t key, bool pressed)
    {
        wl_proxy_marshal_flags(keyboard_, kKey, nullptr, 1, 0, milliseconds(), key - 8,
                               pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state_, key, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        sendModifiers();
    }

private:
    void sendModifiers()
    {
        wl_proxy_marshal_flags(keyboard_, kModifiers, nullptr, 1, 0, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                               xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                               xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                               xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    wl_proxy* keyboard_;
    xkb_keymap* keymap_;
    xkb_state* state_;
};

// Types one xdotool key ("shift+a"): the modifiers down, the key down and up,
// the modifiers up. False if a part is not on the keymap.
bool type(Keyboard& keyboard, const std::string& combination)
{
    std::vector<xkb_keycode_t> keys;
    std::istringstream parts(combination);
    for (std::string part; std::getline(parts, part, '+');) {
        const auto key = keyboard.keyFor(part);
        if (!key)
            return false;
        keys.push_back(*key);
    }
    for (const xkb_keycode_t key : keys)
        keyboard.send(key, true);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        keyboard.send(*key, false);
    return true;
}

// Types each line read; the answer once the compositor has taken the keys.
int typeLines(wl_display* display, Keyboard& keyboard, std::FILE* in)
{
    char* read = nullptr;
    std::size_t size = 0;
    int status = 0;
    while (status == 0 && getline(&read, &size, in) >= 0) {
        const std::string line = read;
        std::istringstream keys(line);
        std::string unknown;
        for (std::string key; keys >> key;)
            if (!type(keyboard, key))
                unknown = key;
        if (wl_display_roundtrip(display) < 0)
            status = 1;
        else
            std::cout << (unknown.empty() ? "ok" : "unknown " + unknown) << std::endl;
    }
    std::free(read);
    return status;
}

// Makes the keyboard, sends its keymap, then types what comes on file
// descriptor 3; the program's status.
int typeOnSeat(wl_display* display, const Globals& globals, xkb_keymap* keymap)
{
    auto* made = wl_proxy_marshal_flags(globals.manager, 0, &virtualKeyboardInterface, 1, 0, globals.seat, nullptr);
    Keyboard keyboard(made, keymap);
    if (!keyboard.sendKeymap() || wl_display_roundtrip(display) < 0)
        return 1;
    std::cout << "ready" << std::endl;
    std::FILE* keys = fdopen(3, "r");
    if (keys == nullptr)
        return 1;
    const int status = typeLines(display, keyboard, keys);
    std::fclose(keys);
    return status;
}

// The seat and the virtual keyboards of the display, the US keymap of a PC
// keyboard, then the keys; the program's status.
int run(wl_display* display)
{
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    int status = 1;
    if (globals.seat == nullptr || globals.manager == nullptr)
        std::cerr << "virtual_keyboard: the compositor has no seat or no virtual keyboards\n";
    else if (keymap == nullptr)
        std::cerr << "virtual_keyboard: no US keymap\n";
    else
        status = typeOnSeat(display, globals, keymap);
    wl_display_roundtrip(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    if (globals.manager != nullptr)
        wl_proxy_destroy(globals.manager);
    if (globals.seat != nullptr)
        wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    return status;
}

}  // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "virtual_keyboard: no Wayland display\n";
        return 1;
    }
    const int status = run(display);
    wl_display_disconnect(display);
    return status;
}
