// The frame pacer: counts how many frame periods of real time have passed.

#pragma once

#include "base/types.h"

namespace mge {

// Counts anew from this moment; the rate stays.
void pace_reset();
// From the CRT timing: lines in a frame, and lines in a second.
void pace_set_rate(u32 lines, u32 line_rate);
void pace_set_count(u32 count);
// At most one second is counted between two calls.
u32 pace_get_count();

}  // namespace mge
