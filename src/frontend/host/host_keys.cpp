#include "frontend/host/host_keys.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "core/host.h"
#include "core/settings/config.h"
#include "devices/key_state.h"
#include "devices/mouse.h"

namespace mge {

namespace {

constexpr u8 kNone = 0xFF;

constexpr u8 kVirtualClear = 0x0C;  // the keypad's 5 with Num Lock off
constexpr u8 kVirtualF12 = 0x7B;
constexpr u8 kKeyTenKey5 = 0x47;

constexpr u8 kJoystickAtRest = 0xFF;  // active low: no direction held, no button

// PC-98 key codes by virtual key.
using KeyTable = std::array<u8, 256>;

// Codes for consecutive virtual keys.
struct KeyRun {
    u8 first;
    std::initializer_list<u8> codes;
};

constexpr KeyTable make_table(std::initializer_list<KeyRun> runs) {
    KeyTable table{};
    table.fill(kNone);
    for (const KeyRun& run : runs) {
        std::copy(run.codes.begin(), run.codes.end(), table.begin() + run.first);
    }
    return table;
}

constexpr KeyTable kMainTable = make_table({
    {0x03, {0x60}},                                // Break: STOP
    {0x08, {0x0E, 0x0F}},                          // BS, TAB
    {0x0D, {0x1C}},                                // RETURN
    {0x10, {0x70, 0x74, 0x73, 0x60, 0x71, 0x72}},  // SHIFT CTRL GRPH STOP CAPS KANA
    {0x1B, {0x00, 0x35, 0x51}},                    // ESC, XFER, NFER
    {0x20, {0x34, 0x37, 0x36, 0x3F, 0x3E}},        // SPACE, ROLL DOWN and UP, HELP, HOME
    {0x25, {0x3B, 0x3A, 0x3C, 0x3D}},              // left, up, right, down
    {0x2D, {0x38, 0x39}},                          // INS, DEL
    {'0', {0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}},   // 0-9
    {'A', {0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17}},         // A-I
    {'J', {0x23, 0x24, 0x25, 0x2F, 0x2E, 0x18, 0x19, 0x10, 0x13}},         // J-R
    {'S', {0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29}},               // S-Z
    {0x60, {0x4E, 0x4A, 0x4B, 0x4C, 0x46, 0x47, 0x48, 0x42, 0x43, 0x44}},  // ten-key 0-9
    {0x6A, {0x45, 0x49, kNone, 0x40, 0x50, 0x41}},                         // ten-key * + - . /
    {0x70, {0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B}},  // f1-f10
    {0x91, {0x73, 0x4D}},                                                  // Scroll Lock: GRPH; ten-key =
    {0xBA, {0x27, 0x26, 0x30, 0x0B, 0x31, 0x32, 0x1A}},                    // : ; , - . / @
    {0xDB, {0x1B, 0x0D, 0x28, 0x0C}},                                      // [ yen ] ^
    {0xE2, {0x33}},                                                        // _
    {0xF0, {0x71, kNone, 0x72}},                                           // CAPS and KANA of a Japanese host
});

// The navigation keys of a keypad are the ten-key digits that they share their caps with.
constexpr KeyTable kAlternativeTable = make_table({
    {0x21, {0x44, 0x4C, 0x4A, 0x42, 0x46, 0x43, 0x48, 0x4B}},
    {0x2D, {0x4E, 0x50}},
});

// By "F12_bind": nothing, COPY, STOP, ten-key =, ten-key comma.
constexpr std::array<u8, 5> kF12Codes{kNone, 0x61, 0x60, 0x4D, 0x4F};

using FourKeys = std::array<u8, 4>;
using Bindings = std::array<FourKeys, 2>;

// Up, down, left, right: the cursor keys, the ten-key.
constexpr Bindings kDpadBindings{{{0x3A, 0x3D, 0x3B, 0x3C}, {0x43, 0x4B, 0x46, 0x48}}};
// A, B, C, Start: RETURN and SPACE, Z and X.
constexpr Bindings kButtonBindings{{{0x1C, 0x34, kNone, kNone}, {0x29, 0x2A, kNone, kNone}}};

// Four of the handheld's controls.
struct Controls {
    FourKeys virtual_keys;
    FourKeys default_codes;
};

KeyTable main_table = kMainTable;
KeyTable alternative_table = kAlternativeTable;
Controls dpad;
Controls buttons;
// The host's keys that are down, by virtual key: a key down message for one of them is the host's repeat.
std::array<bool, 256> host_keys_down{};

Controls record(const KeyTable& table, const FourKeys& keys) {
    return {keys, {table[keys[0]], table[keys[1]], table[keys[2]], table[keys[3]]}};
}

void bind(KeyTable& table, const Controls& controls, const Bindings& bindings, u8 binding) {
    const bool known = binding >= 1 && binding <= bindings.size();
    const FourKeys& codes = known ? bindings[binding - 1] : controls.default_codes;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        u8& entry = table[controls.virtual_keys[i]];
        if (entry != kNone) {
            keys_force_release(entry);
        }
        entry = codes[i];
    }
}

u8 code_of(u8 virtual_key) {
    if (virtual_key != kVirtualF12) {
        return main_table[virtual_key];
    }
    return host_config.f12_binding < kF12Codes.size() ? kF12Codes[host_config.f12_binding] : kNone;
}

enum class Stroke { Press, Repeat, Release };

void send_key(u8 virtual_key, bool extended, Stroke stroke) {
    const auto send = [stroke](u8 code) {
        switch (stroke) {
            case Stroke::Press:
                keys_host_key(code);
                break;
            case Stroke::Repeat:
                keys_host_key_repeat(code);
                break;
            case Stroke::Release:
                keys_host_key(code | kKeyBreak);
                break;
        }
    };
    // The SHIFT is the keypad key's own: a SHIFT that locks must not stay down after it.
    const auto send_shifted = [stroke, &send](u8 code) {
        keys_hold_shift(stroke != Stroke::Release);
        send(code);
    };
    const u8 code = code_of(virtual_key);
    if (code == kNone) {
        if (virtual_key == kVirtualClear) {
            send_shifted(kKeyTenKey5);
        }
    } else if (!extended && alternative_table[virtual_key] != kNone) {
        send_shifted(alternative_table[virtual_key]);
    } else {
        send(code);
    }
}

}  // namespace

void hostkey_on_down(u8 virtual_key, bool extended) {
    // A held SHIFT, CTRL, GRPH, CAPS or KANA is no new press however often the host repeats it, nor one
    // that a key's definition holds: one that locks would flip at the host's repeat rate. The other keys
    // repeat, as the keyboard's do.
    const bool repeat = std::exchange(host_keys_down[virtual_key], true);
    send_key(virtual_key, extended, repeat ? Stroke::Repeat : Stroke::Press);
}

void hostkey_on_up(u8 virtual_key, bool extended) {
    host_keys_down[virtual_key] = false;
    send_key(virtual_key, extended, Stroke::Release);
}

void hostkey_record_defaults(const platform::HandheldKeys& keys) {
    host_keys_down = {};
    dpad = record(kAlternativeTable, {keys.up, keys.down, keys.left, keys.right});
    buttons = record(kMainTable, {keys.a, keys.b, keys.c, keys.start});
}

void hostkey_bind_dpad(u8 binding) {
    bind(alternative_table, dpad, kDpadBindings, binding);
}

void hostkey_bind_buttons(u8 binding) {
    bind(main_table, buttons, kButtonBindings, binding);
}

// A handheld has neither a joystick nor a mouse: both rest.
u8 hostin_read_joystick() {
    return kJoystickAtRest;
}

HostMouse hostin_read_mouse() {
    return {.dx = 0, .dy = 0, .buttons = kMouseLeftButton | kMouseRightButton};
}

}  // namespace mge
