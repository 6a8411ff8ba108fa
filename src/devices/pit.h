// The 8253 interval timer of the system board, and two more counters of its kind on sound boards.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

struct EventItem;

// Indexes of PitState::counters, and the values of PitCounter::kind.
constexpr u8 kPitSystemTimer = 0;
constexpr u8 kPitBeep = 1;
constexpr u8 kPitRs232c = 2;
constexpr u8 kPitBoard14 = 3;
constexpr u8 kPitAmd98 = 4;

// Fields of PitCounter::ctrl.
constexpr u8 kPitModeMask = 0x0E;
constexpr u8 kPitAccessMask = 0x30;
constexpr u8 kPitCountAwaited = 0x40;  // a control word came, and no count since

constexpr u32 kPitFullCount = 0x10000;

// Counter 1's count at power-on, about 2 kHz from either clock family.
constexpr u16 kPitBeepCount8MHz = 998;
constexpr u16 kPitBeepCount10MHz = 1229;

struct PitCounter {
    u8 ctrl;  // bits 0-5 of the control word, and kPitCountAwaited
    u8 kind;
    u8 flags;
    u8 latched_status;  // never set: the read-back command that latches it is not emulated
    u16 count;          // 0 stands for 65536
    u16 latched_count;

    // Modes 6 and 7 are modes 2 and 3 under other names, and are given as those.
    constexpr unsigned mode() const {
        const unsigned mode = (ctrl & kPitModeMask) >> 1U;
        return mode >= 6 ? mode - 4 : mode;
    }
    // Modes 0 and 1 give a single pulse.
    constexpr bool is_one_shot() const { return mode() <= 1; }
    // Modes 2 (rate generator) and 3 (square wave) reload themselves.
    constexpr bool is_periodic() const { return mode() == 2 || mode() == 3; }
    // The period in timer ticks. Counts too small to emulate, up to `too_small`, stand for the longest.
    constexpr u32 period(u16 too_small) const { return count > too_small ? count : kPitFullCount; }
};

struct PitState {
    std::array<PitCounter, 5> counters;
};
static_assert(sizeof(PitState) == 40, "saved as it stands in the state file");

extern PitState pit;

// Takes a control word or, when its access field is 0, latches the current count.
void pit_write_control(PitCounter& counter, u8 value);
// Takes one byte of a count. True when the count is complete and takes effect.
bool pit_write_count(PitCounter& counter, u8 value);
// Gives one byte of the latched or the current count.
u8 pit_read_count(PitCounter& counter);

// The count that the counter shows with this many ticks left in a period of its mode: a square wave steps
// down by two, twice in a period.
u16 pit_count_in_period(const PitCounter& counter, u32 left, u32 period);

// The period of counter 0 in processor clocks.
u32 pit_system_timer_clocks();

// Whether counter 2 gives the RS-232C a clock, character after character.
bool pit_baud_clock_runs();

// The terminal counts of counters 0, 1 and 2.
void epit(EventItem& item);
void ebep(EventItem& item);
void ers1(EventItem& item);

void pit_power_on();
void pit_attach_ports();

}  // namespace mge
