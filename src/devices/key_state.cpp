// The keyboard. Every key that is down has an owner, so that the host's keys, the user keys and the
// on-screen keyboard can press the same key without sending stray break codes.
// Not emulated: the keyboard's own auto-repeat (the host's is passed on), and setting its rate.

#include "devices/key_state.h"

#include <algorithm>
#include <optional>

#include "core/host.h"
#include "core/settings/config.h"
#include "devices/key_definitions.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"

namespace mge {

SavedKeyState saved_key_state;

namespace {

constexpr u8 kKeyCount = 128;

constexpr u8 kKeyVf1 = 0x52;
constexpr u8 kKeyVf5 = 0x56;

// The bits of KeyState::stick_bits.
enum StickInput : u8 { kUp, kDown, kLeft, kRight, kFirstButton, kSecondButton };

struct StickKey {
    u8 code;
    StickInput input;
};

// clang-format off
constexpr auto kStickKeys = std::to_array<StickKey>({
    {0x1C, kFirstButton},  {0x29, kFirstButton},                // RETURN and Z
    {0x2A, kSecondButton}, {0x34, kSecondButton},               // X and SPACE
    {0x3A, kUp}, {0x3B, kLeft}, {0x3C, kRight}, {0x3D, kDown},  // the cursor keys
    {0x43, kUp}, {0x46, kLeft}, {0x48, kRight}, {0x4B, kDown},  // the ten-key's 8, 4, 6 and 2
});
// clang-format on

// The mouse's counts in each frame that a direction stays held.
constexpr std::array<u8, 18> kMouseStepSizes{1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4};

// The keyboard's commands, the parameters of kCommandLamps, and the answer to kCommandIdentify.
constexpr u8 kCommandRepeatRate = 0x9C;
constexpr u8 kCommandLamps = 0x9D;
constexpr u8 kCommandIdentify = 0x9F;
constexpr u8 kLampsQuery = 0x60;
constexpr u8 kLampsState = 0x70;  // with the lamps in the low nibble
constexpr u8 kLampsNibble = 0x0F;
constexpr std::array<u8, 3> kIdentification{kKeyboardAck, 0xA0, 0x80};

struct KeyState {
    std::array<u8, kKeyCount> owners;
    u8 stick_bits;
    u8 stick_prev;                  // the inputs that were not held at the last mouse sampling
    std::array<u8, 4> mouse_steps;  // for each direction, its index of kMouseStepSizes
};

KeyState keys;

// --- Keys going down and up

bool is_down(u8 key) {
    return keys.owners[key] != kKeyOwnerNone;
}

bool is_modifier(u8 key) {
    return key >= kKeyShift;
}

bool has_lamp(u8 key) {
    return key == kKeyCaps || key == kKeyKana;
}

// A function key that is down stays silent when it is pressed again.
bool repeats(u8 key) {
    const bool function_key = (key >= kKeyVf1 && key <= kKeyVf5) || (key >= kKeyF1 && key <= kKeyF10);
    return !function_key;
}

// The key that a code of a definition stands for. This keyboard has one SHIFT, and nothing beyond CTRL.
std::optional<u8> key_of(u8 code) {
    const u8 key = code & kKeyCodeMask;
    if (key == kKeyRightShift) {
        return kKeyShift;
    }
    return key <= kKeyCtrl ? std::optional(key) : std::nullopt;
}

bool locks(u8 modifier, u8 code) {
    const u8 chosen = machine_config.mechanical_keys;
    return (code & kKeyLocking) || (modifier == kKeyShift && (chosen & kMechanicalShift)) ||
           (modifier == kKeyCtrl && (chosen & kMechanicalCtrl)) ||
           (modifier == kKeyGrph && (chosen & kMechanicalGrph));
}

u8 keys_lock_bits() {
    return (saved_key_state.caps_owner != kKeyOwnerNone ? kKeyLampCaps : 0) |
           (saved_key_state.kana_owner != kKeyOwnerNone ? kKeyLampKana : 0);
}

void keys_sync_locks() {
    saved_key_state.caps_owner = keys.owners[kKeyCaps];
    saved_key_state.kana_owner = keys.owners[kKeyKana];
    skbd_set_lock_state(keys_lock_bits());
}

// Sends a make or a break code if the key moves.
void set_owner(u8 key, u8 owner) {
    const bool was_down = is_down(key);
    keys.owners[key] = owner;
    if (is_down(key) != was_down) {
        kbd_push_key(was_down ? key | kKeyBreak : key);
    }
    if (has_lamp(key)) {
        keys_sync_locks();
    }
}

void lift(u8 key) {
    set_owner(key, kKeyOwnerNone);
}

// A keyboard sends a press only as fast as it can: while the guest reads nothing, repeats and new presses
// must not fill the queue and crowd out the releases of the keys that are down, which would leave them
// down for the guest. A press goes only while the queue keeps room for all of those releases, its own
// included; else it is lost, as a keyboard whose buffer is full loses it.
bool room_for_press() {
    const auto held =
        static_cast<u32>(std::ranges::count_if(keys.owners, [](u8 owner) { return owner != kKeyOwnerNone; }));
    return kbd_key_room() >= held + 2;
}

void press_ordinary(u8 key, u8 owner) {
    const bool sends = repeats(key) || !is_down(key);
    if (sends && !room_for_press()) {
        return;
    }
    if (repeats(key)) {
        lift(key);
    }
    set_owner(key, owner);
}

void press_modifier(u8 key, bool locking, u8 owner) {
    if (!is_down(key)) {
        if (room_for_press()) {
            set_owner(key, owner);
        }
    } else if (locking) {
        lift(key);
    }
}

void keys_release_owner(u8 owner) {
    for (u8 key = 0; key < kKeyCount; ++key) {
        if (keys.owners[key] == owner) {
            lift(key);
        }
    }
}

// --- Host keys

constexpr u8 locking_position(u8 modifier) {
    return kFirstLockingPosition + (modifier - kKeyShift);
}

// The position of a host key's code.
u8 keys_remap(u8 code) {
    switch (code) {
        case kKeyCaps:
        case kKeyKana:
            return locking_position(code);
        case kHostKeyUser1:
            return kUserKey1Position;
        case kHostKeyUser2:
            return kUserKey2Position;
        case kHostKeyMomentaryCaps:
            return kKeyCaps;
        case kHostKeyMomentaryKana:
            return kKeyKana;
        default:
            return code;
    }
}

bool is_user_key(u8 position) {
    return position >= kUserKey1Position;
}

u8 owner_of(u8 position) {
    return is_user_key(position) ? kKeyOwnerUserKey : position;
}

// The bit that a position drives in place of sending its codes, or 0.
u8 stick_bit_of(u8 position) {
    if (machine_config.input_mode == InputMode::Keyboard) {
        return 0;
    }
    const auto* key = std::ranges::find(kStickKeys, position, &StickKey::code);
    return key == kStickKeys.end() ? 0 : 1U << key->input;
}

void keys_key_down(u8 position) {
    if (const u8 bit = stick_bit_of(position)) {
        keys.stick_bits |= bit;
    } else {
        keys_press(keys_definition(position), owner_of(position));
    }
}

void keys_key_up(u8 position) {
    if (const u8 bit = stick_bit_of(position)) {
        keys.stick_bits &= ~bit;
    } else {
        keys_release(keys_definition(position), owner_of(position));
    }
}

// --- The stick keys as a mouse

bool is_held(StickInput input) {
    return (keys.stick_bits >> input & 1) != 0;
}

// This frame's counts in one direction. They grow while its key stays down.
int take_mouse_step(StickInput direction) {
    u8& index = keys.mouse_steps[direction];
    const int step = is_held(direction) ? kMouseStepSizes[index] : 0;
    const bool held_before = !(keys.stick_prev >> direction & 1);
    index = is_held(direction) && held_before ? std::min<u8>(index + 1, kMouseStepSizes.size() - 1) : 0;
    return step;
}

// --- Commands from the guest

void take_lamps_parameter(u8 parameter) {
    if (parameter == kLampsQuery) {
        kbd_push_reply(kKeyboardAck);
        kbd_push_reply(kLampsState | keys_lock_bits());
    } else if ((parameter & ~kLampsNibble) == kLampsState) {
        kbd_push_reply(kKeyboardAck);
        keys.owners[kKeyCaps] = (parameter & kKeyLampCaps) ? kKeyOwnerGuest : kKeyOwnerNone;
        keys.owners[kKeyKana] = (parameter & kKeyLampKana) ? kKeyOwnerGuest : kKeyOwnerNone;
        keys_sync_locks();
    }
}

void take_parameter(u8 parameter) {
    saved_key_state.cmd_pending = 0;
    if (saved_key_state.last_cmd == kCommandRepeatRate) {
        kbd_push_reply(kKeyboardAck);
    } else if (saved_key_state.last_cmd == kCommandLamps) {
        take_lamps_parameter(parameter);
    }
}

void take_command(u8 command) {
    saved_key_state.last_cmd = command;
    switch (command) {
        case kCommandRepeatRate:
        case kCommandLamps:
            saved_key_state.cmd_pending = 1;
            kbd_push_reply(kKeyboardAck);
            break;
        case kCommandIdentify:
            std::ranges::for_each(kIdentification, kbd_push_reply);
            break;
        default:
            kbd_push_reply(kKeyboardNack);
            break;
    }
}

}  // namespace

void keys_init() {
    saved_key_state = {
        .cmd_pending = 0,
        .last_cmd = 0,
        .reserved = {0x00, 0x21},
        .caps_owner = kKeyOwnerNone,
        .kana_owner = kKeyOwnerNone,
    };
    keys = {};
    keys.owners.fill(kKeyOwnerNone);
    keys_default_definitions();
    keys_read_file(machine_support_path("key.txt"));
}

void keys_host_key(u8 code) {
    const u8 position = keys_remap(code & kKeyCodeMask);
    if (code & kKeyBreak) {
        keys_key_up(position);
    } else {
        keys_key_down(position);
    }
}

void keys_host_key_repeat(u8 code) {
    const u8 position = keys_remap(code & kKeyCodeMask);
    if (const u8 bit = stick_bit_of(position)) {
        keys.stick_bits |= bit;
        return;
    }
    // A modifier that does not lock goes down again where it is up: its press may have been lost to a full
    // queue, or the user's own key of it let it go. One that locks keeps the state that the user gave it.
    for (const u8 defined : keys_definition(position)) {
        const std::optional<u8> key = key_of(defined);
        if (!key) {
            continue;
        }
        if (!is_modifier(*key)) {
            press_ordinary(*key, owner_of(position));
        } else if (!locks(*key, defined) && !is_down(*key)) {
            press_modifier(*key, false, owner_of(position));
        }
    }
}

void keys_press(std::span<const u8> codes, u8 owner) {
    for (const u8 code : codes) {
        const std::optional<u8> key = key_of(code);
        if (!key) {
            continue;
        }
        if (is_modifier(*key)) {
            press_modifier(*key, locks(*key, code), owner);
        } else {
            press_ordinary(*key, owner);
        }
    }
}

void keys_release(std::span<const u8> codes, u8 owner) {
    for (const u8 code : codes) {
        const std::optional<u8> key = key_of(code);
        // Anybody may release a modifier; an ordinary key only the last who pressed it.
        if (key && (is_modifier(*key) ? !locks(*key, code) : keys.owners[*key] == owner)) {
            lift(*key);
        }
    }
}

void keys_hold_shift(bool down) {
    if (down && !is_down(kKeyShift) && room_for_press()) {
        set_owner(kKeyShift, kKeyOwnerHostShift);
    } else if (!down && keys.owners[kKeyShift] == kKeyOwnerHostShift) {
        lift(kKeyShift);
    }
}

void keys_force_release(u8 code) {
    const u8 position = keys_remap(code & kKeyCodeMask);
    if (is_user_key(position)) {
        keys_key_up(position);
    } else if (position < kKeyCount && !has_lamp(position)) {
        // The key's own release will not come here any more: what its definition or its stick bit holds
        // goes up now, and then its code, whoever holds it.
        keys_key_up(position);
        lift(position);
    }
}

void keys_release_stick_keys() {
    keys.stick_bits = 0;
    for (const StickKey& key : kStickKeys) {
        keys_release_owner(key.code);
    }
}

u8 keys_read_joystick() {
    return ~keys.stick_bits;
}

u8 keys_read_mouse(s16& x, s16& y) {
    x = static_cast<s16>(x + take_mouse_step(kRight) - take_mouse_step(kLeft));
    y = static_cast<s16>(y + take_mouse_step(kDown) - take_mouse_step(kUp));
    keys.stick_prev = ~keys.stick_bits;
    const u8 pressed =
        (is_held(kFirstButton) ? kMouseLeftButton : 0) | (is_held(kSecondButton) ? kMouseRightButton : 0);
    return ~pressed;
}

void keys_command(u8 byte) {
    if (saved_key_state.cmd_pending) {
        take_parameter(byte);
    } else {
        take_command(byte);
    }
}

void keys_forget_command() {
    saved_key_state.cmd_pending = 0;
}

void keys_restore_locks() {
    keys.owners[kKeyCaps] = saved_key_state.caps_owner;
    keys.owners[kKeyKana] = saved_key_state.kana_owner;
    skbd_set_lock_state(keys_lock_bits());
}

void keys_resend_held() {
    for (u8 key = 0; key < kKeyCount; ++key) {
        if (is_down(key)) {
            kbd_push_key(key);
        }
    }
}

HeldKeys keys_held() {
    HeldKeys held{};
    for (u8 key = 0; key < kKeyCount; ++key) {
        if (is_down(key) && !has_lamp(key)) {
            held[key / 8] |= 1U << (key % 8);
        }
    }
    return held;
}

void keys_lift_after_resume(const HeldKeys& held) {
    for (u8 key = 0; key < kKeyCount; ++key) {
        if ((held[key / 8] >> (key % 8) & 1) != 0 && !is_down(key) && !has_lamp(key)) {
            kbd_push_key(key | kKeyBreak);
        }
    }
}

}  // namespace mge
