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

// Printer.
void bios_int1a();
void bios_printer_out(u8 character);

// Calendar and interval timer.
void bios_int1c();

// Extended memory.
void bios_int1f();
bool bios_block_move();

}  // namespace mge
