// What the BIOS services have in common. A service runs inside the NOP of its cell: it reads and writes
// the guest's registers and memory directly, and the guest goes on behind the NOP.
#pragma once

#include <span>

#include "base/types.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"

namespace mge {

// A real-mode address. In the guest's memory the offset word comes first.
struct FarPointer {
    u16 segment;
    u16 offset;

    // The offset wraps within the segment.
    [[nodiscard]] constexpr FarPointer plus(u32 bytes) const {
        return {segment, static_cast<u16>(offset + bytes)};
    }
    [[nodiscard]] constexpr u32 linear() const { return linear_address(segment, offset); }
};

// A plain record that lies in the guest's memory.
template <typename T>
T bios_load(FarPointer at) {
    T record{};
    mem_read_seg_block(at.segment, at.offset, bytes_of(record));
    return record;
}

template <typename T>
void bios_store(FarPointer at, const T& record) {
    mem_write_seg_block(at.segment, at.offset, bytes_of(record));
}

constexpr u32 vector_address(u32 vector) {
    return vector * 4;
}

// `value` with the bits of `mask` set or cleared.
constexpr u8 with_bits(u8 value, u8 mask, bool set) {
    return static_cast<u8>(set ? value | mask : value & ~mask);
}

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

struct PortWrite {
    Port port;
    u8 value;
};

void bios_write_ports(std::span<const PortWrite> writes);

// Tells the master interrupt controller that the request in service is done.
void bios_end_interrupt();

// Tells the slave, and the master too unless the slave has another request in service.
void bios_end_slave_interrupt();

}  // namespace mge
