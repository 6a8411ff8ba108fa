// The heaviest music that the default sound board makes.

#pragma once

#include "support/port_script.h"

namespace mge::test {

// Every operator of all six channels is heard or modulates one that is, and the first has feedback.
inline PortScript full_orchestra() {
    PortScript script;
    script.extend();
    for (int channel = 0; channel < 6; ++channel) {
        const Port bank = channel < 3 ? kOpn : kOpnBank1;
        const int c = channel % 3;
        for (int slot = c; slot < 16; slot += 4) {
            script.regs(bank,
                        {{0x30 + slot, 1 + slot / 4}, {0x40 + slot, 24}, {0x60 + slot, 0}, {0x70 + slot, 0}});
        }
        script.regs(bank, {{0xB0 + c, 0x28 + channel}, {0xA4 + c, 0x22}, {0xA0 + c, 40 * channel}});
        script.regs(kOpn, {{0x28, 0xF0 + channel + channel / 3}});
        script.regs(kOpn, {{0x18 + channel, 0xDF}});
    }
    return script.psg_tone(kOpn, 0).psg_tone(kOpn, 1).psg_tone(kOpn, 2).regs(
        kOpn, {{6, 9}, {7, 0x98}, {0x11, 0x3F}});
}

}  // namespace mge::test
