// The ROM bank control of the EPSON model: ports 043Dh, 043Fh and 0C03h-0C14h.

#pragma once

#include "base/types.h"

namespace mge {

struct EpsonRomCtl {
    u8 reset_status;  // whether the last processor reset came out of protected mode
    u8 control;
};
static_assert(sizeof(EpsonRomCtl) == 2, "saved as it stands in the state file");

extern EpsonRomCtl epson_rom_ctl;

// Called when the guest resets the processor, on every model.
void romctl_note_reset(bool from_protected_mode);

void romctl_power_on();
void romctl_attach_ports();

}  // namespace mge
