// The ARTIC time-stamp counter at ports 5Ch-5Fh. Word reads go through artic_read16 (core/board.h).

#pragma once

#include "base/types.h"

namespace mge {

struct ArticState {
    u32 base;   // the time of the last counted tick, in half processor clocks
    u32 count;  // the ticks up to then
};
static_assert(sizeof(ArticState) == 8, "saved as it stands in the state file");

extern ArticState artic;

// Counts the ticks that have passed, so that the distance to `base` stays small. Called after every frame.
void artic_update();

void artic_power_on();
void artic_attach_ports();

}  // namespace mge
