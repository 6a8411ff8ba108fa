// The processor's record and its resets.

#include "core/cpu/cpu.h"

#include <algorithm>

#include "core/memory/memory.h"

namespace mge {

CpuState cpu;

namespace {

constexpr u16 kStartSegment = 0xF000;
constexpr u16 kStartOffset = 0xFFF0;

// Far more than any slice or overshoot, yet small enough that sums of clocks cannot overflow.
constexpr s32 kLoadableClocks = 0x10000000;

bool is_loadable_clocks(s32 clocks) {
    return clocks >= -kLoadableClocks && clocks <= kLoadableClocks;
}

void reset_first_bytes(std::size_t count) {
    std::ranges::fill(bytes_of<CpuRegisters>(cpu).first(count), 0);
    cpu_set_start_vector();
}

}  // namespace

void cpu_clear_all() {
    cpu = {};
    cpu_free_extmem();
    guest_memory.fill(0);
}

void cpu_power_on() {
    reset_first_bytes(sizeof(CpuRegisters));
}

void cpu_soft_reset() {
    reset_first_bytes(offsetof(CpuRegisters, v30_flag));
}

void cpu_set_start_vector() {
    cpu.cs() = kStartSegment;
    cpu.cs_base = linear_address(kStartSegment, 0);
    cpu.ip = kStartOffset;
    cpu.address_mask = kAddressMaskA20Off;
}

bool is_loadable(const CpuRegisters& registers) {
    return (registers.address_mask == kAddressMaskA20Off || registers.address_mask == kAddressMaskA20On) &&
           registers.prefix_count == 0 && is_loadable_clocks(registers.remaining_clocks) &&
           is_loadable_clocks(registers.slice_clocks);
}

}  // namespace mge
