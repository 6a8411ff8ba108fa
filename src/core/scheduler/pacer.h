// The frame pacer: counts how many frame periods of real time have passed.

#pragma once

#include "base/types.h"

namespace mge {

// Counts anew from this moment; the rate stays.
void pace_reset();
// From the CRT timing: a frame's length and a second's, in any one unit (the machine gives processor
// clocks, so that its frames keep real time to the clock).
void pace_set_rate(u32 frame_length, u32 second_length);
// Runs the frames this many parts in a million faster than real time, or slower below 0: the host's audio
// device plays by a crystal of its own, which the sound stream has the frames follow.
void pace_set_trim(s32 parts_per_million);
void pace_set_count(u32 count);
// At most one second is counted between two calls. Each call also lets the floppy drives' seek noise die
// away in the host's time (seeksnd_poll).
u32 pace_get_count();

}  // namespace mge
