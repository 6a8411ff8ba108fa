// The AMD-98 board at ports D8h-DEh: three PSGs, four drums and a timer on interrupt 13. The guest reaches
// the third PSG and the drums only through the output ports of the first two.

#pragma once

#include "base/types.h"

namespace mge {

struct EventItem;

// The selected register of each PSG.
struct AmdLatch {
    u8 select_a;
    u8 select_b;
    u8 select_c;
    u8 reserved;
};
static_assert(sizeof(AmdLatch) == 4, "saved as it stands in the state file");

extern AmdLatch amd_latch;

void amd_init(u32 rate);
void amd_free_samples();
void amd_bind();

void amd_on_timer(EventItem& item);

}  // namespace mge
