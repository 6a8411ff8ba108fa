// How much faster than real time the sound is rendered and packed for the host.

#include <benchmark/benchmark.h>

#include "core/settings/config.h"
#include "orchestra.h"
#include "platform/memory/audio.h"
#include "support/rig.h"
#include "support/wav.h"

namespace mge::test {
namespace {

constexpr u16 kRate = 44100;

void sound_six_fm_channels_psg_and_rhythm(benchmark::State& state) {
    Rig rig;
    for (const std::string drum : {"bd", "sd", "top", "hh", "tom", "rim"}) {
        rig.dir.put("2608_" + drum + ".wav", pcm16_wav(sine_wave(200, 2000, kRate, kRate), kRate).image());
    }
    machine_config.sample_rate = kRate;
    rig.power_on();
    full_orchestra().run(rig);

    std::vector<s16> block;
    for ([[maybe_unused]] auto turn : state) {
        // All six drums struck again, so that every turn has them to play.
        ioport_write8(kOpn, 0x10);
        ioport_write8(kOpn + 2, 0x3F);
        block.clear();
        platform::memory::pull_audio_block(block);
    }
    const double block_seconds = static_cast<double>(platform::memory::audio_block_frames()) / kRate;
    state.counters["times_real_time"] = {block_seconds, benchmark::Counter::kIsIterationInvariantRate};
}
BENCHMARK(sound_six_fm_channels_psg_and_rhythm)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mge::test
