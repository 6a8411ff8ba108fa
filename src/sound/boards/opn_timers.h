// Timers A and B of the OPN chips, and the board's interrupt. A timer runs from its start until its load
// bit is cleared.

#pragma once

#include "base/types.h"

namespace mge {

struct EventItem;

constexpr u8 kOpnRegTimerControl = 0x27;

// The flags of OpnTimerState::status.
constexpr u8 kOpnTimerFlags = 0x03;

// Bits of the board's setting.
constexpr u8 kOpnSettingIrq = 0xC0;
constexpr u8 kOpnSettingJumper4 = 0x10;

struct OpnTimerState {
    u16 timer_a;  // 10 bits
    u8 timer_b;
    u8 status;
    u8 control;     // register 27h
    u8 irq_select;  // as it stands in the board's setting
    u8 irq;
    u8 jumper4;  // stored only
};
static_assert(sizeof(OpnTimerState) == 8, "saved as it stands in the state file");

extern OpnTimerState opn_timers;

bool is_loadable(const OpnTimerState& state);

void fmtmr_reset(u8 setting);
// Acts on registers 24h-27h and ignores the others.
void fmtmr_write_register(u8 reg, u8 value);

// The OPNA's flag reset, bit 7 of register 10h of bank 1, which clears the timers' flags with the others.
void fmtmr_reset_flags();

// Whether a flag of the timers holds the board's request line up.
bool fmtmr_line_active();

void fmtmr_on_timer_a(EventItem& item);
void fmtmr_on_timer_b(EventItem& item);

}  // namespace mge
