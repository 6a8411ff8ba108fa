// The mixed loop of tests/guest/mixed_loop.asm on the bare processor, as cpu_bench.cpp and
// count/mixed_loop_slice.cpp run it.

#pragma once

#include "core/memory/memory.h"
#include "support/bare_cpu.h"

namespace mge::test {

// The counter at the head of the loop, which each pass raises by one.
inline u32 mixed_loop_passes() {
    return load_le<u32>(&guest_memory[kBareCodeBase + 2]);
}

// Runs on to the start of the next pass and returns how many instructions that took. A slice of one clock
// holds one instruction.
inline u32 step_to_next_pass() {
    u32 instructions = 0;
    for (const u32 before = mixed_loop_passes(); mixed_loop_passes() == before; ++instructions) {
        run_slice(1);
    }
    return instructions;
}

}  // namespace mge::test
