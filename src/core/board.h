// What the processor, the port bus and the pacer call in the hardware above them. Each function is
// defined by the device that it belongs to.

#pragma once

#include "base/types.h"
#include "core/iobus/iobus.h"

namespace mge {

// Performs the BIOS service whose cell holds the NOP at `address`, if there is one.
void bios_trap(u32 address);

// Whether either interrupt controller holds a request that is not masked.
bool pic_request_pending();

// The ports that are a word wide.
void egc_write_register_word(Port port, u16 value);
u16 artic_read16(Port port);

// The ports that no page holds: the codec's, which the guest can move, and the software DIP switches.
bool wss_is_port(Port port);
bool wss_is_aux_port(Port port);
void wss_write_port(Port port, u8 value);
u8 wss_read_port(Port port);
void wss_write_aux(Port port, u8 value);
u8 wss_read_aux(Port port);
void softdip_write(Port port, u8 value);
u8 softdip_read(Port port);

// Lets the seek noise of the floppy drives die away in real time.
void seeksnd_poll(u32 now_ms);

}  // namespace mge
