// The ports of one OPN or OPNA chip, for opn_boards.cpp. The boards differ only in how they wire it.
//
// The port at the base latches a register number and the one at base + 2 reads or writes that register. An
// OPNA has a second, extended pair at base + 4 and base + 6 for its bank 1.

#pragma once

#include "core/iobus/iobus.h"

namespace mge {

enum class OpnKind : u8 {
    Opn,
    SwitchedOpna,  // its extended ports are dead until the guest turns the extension on
    Opna,
};

struct OpnWiring {
    OpnKind kind = OpnKind::Opn;
    bool second_chip = false;  // it has the second latches and register images
    u8 channel_base = 0;
    u8 psg = 0;
    bool joystick = true;
    bool rhythm_when_off = false;  // the rhythm section works without the extension
    bool ready_flag = false;  // the extended status shows an ADPCM unit that is ready, though there is none
    bool adpcm = false;
    bool latches_ext_data = true;
};

void opn_write_addr(const OpnWiring& chip, u8 value);
void opn_write_data(const OpnWiring& chip, u8 value);
void opn_write_addr_ext(const OpnWiring& chip, u8 value);
void opn_write_data_ext(const OpnWiring& chip, u8 value);
// For a chip of which only the FM section is wired up.
void opn_write_data_fm_only(const OpnWiring& chip, u8 value);

u8 opn_read_status(const OpnWiring& chip);
u8 opn_read_data(const OpnWiring& chip);
u8 opn_read_status_ext(const OpnWiring& chip);
u8 opn_read_data_ext(const OpnWiring& chip);

// One of the above for one chip, as the port bus wants it.
template <const OpnWiring& kChip, void (*kWrite)(const OpnWiring&, u8)>
void opn_writer(Port /*port*/, u8 value) {
    kWrite(kChip, value);
}

template <const OpnWiring& kChip, u8 (*kRead)(const OpnWiring&)>
u8 opn_reader(Port /*port*/) {
    return kRead(kChip);
}

}  // namespace mge
