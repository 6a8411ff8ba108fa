// The PC-9801-14 music board at ports 88h-8Eh and 188h-18Eh: the tone generator, loaded through a strobe
// register, and a timer on interrupt 12.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

struct EventItem;

struct MusicGenRegs {
    std::array<u8, 2> latches;  // ports 88h and 8Ah: stored only
    u8 strobe;
    u8 enable_mask;
    std::array<u8, 8> keys;
    u32 write_pending;  // the next byte on the strobe register is a key
    u32 channel;
};
static_assert(sizeof(MusicGenRegs) == 20, "saved as it stands in the state file");

extern MusicGenRegs music_gen_regs;

bool is_loadable(const MusicGenRegs& saved);

void b14_reset();
void b14_bind();
// Hands a loaded record to the tone generator.
void b14_replay_registers();

// The current count of the board's timer.
u16 b14_read_timer();
void b14_on_timer(EventItem& item);

}  // namespace mge
