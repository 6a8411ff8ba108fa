// The keyboard itself: which keys are down and who holds them, the locking keys, the keyboard's commands,
// and the stick keys that stand in for a joystick or the mouse. It outlives machine resets.

#pragma once

#include <array>
#include <span>

#include "base/types.h"

namespace mge {

// Key codes have seven bits. The eighth marks a release.
constexpr u8 kKeyCodeMask = 0x7F;
constexpr u8 kKeyBreak = 0x80;

constexpr u8 kKeyF1 = 0x62;
constexpr u8 kKeyF10 = 0x6B;
constexpr u8 kKeyShift = 0x70;
constexpr u8 kKeyCaps = 0x71;
constexpr u8 kKeyKana = 0x72;
constexpr u8 kKeyGrph = 0x73;
constexpr u8 kKeyCtrl = 0x74;
constexpr u8 kKeyRightShift = 0x7D;

// Given to keys_press with one of SHIFT to CTRL: the key toggles at each press.
constexpr u8 kKeyLocking = 0x80;

// Bits of MachineConfig::mechanical_keys: these keys lock too.
constexpr u8 kMechanicalShift = 0x01;
constexpr u8 kMechanicalCtrl = 0x02;
constexpr u8 kMechanicalGrph = 0x04;

// Codes that mean something else to keys_host_key, where kKeyCaps and kKeyKana lock.
constexpr u8 kHostKeyUser1 = 0x76;
constexpr u8 kHostKeyUser2 = 0x77;
constexpr u8 kHostKeyMomentaryCaps = 0x79;
constexpr u8 kHostKeyMomentaryKana = 0x7A;

// Who holds a key: one of these, or the position of a host key (key_definitions.h).
constexpr u8 kKeyOwnerGuest = 0xF7;
constexpr u8 kKeyOwnerUserKey = 0xF8;
constexpr u8 kKeyOwnerScreenKeyboard = 0xF9;
constexpr u8 kKeyOwnerHostShift = 0xFA;
constexpr u8 kKeyOwnerNone = 0xFF;

// The lamps, as the keyboard reports them.
constexpr u8 kKeyLampCaps = 0x04;
constexpr u8 kKeyLampKana = 0x08;

// The part of the key state that the state file keeps.
struct SavedKeyState {
    u8 cmd_pending;  // last_cmd waits for its parameter
    u8 last_cmd;
    std::array<u8, 2> reserved;
    u8 caps_owner;
    u8 kana_owner;
};
static_assert(sizeof(SavedKeyState) == 6, "saved as it stands in the state file");

extern SavedKeyState saved_key_state;

// Releases every key and loads the definitions, "key.txt" included. Called once at start-up.
void keys_init();

// A host key went down or, with kKeyBreak, up. It acts through its definition.
void keys_host_key(u8 code);
// The host repeats a host key that is down: the ordinary keys of its definition are struck again, a
// modifier of it that does not lock is held again where it is up, and one that locks stays as it is, so
// that it does not flip at the host's repeat rate.
void keys_host_key_repeat(u8 code);

// Presses or releases key codes directly.
void keys_press(std::span<const u8> codes, u8 owner);
void keys_release(std::span<const u8> codes, u8 owner);

// Holds SHIFT down for a host key that stands for a shifted key, whether or not SHIFT locks, and lets it
// go again unless somebody else has pressed it.
void keys_hold_shift(bool down);

// Releases what a host key holds, and its code whoever holds it; the CAPS and KANA locks stay. For a change
// of bindings.
void keys_force_release(u8 code);
// For a change of the input mode.
void keys_release_stick_keys();

// Up, down, left, right and the two buttons in bits 0-5, active low.
u8 keys_read_joystick();
// Adds one frame's movement. Returns the buttons in bits 7 (left) and 5 (right), active low.
u8 keys_read_mouse(s16& x, s16& y);

// Called by the keyboard interface: a byte from the guest, and the steps of a keyboard reset. A load takes up
// the locks again but keeps a command that waits for its parameter.
void keys_command(u8 byte);
void keys_forget_command();
void keys_restore_locks();
void keys_resend_held();

// The keys that are down, but for the locks, one bit a position: for the state file. At a resume the host
// holds none of them, so the keyboard sends the break code of each that it does not hold again.
using HeldKeys = std::array<u8, 16>;
HeldKeys keys_held();
void keys_lift_after_resume(const HeldKeys& held);

}  // namespace mge
