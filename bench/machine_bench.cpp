// The whole machine, unpaced: every frame drawn, all of the sound rendered and handed to the host.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "core/settings/config.h"
#include "orchestra.h"
#include "platform/memory/audio.h"
#include "sound/allocations.h"
#include "support/rig.h"

namespace mge::test {
namespace {

// Each iteration runs one emulated frame. The caller has to power on and set the scene first,
// which keeps the boot out of the timing.
void measure_frames(benchmark::State& state, Rig& rig) {
    const u32 block_frames = platform::memory::audio_block_frames();
    const double block_seconds = static_cast<double>(block_frames) / machine_config.sample_rate;
    // Two samples, left and right, for each audio frame. It is allocated before the count is
    // taken, and `clear` keeps its capacity.
    std::vector<s16> block(2 * block_frames);

    const double start = rig.seconds();
    double played = start;
    const std::size_t allocated_before = allocations_of_this_thread();
    for ([[maybe_unused]] auto frame : state) {
        rig.run_frames(1);
        if (rig.seconds() >= played + block_seconds) {
            // Moves on by one block rather than to the present time, so the remainder carries
            // over. With frames of 18 ms and blocks of 50 ms, blocks are pulled at 54, 108 and 162
            // ms.
            played += block_seconds;
            block.clear();
            platform::memory::pull_audio_block(block);
        }
    }
    // Read before the counters are filled in, because adding entries to that map allocates too.
    const auto allocated = static_cast<double>(allocations_of_this_thread() - allocated_before);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["times_real_time"] = {rig.seconds() - start, benchmark::Counter::kIsRate};
    // Linux gives the peak in kilobytes and for the whole process, so benchmarks that ran earlier
    // count as well.
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["allocations"] = allocated;
}

void machine_idle(benchmark::State& state) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    measure_frames(state, rig);
}
BENCHMARK(machine_idle)->Unit(benchmark::kMicrosecond);

void machine_busy_at_highest_clock(benchmark::State& state) {
    Rig rig;
    machine_config.multiple = 32;
    rig.power_on();
    rig.boot_to_disk_request();
    rig.start_guest("mixed_loop");
    measure_frames(state, rig);
}
BENCHMARK(machine_busy_at_highest_clock)->Unit(benchmark::kMicrosecond);

void machine_game_scene(benchmark::State& state) {
    Rig rig;
    machine_config.sample_rate = 44100;
    machine_config.vram_waits = {};  // with them, the default processor needs two frames for a screen
    rig.power_on();
    rig.boot_to_disk_request();
    full_orchestra().run(rig);
    rig.start_guest("game_scene");
    rig.run_frames(2);
    // The guest's count so far, taken after two frames and compared once the measured frames are
    // over.
    const u16 painted = rig.result16(0);
    measure_frames(state, rig);
    // The guest's count has 16 bits, so the expected one must wrap with it: 65530 and 10
    // iterations give 4.
    if (rig.result16(0) != static_cast<u16>(painted + state.iterations())) {
        state.SkipWithError("the guest did not paint a screen in every frame");
    }
}
BENCHMARK(machine_game_scene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mge::test
