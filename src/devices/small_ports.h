// The system board's single latches: the NMI gate, the two NEC I/O ports, and ports 51h and 55h.

#pragma once

#include "base/types.h"
#include "core/iobus/iobus.h"

namespace mge {

// Saved in the state file, and read by nothing else.
extern u32 nmi_gate;
extern u8 necio_byte;

// Port 43Dh, which the EPSON model's ROM control extends.
constexpr Port kPortFirmwareBank = 0x043D;
void necio_write_43d(Port port, u8 value);

void nmi_power_on();
void nmi_attach_ports();

void necio_power_on();
void necio_attach_ports();

void port51_power_on();
void port51_attach_ports();

}  // namespace mge
