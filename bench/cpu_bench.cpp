// The interpreter alone, on a mixed loop. tools/count_instructions.sh runs this under callgrind.

#include <benchmark/benchmark.h>

#include "core/cpu/cpu.h"
#include "mixed_loop.h"
#include "support/bare_cpu.h"
#include "support/files.h"

namespace mge::test {
namespace {

constexpr s32 kSliceClocks = 1'000'000;
constexpr double kHighestClock = 2457600.0 * 32;

void cpu_mixed_loop(benchmark::State& state) {
    start_bare_cpu(guest_program("mixed_loop"));
    step_to_next_pass();
    const double instructions_per_pass = step_to_next_pass();
    for ([[maybe_unused]] auto _ : state) {
        run_slice(kSliceClocks);
    }
    state.counters["guest_instructions"] = mixed_loop_passes() * instructions_per_pass;
    state.counters["times_real_time_at_78.6MHz"] = {kSliceClocks / kHighestClock,
                                                    benchmark::Counter::kIsIterationInvariantRate};
}
// A fixed count makes it one run, so that callgrind and the counter see the same instructions.
BENCHMARK(cpu_mixed_loop)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mge::test
