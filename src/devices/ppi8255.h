// What the system port and the mouse interface share: the control port of an 8255.

#pragma once

#include "base/types.h"

namespace mge {

// The mode word. Without kPpiModeWord a control byte sets or clears one bit of port C.
constexpr u8 kPpiModeWord = 0x80;
constexpr u8 kPpiPortAInput = 0x10;
constexpr u8 kPpiUpperCInput = 0x08;
constexpr u8 kPpiPortBInput = 0x02;
constexpr u8 kPpiLowerCInput = 0x01;

// The bit of port C that a set-or-clear command names.
constexpr u8 ppi_commanded_bit(u8 command) {
    return static_cast<u8>(1U << (command >> 1 & 7));
}

// Port C after such a command.
constexpr u8 ppi_apply_bit_command(u8 port_c, u8 command) {
    const u8 bit = ppi_commanded_bit(command);
    return (command & 1) ? port_c | bit : port_c & ~bit;
}

}  // namespace mge
