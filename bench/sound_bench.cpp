// How much faster than real time the sound is rendered and packed for the host.

#include <benchmark/benchmark.h>

#include "core/settings/config.h"
#include "platform/memory/audio.h"
#include "support/port_script.h"
#include "support/rig.h"
#include "support/wav.h"

namespace mge::test {
namespace {

constexpr u16 kRate = 44100;

// Every operator of all six channels is heard or modulates one that is, and the first has feedback.
PortScript full_orchestra() {
    PortScript script;
    script.extend();
    for (int channel = 0; channel < 6; ++channel) {
        const Port bank = channel < 3 ? kOpn : kOpnBank1;
        const int c = channel % 3;
        for (int slot = c; slot < 16; slot += 4) {
            script.regs(bank, {{0x30 + slot, 1 + slot / 4}, {0x40 + slot, 24}, {0x60 + slot, 0}, {0x70 + slot, 0}});
        }
        script.regs(bank, {{0xB0 + c, 0x28 + channel}, {0xA4 + c, 0x22}, {0xA0 + c, 40 * channel}});
        script.regs(kOpn, {{0x28, 0xF0 + channel + channel / 3}});
        script.regs(kOpn, {{0x18 + channel, 0xDF}});
    }
    return script.psg_tone(kOpn, 0).psg_tone(kOpn, 1).psg_tone(kOpn, 2).regs(kOpn, {{6, 9}, {7, 0x98}, {0x11, 0x3F}});
}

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
