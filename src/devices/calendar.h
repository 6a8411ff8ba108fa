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
    u32 tick_units;             // the part of a second, in tenths of a frame
    u32 host_read_allowed;      // the host's clock has not been read in this frame
};
static_assert(sizeof(CalendarClock) == 40, "saved as it stands in the state file");

extern CalendarClock calendar_clock;

// Year, month and day of week (a binary nibble each), day, hour, minute, second.
using BcdTime = std::array<u8, 6>;

// Starts the virtual clock from the host's local time. Called at every machine reset.
void calendar_sync_host();
// The frame rate, in tenths of a hertz, at which the clock counts if it is told no other.
inline constexpr u32 kCalendarNominalFrameRate = 564;

// Called after every frame, with the rate at which the display runs its frames (in tenths of a hertz): the
// clock counts the seconds of the machine, not the frames, whichever monitor the display drives.
void calendar_tick(u32 frame_rate = kCalendarNominalFrameRate);

// The virtual time or, when the configuration asks for it, the host's.
BcdTime calendar_get_bcd();
// Sets the virtual clock, never the host's.
void calendar_set_bcd(const BcdTime& time);

}  // namespace mge
