// The EGC's bit shifter. Source bytes queue up in four planes and leave in `egc.output`, moved from the
// source's bit address to the destination's; `egc.source_mask` says which of those bits belong to the
// transfer. When a transfer's length has been delivered the next one begins, with the same registers.

#pragma once

#include "base/types.h"
#include "video/egc/egc.h"

namespace mge {

void egc_shifter_restart();

// `half` (0 or 1) is the byte of the plane words that is taken, and the byte of the output that is made.
void egc_shift_byte(const PlaneWords& source, unsigned half);
void egc_shift_word(const PlaneWords& source);

}  // namespace mge
