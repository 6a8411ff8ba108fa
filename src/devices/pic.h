// The two cascaded 8259A interrupt controllers: requests 0-7 on the master, 8-15 on the slave.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

struct EventItem;

constexpr u8 kIrqCount = 16;

// The requests of the system board. The sound boards and the MIDI interface choose their own.
constexpr u8 kIrqTimer = 0;
constexpr u8 kIrqKeyboard = 1;
constexpr u8 kIrqVsync = 2;
constexpr u8 kIrqRs232c = 4;
constexpr u8 kIrqFloppy640K = 10;
constexpr u8 kIrqFloppy1M = 11;
constexpr u8 kIrqMouse = 13;

// A request's bit in the registers of its unit.
constexpr u8 pic_bit(unsigned irq) {
    return static_cast<u8>(1U << (irq & 7U));
}

struct PicUnit {
    u8 icw1;
    u8 icw2;       // vector base in bits 3-7
    u8 icw3;       // master: the inputs that carry a slave; slave: the master's input that it drives
    u8 icw4;       // of its modes only the automatic end of interrupt takes effect
    u8 imr;        // masked levels
    u8 isr;        // levels in service
    u8 irr;        // requested levels
    u8 ocw3;       // register select and special mask mode
    u8 priority;   // the level that is served first
    u8 icw_index;  // 0 in operation, else the initialisation word that the data port expects, less one
    std::array<u8, 2> reserved;
};

struct PicState {
    PicUnit master;
    PicUnit slave;
};
static_assert(sizeof(PicState) == 24, "saved as it stands in the state file");

extern PicState pic;

bool is_loadable(const PicState& state);

void pic_raise(unsigned irq);
void pic_lower(unsigned irq);
// Masks or unmasks one request, as a write to the unit's mask register does.
void pic_set_mask(unsigned irq, bool masked);

// Hands the most urgent deliverable request, if there is one, to the processor. Called between slices.
void pic_service();

// Drops a timer request that has stayed masked for a quarter of the timer's period.
void epic(EventItem& item);

void pic_power_on();
void pic_attach_ports();

}  // namespace mge
