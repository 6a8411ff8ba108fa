// The software DIP switches at ports 841Eh-8E1Eh, through which a guest's set-up menu reads and changes the
// configuration. Every byte carries odd parity; the switch whose place the parity bit takes is found at
// another port. The port bus calls in from its default handlers (core/board.h).

#include <bit>

#include "core/board.h"
#include "core/settings/config.h"
#include "sound/generators/beeper.h"

namespace mge {

namespace {

// Bits 8-11 of the port.
enum class Selector : u8 { Switch1 = 4, Switch2 = 5, Switch3 = 6, Switch2Rest = 7, Switch3Rest = 14 };

// The bits of each switch that its own port carries, and where that port has its parity bit.
constexpr u8 kSwitch1Bits = 0xFC;
constexpr u8 kSwitch1Parity = 0x01;
constexpr u8 kSwitch2Bits = 0xEF;
constexpr u8 kSwitch2Parity = 0x10;
constexpr u8 kSwitch3Bits = 0x7F;
constexpr u8 kSwitch3Parity = 0x80;

// The other two ports: switch 2's bit 4 at bit 5 with the beeper's volume, switch 3's bit 7 at bit 4.
constexpr unsigned kSwitch2RestUp = 1;
constexpr unsigned kSwitch3RestDown = 3;
constexpr unsigned kVolumeShift = 2;
constexpr u8 kVolumeMask = 0x03;
constexpr u8 kRestParity = 0x80;

Selector selector_of(Port port) {
    return static_cast<Selector>(port >> 8 & 0x0F);
}

bool has_odd_parity(u8 value) {
    return std::popcount(value) % 2 == 1;
}

u8 with_odd_parity(u8 value, u8 parity_bit) {
    return has_odd_parity(value) ? value : value | parity_bit;
}

void set_switches(u8& switches, u8 bits, u8 value) {
    const u8 changed = (switches ^ value) & bits;
    if (changed != 0) {
        switches ^= changed;
        config_changes |= kMachineConfigChanged;
    }
}

void set_beep_volume(u8 volume) {
    if (machine_config.beep_volume != volume) {
        machine_config.beep_volume = volume;
        config_changes |= kMachineConfigChanged;
        buzz_set_volume(volume);
    }
}

}  // namespace

void softdip_write(Port port, u8 value) {
    if (!has_odd_parity(value)) {
        return;
    }
    auto& [switch1, switch2, switch3] = machine_config.dip;
    switch (selector_of(port)) {
        case Selector::Switch1:
            set_switches(switch1, kSwitch1Bits, value);
            break;
        case Selector::Switch2:
            set_switches(switch2, kSwitch2Bits, value);
            break;
        case Selector::Switch3:
            set_switches(switch3, kSwitch3Bits, value);
            break;
        case Selector::Switch2Rest:
            set_switches(switch2, kSwitch2Parity, value >> kSwitch2RestUp);
            set_beep_volume(value >> kVolumeShift & kVolumeMask);
            break;
        case Selector::Switch3Rest:
            set_switches(switch3, kSwitch3Parity, value << kSwitch3RestDown);
            break;
    }
}

u8 softdip_read(Port port) {
    const auto [switch1, switch2, switch3] = machine_config.dip;
    switch (selector_of(port)) {
        case Selector::Switch1:
            return with_odd_parity(switch1 & kSwitch1Bits, kSwitch1Parity);
        case Selector::Switch2:
            return with_odd_parity(switch2 & kSwitch2Bits, kSwitch2Parity);
        case Selector::Switch3:
            return with_odd_parity(switch3 & kSwitch3Bits, kSwitch3Parity);
        case Selector::Switch2Rest: {
            const u8 volume = (machine_config.beep_volume & kVolumeMask) << kVolumeShift;
            return with_odd_parity((switch2 & kSwitch2Parity) << kSwitch2RestUp | volume, kRestParity);
        }
        case Selector::Switch3Rest:
            return with_odd_parity((switch3 & kSwitch3Parity) >> kSwitch3RestDown, kRestParity);
    }
    return kOpenBus;
}

}  // namespace mge
