// The keyboard's 8251 at ports 41h and 43h. It has no saved record: after a load it starts empty.

#pragma once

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

// The end of one byte's time on the keyboard's cable.
void ekey(EventItem& item);

void kbd_power_on();
void kbd_attach_ports();

}  // namespace mge
