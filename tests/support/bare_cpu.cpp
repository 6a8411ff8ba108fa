/*
 * Puts a program and a full vector table into memory and runs it by slices; start_bare_cpu has to
 * come before the first run_slice.
 */
#include "support/bare_cpu.h"

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"

namespace mge::test {

void start_bare_cpu(std::span<const u8> code) {
    constexpr u8 kHlt = 0xF4;
    cpu_clear_all();
    cpu_power_on();
    for (u16 vector = 0; vector < 256; ++vector) {
        // The offset is the vector's own number, so the address of the halt tells which interrupt
        // was taken: vector 0x21 halts at 0200:0021.
        mem_write16(vector * 4, vector);
        mem_write16(vector * 4 + 2, kBareHandlerSegment);
        mem_write8_seg(kBareHandlerSegment, vector, kHlt);
    }
    mem_write_linear_block(kBareCodeBase, code);
    mem_write8(kBareCodeBase + code.size(), kHlt);

    cpu.segments.fill(kBareSegment);
    cpu.es_base = cpu.cs_base = cpu.ss_base = cpu.ds_base = kBareCodeBase;
    cpu.ea_stack_base = cpu.ea_data_base = kBareCodeBase;
    cpu.ip = 0;
    cpu.sp() = kBareStackTop;
}

s32 run_slice(s32 clocks) {
    cpu.slice_clocks = cpu.remaining_clocks = clocks;
    cpu_run();
    return cpu.slice_clocks - cpu.remaining_clocks;
}

}  // namespace mge::test
