// The entry points of the keyboard and screen, serial, printer, timer and extended-memory services.
// Each takes its function number from AH.
#pragma once

#include "base/types.h"

namespace mge {

// Keyboard, text screen and graphics screen.
void bios_int18();

// RS-232C.
void bios_int19();
void bios_int19_status();
void bios_rs232c_receive();

// Printer. bios_printer_out sends one character and leaves its result in AH, for INT 1Ah's functions.
void bios_int1a();
void bios_printer_out(u8 character);

// Calendar and interval timer.
void bios_int1c();

// Extended memory. bios_block_move copies what INT 1Fh AH=90h asks for as far as the descriptors' limits
// allow, and is false when they cut it short.
void bios_int1f();
bool bios_block_move();

}  // namespace mge
