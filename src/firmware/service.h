// What the BIOS services have in common. A service runs inside the NOP of its cell: it reads and writes
// the guest's registers and memory directly, and the guest goes on behind the NOP.
#pragma once

#include "base/types.h"

namespace mge {

// A real-mode address as the guest stores it: the offset word, then the segment word.
struct FarPointer {
    u16 segment;
    u16 offset;
};

FarPointer bios_read_pointer(u32 address);
void bios_write_pointer(u32 address, FarPointer pointer);

// Sets or clears the bits of `mask` in one byte of guest memory, or tells whether any of them is set.
void bios_set_bits(u32 address, u8 mask, bool set);
bool bios_test_bits(u32 address, u8 mask);

// The memory switches, 1 to 8. The firmware writes them whether or not the guest may.
u8 bios_memory_switch(u32 number);
void bios_set_memory_switch(u32 number, u8 value);

// Sets or clears the carry in the FLAGS word that the guest's INT pushed, for the cell's IRET to load.
void bios_set_stacked_carry(bool carry);

// Moves IP back onto the NOP, so that the cell runs again.
void bios_repeat_cell();

// Repeats the cell after the next event; the rest of the slice passes as idle time.
void bios_wait();

// Tells the master interrupt controller that the request in service is done.
void bios_end_interrupt();

// Masks or unmasks a request, 0 to 7, of the master interrupt controller.
void bios_mask_request(u8 request, bool masked);

}  // namespace mge
