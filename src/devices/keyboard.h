// The keyboard's 8251 at ports 41h and 43h.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

struct EventItem;

// The keyboard's answers to a command.
constexpr u8 kKeyboardAck = 0xFA;
constexpr u8 kKeyboardNack = 0xFC;

// Queues a make code, or with bit 7 a break code.
void kbd_push_key(u8 code);
// Queues a byte of an answer, which overtakes the key codes.
void kbd_push_reply(u8 byte);
// How many more key codes the queue takes.
u32 kbd_key_room();

// The end of one byte's time on the keyboard's cable.
void ekey(EventItem& item);

void kbd_power_on();
void kbd_attach_ports();

// What the interface holds for the guest that it has not read yet: the byte waiting at the data port, the
// chip's command and phase, and the bytes still to come. A state file keeps it only while there is any.
struct KbdRecord {
    u8 data;
    u8 command;
    u8 status;
    u8 phase;
    u8 reply_count;
    u8 key_count;
    std::array<u8, 2> reserved;
    std::array<u8, 8> replies;
    std::array<u8, 128> keys;
};
static_assert(sizeof(KbdRecord) == 144, "saved as it stands in the state file");

// Holds input for the guest, or is set as a freshly reset interface is not.
bool kbd_differs_from_reset();
KbdRecord kbd_record();
// False, changing nothing, for a record that the interface cannot hold.
bool kbd_restore(const KbdRecord& record);

}  // namespace mge
