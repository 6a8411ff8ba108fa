// The serial interface of the uPD4990 calendar chip: commands at port 20h, data out at bit 0 of port 33h.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

struct Upd4990State {
    u8 last_port;     // the previous byte written, against which edges are found
    u8 counter_held;  // 1 from a "time set" to the next command: the clock stands still
    u8 ext_command;   // the serial command in bits 0-3, its incoming bit in bit 4
    u8 command;
    std::array<u8, 8> shift_reg;  // position 0 is bit 7 of the first byte
    u32 bit_pos;
    u8 data_out;
    u8 shifting;
    std::array<u8, 2> reserved2;
};
static_assert(sizeof(Upd4990State) == 20, "saved as it stands in the state file");

extern Upd4990State upd4990;

bool is_loadable(const Upd4990State& state);

// The BIOS reads and sets the time through the chip's commands, which end a hold.
void upd4990_bios_access();

void upd4990_power_on();
void upd4990_attach_ports();

}  // namespace mge
