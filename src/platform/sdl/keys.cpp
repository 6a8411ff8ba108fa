// Letters follow the host's layout. Everything else goes by its place on the keyboard, so that the
// signs of the PC-98 have keys, whatever is printed on them.

#include "platform/sdl/keys.h"

#include "platform/window.h"

namespace mge::platform {

namespace {

// Turns an SDL key event into a virtual key by trying in turn the letter that the layout gives,
// the runs of consecutive scancodes, the keypad, the extended keys and the plain keys. The first
// match decides, and a key found nowhere gets code 0. The lookup keeps no state, so one key can
// give different codes as the layout or Num Lock changes; the window therefore remembers what each
// held key was pressed as.
constexpr std::uint8_t kCaps = 0x14;
constexpr std::uint8_t kKana = 0x15;
constexpr std::uint8_t kF1 = 0x70;
constexpr std::uint8_t kF11 = 0x7A;

struct PlainKey {
    SDL_Scancode scancode;
    std::uint8_t code;
};

constexpr PlainKey kPlainKeys[] = {
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_CAPSLOCK, kCaps},
    {SDL_SCANCODE_INTERNATIONAL2, kKana},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D},  // do not convert
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_KP_EQUALS, 0x92},
    {SDL_SCANCODE_APOSTROPHE, 0xBA},  // :
    {SDL_SCANCODE_SEMICOLON, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_LEFTBRACKET, 0xC0},     // @
    {SDL_SCANCODE_RIGHTBRACKET, 0xDB},    // [
    {SDL_SCANCODE_INTERNATIONAL3, 0xDC},  // yen
    {SDL_SCANCODE_GRAVE, 0xDC},           // yen, for keyboards without that key
    {SDL_SCANCODE_BACKSLASH, 0xDD},       // ]
    {SDL_SCANCODE_NONUSHASH, 0xDD},       // ]
    {SDL_SCANCODE_EQUALS, 0xDE},          // ^
    {SDL_SCANCODE_INTERNATIONAL1, 0xE2},  // _
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},  // _
    {SDL_SCANCODE_RCTRL, kHandheldKeys.a},
    {SDL_SCANCODE_RALT, kHandheldKeys.b},
    {SDL_SCANCODE_APPLICATION, kHandheldKeys.c},
    {SDL_SCANCODE_RGUI, kHandheldKeys.start},
};

// These codes are reported with the extended flag, which alone tells keypad Enter from Return,
// both 0x0D.
constexpr PlainKey kExtendedKeys[] = {
    {SDL_SCANCODE_KP_ENTER, 0x0D}, {SDL_SCANCODE_PAGEUP, 0x21}, {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_END, 0x23},      {SDL_SCANCODE_HOME, 0x24},   {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_UP, 0x26},       {SDL_SCANCODE_RIGHT, 0x27},  {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_INSERT, 0x2D},   {SDL_SCANCODE_DELETE, 0x2E}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},
};

struct KeypadKey {
    SDL_Scancode scancode;
    std::uint8_t with_num_lock;
    std::uint8_t without;
};

constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_0, 0x60, 0x2D},
    {SDL_SCANCODE_KP_1, 0x61, 0x23},
    {SDL_SCANCODE_KP_2, 0x62, kHandheldKeys.down},
    {SDL_SCANCODE_KP_3, 0x63, 0x22},
    {SDL_SCANCODE_KP_4, 0x64, kHandheldKeys.left},
    {SDL_SCANCODE_KP_5, 0x65, 0x0C},
    {SDL_SCANCODE_KP_6, 0x66, kHandheldKeys.right},
    {SDL_SCANCODE_KP_7, 0x67, 0x24},
    {SDL_SCANCODE_KP_8, 0x68, kHandheldKeys.up},
    {SDL_SCANCODE_KP_9, 0x69, 0x21},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x2E},
};

// Keys that are consecutive on both sides.
struct KeyRange {
    SDL_Scancode first;
    SDL_Scancode last;
    std::uint8_t first_code;
};

// SDL numbers 0 after 9, so 0 cannot join the digit run and stands in kPlainKeys.
constexpr KeyRange kKeyRanges[] = {
    {SDL_SCANCODE_A, SDL_SCANCODE_Z, 'A'},
    {SDL_SCANCODE_1, SDL_SCANCODE_9, '1'},
    {SDL_SCANCODE_F1, SDL_SCANCODE_F12, kF1},
};

// A linear search; the pointer leads into a constant table, and is null when no row has the
// scancode.
template <typename Row, std::size_t N>
const Row* find_row(const Row (&rows)[N], SDL_Scancode scancode) {
    for (const Row& row : rows) {
        if (row.scancode == scancode) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

VirtualKey virtual_key_of(const SDL_Keysym& key) {
    // With a French layout the key in the Q position gives 'a', and so 0x41. A layout without
    // Latin letters fails this test, and its keys fall through to the A to Z run by position.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        return {static_cast<std::uint8_t>('A' + key.sym - SDLK_a)};
    }
    for (const KeyRange& range : kKeyRanges) {
        if (key.scancode >= range.first && key.scancode <= range.last) {
            // F5 lies 4 after F1, so it becomes 0x70 + 4 = 0x74.
            return {static_cast<std::uint8_t>(range.first_code + key.scancode - range.first)};
        }
    }
    if (const auto* row = find_row(kKeypadKeys, key.scancode)) {
        // Extended stays false here: keypad 0 without Num Lock shares 0x2D with Insert, but the
        // two compare as different keys, so releasing one does not wait for the other.
        return {(key.mod & KMOD_NUM) ? row->with_num_lock : row->without};
    }
    if (const auto* row = find_row(kExtendedKeys, key.scancode)) {
        return {row->code, true};
    }
    const auto* row = find_row(kPlainKeys, key.scancode);
    return row ? VirtualKey{row->code} : VirtualKey{};
}

// Asked only about repeated presses, so holding F11 gives a single KeyDown. Code 0 yields true,
// which is why the caller tests for it first.
bool key_repeats(VirtualKey key) {
    return key.code != kF11 && key.code != kCaps && key.code != kKana;
}

}  // namespace mge::platform
