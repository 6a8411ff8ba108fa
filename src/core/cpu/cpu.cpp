// The processor's record and its resets.

#include "core/cpu/cpu.h"

#include <algorithm>

#include "core/memory/memory.h"
#include "core/scheduler/scheduler.h"

namespace mge {

CpuState cpu;
void (*cpu_interrupt_hook)(u8 vector) = nullptr;

namespace {

constexpr u16 kStartSegment = 0xF000;
constexpr u16 kStartOffset = 0xFFF0;

// Far more than any slice or overshoot, yet small enough that sums of clocks cannot overflow.
constexpr s32 kLongestOvershoot = 0x10000000;

// Between frames a slice is only planned: at most an overshoot has been taken from it, and it ends in the
// past only by as much as an event can be late.
bool has_loadable_clocks(const CpuRegisters& registers) {
    return registers.slice_clocks >= -kMaxSliceClocks && registers.slice_clocks <= kLongestOvershoot &&
           registers.remaining_clocks <= registers.slice_clocks &&
           registers.remaining_clocks >= -kLongestOvershoot;
}

void reset_first_bytes(std::size_t count) {
    std::ranges::fill(bytes_of<CpuRegisters>(cpu).first(count), 0);
    cpu.interpreter.halted_at = interpreter::kNotHalted;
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
    mem_forget_option_roms();  // the boards place theirs again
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
    const u32 highest_base = std::max({registers.es_base, registers.cs_base, registers.ss_base,
                                       registers.ds_base, registers.ea_stack_base, registers.ea_data_base});
    return (registers.address_mask == kAddressMaskA20Off || registers.address_mask == kAddressMaskA20On) &&
           highest_base < kAddressSpace && registers.prefix_count == 0 && has_loadable_clocks(registers);
}

}  // namespace mge
