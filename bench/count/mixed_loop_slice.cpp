// The mixed loop of cpu_bench.cpp for as many clocks as the argument gives, behind a first slice that finds
// how many instructions a pass takes. It prints how many guest instructions the second slice ran. Run twice
// with two lengths, the difference of the host instructions between the runs is that of the second slices
// alone: tools/count_arm_instructions.sh counts them under qemu-user, where callgrind cannot go.

#include <cstdio>
#include <cstdlib>

#include "core/memory/memory.h"
#include "support/bare_cpu.h"
#include "support/files.h"

namespace mge::test {
namespace {

// The counter at the head of tests/guest/mixed_loop.asm.
u32 passes() {
    return load_le<u32>(&guest_memory[kBareCodeBase + 2]);
}

// A slice of one clock holds one instruction.
u32 step_to_next_pass() {
    u32 instructions = 0;
    for (const u32 before = passes(); passes() == before; ++instructions) {
        run_slice(1);
    }
    return instructions;
}

int run(s32 clocks) {
    start_bare_cpu(guest_program("mixed_loop"));
    step_to_next_pass();
    const u32 instructions_per_pass = step_to_next_pass();
    const u32 before = passes();
    run_slice(clocks);
    std::printf("%u\n", (passes() - before) * instructions_per_pass);
    return 0;
}

}  // namespace
}  // namespace mge::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mge_mixed_loop_slice CLOCKS\n");
        return 2;
    }
    return mge::test::run(std::atoi(argv[1]));
}
