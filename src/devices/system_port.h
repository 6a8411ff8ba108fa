// The system 8255 at ports 31h-37h: DIP switch 2, status lines, and the output latch of port C.

#pragma once

#include "base/types.h"

namespace mge {

// Bits of port C.
constexpr u8 kSysportRxInterrupt = 0x01;  // the RS-232C's interrupt enables
constexpr u8 kSysportTxEmptyInterrupt = 0x02;
constexpr u8 kSysportTxInterrupt = 0x04;
constexpr u8 kSysportTxInterrupts = kSysportTxEmptyInterrupt | kSysportTxInterrupt;
constexpr u8 kSysportRs232cInterrupts = kSysportRxInterrupt | kSysportTxInterrupts;
constexpr u8 kSysportBeeperOff = 0x08;

extern u8 sysport_port_c;  // saved in the state file

// Sets or clears bits of port C, with what a write to the port does.
void sysport_set_port_c_bits(u8 bits, bool set);

void sysport_power_on();
void sysport_attach_ports();

}  // namespace mge
