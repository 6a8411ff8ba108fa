// The extended-memory BIOS, INT 1Fh: copies between any two physical addresses.
// Not provided: the switch to protected mode, AH = 91h.

#include <algorithm>
#include <array>
#include <span>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "firmware/entry_points.h"
#include "firmware/service.h"

namespace mge {

namespace {

constexpr u8 kFunctionsIgnored = 0x80;  // 80h-8Fh succeed without effect
constexpr u8 kFunctionBlockMove = 0x90;

// In the guest's descriptor table.
constexpr u32 kSourceDescriptor = 0x10;
constexpr u32 kDestinationDescriptor = 0x18;

// One side of the move: a physical address, and the bytes from there to the segment's limit.
struct Extent {
    u32 address;
    u32 room;
};

Extent extent_of(u32 descriptor_offset, u16 offset) {
    const auto descriptor = bios_load<Descriptor>(FarPointer{cpu.es(), cpu.bx()}.plus(descriptor_offset));
    return {descriptor.base() + offset, offset <= descriptor.limit ? descriptor.limit - offset + 1U : 0};
}

}  // namespace

bool bios_block_move() {
    const Extent source = extent_of(kSourceDescriptor, cpu.si());
    const Extent destination = extent_of(kDestinationDescriptor, cpu.di());
    const u32 wanted = cpu.cx() != 0 ? cpu.cx() : kSegmentSize;
    const u32 size = std::min({wanted, source.room, destination.room});
    if (size == 0) {
        return false;
    }

    cpu.address_mask = kAddressMaskA20On;
    std::array<u8, 256> buffer;
    for (u32 done = 0; done < size; done += buffer.size()) {
        const auto chunk = std::span(buffer).first(std::min<u32>(buffer.size(), size - done));
        mem_read_linear_block(source.address + done, chunk);
        mem_write_linear_block(destination.address + done, chunk);
    }
    if (size < wanted) {
        return false;
    }
    // The real ROM returns through a processor reset, which turns the line off whatever it was before.
    cpu.address_mask = kAddressMaskA20Off;
    return true;
}

void bios_int1f() {
    if (cpu.ah() == kFunctionBlockMove) {
        bios_set_stacked_carry(!bios_block_move());
    } else if ((cpu.ah() & 0xF0) == kFunctionsIgnored) {
        bios_set_stacked_carry(false);
    }
}

}  // namespace mge
