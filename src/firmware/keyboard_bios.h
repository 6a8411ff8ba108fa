// The keyboard BIOS: the interrupt service that fills the key buffer, and the functions that empty it.
#pragma once

#include "base/types.h"

namespace mge {

constexpr u16 kNoKey = 0xFFFF;

void bios_init_keyboard();

// The key code is in AL.
void bios_int09_keyboard();

bool bios_key_waiting();
// The oldest word in the key buffer (key code high, character low), or kNoKey. Reading removes it.
u16 bios_peek_key();
u16 bios_read_key();

// Chooses the key table that belongs to the shift state.
void bios_select_key_table();

}  // namespace mge
