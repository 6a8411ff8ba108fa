// Programs the GDCs and the graphic chargers through their ports, as a guest does.

#pragma once

#include <initializer_list>

#include "core/iobus/iobus.h"

namespace mge::test {

constexpr Port kTextGdc = 0x60;
constexpr Port kGraphicGdc = 0xA0;

inline void out_each(Port port, std::initializer_list<int> values) {
    for (const int value : values) {
        ioport_write8(port, low_byte(value));
    }
}

// The status read at the end has the parameters taken from the FIFO.
inline void gdc_command(Port unit, int command, std::initializer_list<int> parameters = {}) {
    out_each(unit + 2, {command});
    out_each(unit, parameters);
    ioport_read8(unit);
}

inline void map_plane_e() {
    out_each(0x6A, {0x01});
}

// Needs the charger level 3.
inline void switch_egc_on() {
    out_each(0x6A, {0x07, 0x05, 0x06});
    out_each(0x7C, {0x80});
}

struct EgcSetup {
    u16 access = 0xFFF0;
    u16 fgbg = 0x00FF;
    u16 ope = 0;
    u16 foreground = 0;
    u16 mask = 0xFFFF;
    u16 background = 0;
    u16 shift = 0;
    u16 length = 15;
};

inline void program_egc(const EgcSetup& setup) {
    ioport_write16(0x4A2, 0x00FF);  // unlocks the mask
    ioport_write16(0x4A8, setup.mask);
    ioport_write16(0x4A0, setup.access);
    ioport_write16(0x4A2, setup.fgbg);
    ioport_write16(0x4A4, setup.ope);
    ioport_write16(0x4A6, setup.foreground);
    ioport_write16(0x4AA, setup.background);
    ioport_write16(0x4AC, setup.shift);
    ioport_write16(0x4AE, setup.length);
}

}  // namespace mge::test
