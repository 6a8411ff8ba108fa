// The frame pacer: counts how many frame periods of real time have passed.

#pragma once

#include "base/types.h"

namespace mge {

// Counts anew from this moment; the rate stays.
void pace_reset();
// From the CRT timing: a frame's length and a second's, in any one unit (the machine gives processor
// clocks, so that its frames keep real time to the clock).
void pace_set_rate(u32 frame_length, u32 second_length);
void pace_set_count(u32 count);
// At most one second is counted between two calls.
u32 pace_get_count();

}  // namespace mge
