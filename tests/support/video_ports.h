// Programs the GDCs and the graphic chargers through their ports, as a guest does.

#pragma once

#include <initializer_list>

#include "core/iobus/iobus.h"

namespace mge::test {

constexpr Port kTextGdc = 0x60;
constexpr Port kGraphicGdc = 0xA0;
// Mode flip-flop 2: each write sets or clears one mode.
constexpr Port kModePort2 = 0x6A;
constexpr Port kGrcgMode = 0x7C;

// The EGC's registers, a word each.
constexpr Port kEgcAccess = 0x4A0;
constexpr Port kEgcFgbg = 0x4A2;
constexpr Port kEgcOpe = 0x4A4;
constexpr Port kEgcForeground = 0x4A6;
constexpr Port kEgcMask = 0x4A8;
constexpr Port kEgcBackground = 0x4AA;
constexpr Port kEgcShift = 0x4AC;
constexpr Port kEgcLength = 0x4AE;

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
    out_each(kModePort2, {0x01});
}

// Needs the charger level 3. The mode of the charger changes only while 07h permits it; 06h takes that back.
inline void switch_egc_on() {
    out_each(kModePort2, {0x07, 0x05, 0x06});
    out_each(kGrcgMode, {0x80});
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
    ioport_write16(kEgcFgbg, 0x00FF);  // unlocks the mask
    ioport_write16(kEgcMask, setup.mask);
    ioport_write16(kEgcAccess, setup.access);
    ioport_write16(kEgcFgbg, setup.fgbg);
    ioport_write16(kEgcOpe, setup.ope);
    ioport_write16(kEgcForeground, setup.foreground);
    ioport_write16(kEgcBackground, setup.background);
    ioport_write16(kEgcShift, setup.shift);
    ioport_write16(kEgcLength, setup.length);
}

}  // namespace mge::test
