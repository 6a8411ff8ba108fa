// The mixed loop of cpu_bench.cpp for as many clocks as the argument gives, behind a first slice that finds
// how many instructions a pass takes. It prints how many guest instructions the second slice ran. Run twice
// with two lengths, the difference of the host instructions between the runs is that of the second slices
// alone: tools/count_arm_instructions.sh counts them under qemu-user, where callgrind cannot go.

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "mixed_loop.h"
#include "support/bare_cpu.h"
#include "support/files.h"

namespace mge::test {
namespace {

int run(s32 clocks) {
    start_bare_cpu(guest_program("mixed_loop"));
    step_to_next_pass();
    const u32 instructions_per_pass = step_to_next_pass();
    const u32 before = mixed_loop_passes();
    run_slice(clocks);
    std::printf("%u\n", (mixed_loop_passes() - before) * instructions_per_pass);
    return 0;
}

}  // namespace
}  // namespace mge::test

int main(int argc, char** argv) {
    const long long clocks = argc == 2 ? std::strtoll(argv[1], nullptr, 10) : 0;
    if (clocks <= 0 || clocks > std::numeric_limits<mge::s32>::max()) {
        std::fprintf(stderr, "usage: mge_mixed_loop_slice CLOCKS, from 1 to %d\n",
                     std::numeric_limits<mge::s32>::max());
        return 2;
    }
    return mge::test::run(static_cast<mge::s32>(clocks));
}
