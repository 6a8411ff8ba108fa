// Ports F0h and F4h reset the processor alone, which is the 80286's only way out of protected mode, and close
// the gate of address line 20. Port F2h opens the gate; port F6h opens it with 02h and closes it with 03h.
// Reading F2h tells whether the gate is open, and reading F0h whether an AMD-98 board is fitted.

#include "devices/cpu_ports.h"

#include <array>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/epson_rom_control.h"
#include "sound/boards/sound_board.h"

namespace mge {

namespace {

constexpr Port kPortReset = 0xF0;

// The AMD-98 sound board makes itself known at port F0h.
constexpr u8 kAmd98Present = 0x18;

constexpr u8 kGateClose = 0x03;

constexpr u8 kA20IsOff = 0xFF;
constexpr u8 kA20IsOn = 0xFE;

void reset_processor(Port, u8) {
    cpu.address_mask = kAddressMaskA20Off;
    romctl_note_reset((cpu.msw & kMswProtected) != 0);
    cpu.reset_request = 1;
    sched_end_slice();
}

void enable_a20(Port, u8) {
    cpu.address_mask = kAddressMaskA20On;
}

// What F6h is given other than the value that closes the gate opens it, as F2h would.
void gate_a20(Port, u8 value) {
    cpu.address_mask = value == kGateClose ? kAddressMaskA20Off : kAddressMaskA20On;
}

u8 read_board_presence(Port) {
    return (machine_settings.sound_board & static_cast<u32>(SoundBoardType::Amd98)) ? kAmd98Present : 0;
}

u8 read_a20(Port) {
    return cpu.address_mask == kAddressMaskA20On ? kA20IsOn : kA20IsOff;
}

}  // namespace

void cpuport_attach_ports() {
    ioport_attach_writers_10bit(kPortReset, kPortRowMask,
                                std::array{reset_processor, enable_a20, reset_processor, gate_a20});
    ioport_attach_readers_10bit(kPortReset, kPortRowMask, std::array{read_board_presence, read_a20});
}

}  // namespace mge
