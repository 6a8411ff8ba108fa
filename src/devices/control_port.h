// The emulator's own port 07EFh, through which a guest asks about the machine, resets it or ends the program.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

constexpr u32 kCtlPortBufferSize = 16;  // of the ring and of the reply

struct CtlPortState {
    std::array<u8, kCtlPortBufferSize> input_ring;  // the last bytes written
    std::array<char, kCtlPortBufferSize> reply;     // ends with a NUL
    u32 input_pos;
    u32 reply_pos;
    std::array<u8, 8> reserved;
};
static_assert(sizeof(CtlPortState) == 48, "saved as it stands in the state file");

extern CtlPortState ctlport;

bool is_loadable(const CtlPortState& state);

void ctlport_power_on();
void ctlport_attach_ports();

}  // namespace mge
