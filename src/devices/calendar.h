// The machine's date and time, which the calendar chip and the BIOS read.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

struct CalendarTime {
    u16 year;
    u16 month;        // 1-12
    u16 day_of_week;  // 0 is Sunday
    u16 day;
    u16 hour;
    u16 minute;
    u16 second;
    u16 milliseconds;  // not used
};

struct CalendarClock {
    CalendarTime virtual_time;  // advances with the emulated frames
    CalendarTime host_time;     // the host's clock at its last reading
    u32 tick_units;             // the part of a second that has passed, in the units of calendar_tick
    u32 host_read_allowed;      // the host's clock has not been read in this frame
};
static_assert(sizeof(CalendarClock) == 40, "saved as it stands in the state file");

extern CalendarClock calendar_clock;

// Year, month and day of week (a binary nibble each), day, hour, minute, second.
using BcdTime = std::array<u8, 6>;

// Starts the virtual clock from the host's local time. Called at every machine reset.
void calendar_sync_host();
// A frame and a second in tenths of a frame, as the clock counts them if it is told no other: 56.4 frames
// to the second.
inline constexpr u32 kCalendarNominalFrame = 10;
inline constexpr u32 kCalendarNominalSecond = 564;

// Called after every frame, with the frame's length and a second's in any one unit (the machine gives
// processor clocks): the chip runs on a crystal of its own, so the clock counts the seconds of the machine
// rather than its frames, which seldom make a whole number of tenths of a hertz.
void calendar_tick(u32 frame_length = kCalendarNominalFrame, u32 second_length = kCalendarNominalSecond);

// The virtual time or, when the configuration asks for it, the host's.
BcdTime calendar_get_bcd();
// Sets the virtual clock, never the host's.
void calendar_set_bcd(const BcdTime& time);

}  // namespace mge
