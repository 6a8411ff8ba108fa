// The MIDI synthesizer: how much faster than real time it plays, and what a real set of patches costs.

#include <benchmark/benchmark.h>

#include "base/host_file.h"
#include "sound/allocations.h"
#include "support/patches.h"
#include "synth/midi_synth.h"

namespace mge::test {
namespace {

constexpr u32 kRate = 44100;

ToneBankPtr load_bank(const TempDir& dir) {
    // Loading takes no path of its own, so the program directory has to be set first. The setting
    // outlasts this call.
    hf_set_program_dir(internal_path(dir / "program"));
    ToneBankPtr bank = tonebank_create(kRate);
    tonebank_load_all(*bank);
    return bank;
}

// The dearest kind of voice: resampled, panned, and with an envelope that is still on its way.
void synth_24_voices(benchmark::State& state) {
    // A twentieth of a second at 44100 Hz, so 20 blocks make exactly one second.
    constexpr std::size_t kBlock = 2205;
    const TempDir dir;
    put_sine_bank(dir);
    PatchSample slow = sine_sample();
    slow.envelope_rates.fill(0xC1);
    dir.put("sine.pat", patch_file({slow}));
    const ToneBankPtr bank = load_bank(dir);
    // The synthesizer is built on the bank; declared after it, it is also destroyed before it.
    const MidiSynthPtr synth = midisynth_create(*bank);

    std::size_t allocations = 0;
    for ([[maybe_unused]] auto turn : state) {
        const std::size_t before = allocations_of_this_thread();
        // Every turn starts over, so that the notes of the last one, which get no note-off, do not
        // pile up.
        midisynth_reset(*synth);
        midisynth_short_message(*synth, midi::short_message(midi::kControlChange, midi::kPan, 30));
        // Notes 50 to 73, one voice for each of the 24.
        for (u8 note = 50; note < 74; ++note) {
            midisynth_short_message(*synth, midi::short_message(midi::kNoteOn, note, 100));
        }
        for (std::size_t done = 0; done < kRate; done += kBlock) {
            benchmark::DoNotOptimize(midisynth_render(*synth, kBlock));
        }
        allocations += allocations_of_this_thread() - before;
    }
    // One iteration renders one second of sound, hence the 1, which the library multiplies by the
    // iterations and divides by the time.
    state.counters["times_real_time"] = {1, benchmark::Counter::kIsIterationInvariantRate};
    // The sum over all turns, not an average; resetting and starting the notes are included.
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(synth_24_voices)->Unit(benchmark::kMillisecond);

void synth_load_freepats(benchmark::State& state) {
    const TempDir dir;
    if (!put_freepats_bank(dir)) {
        state.SkipWithError("freepats is not installed");
        // `SkipWithError` does not leave the function, so the return is what keeps the loop from
        // running.
        return;
    }
    for ([[maybe_unused]] auto turn : state) {
        benchmark::DoNotOptimize(load_bank(dir));
    }
}
BENCHMARK(synth_load_freepats)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mge::test
