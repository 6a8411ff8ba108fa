// The machine paced to the host's clock while the host's audio device plays by a crystal of its own, which
// always runs a little fast or slow: over a long session the sound must neither build up nor break.

#include <cmath>
#include <numbers>

#include "core/settings/config.h"
#include "frontend/host/frame_batches.h"
#include "platform/clock.h"
#include "platform/memory/audio.h"
#include "platform/memory/host.h"
#include "sound/sound_rig.h"
#include "sound/stream/sound_stream.h"

namespace mge::test {
namespace {

// The blocks in which the sound settles in, and which are not heard.
constexpr u32 kSettlingBlocks = 20;

// The front end's own loop for `seconds` of the host's clock, with a device that plays `drift` more frames
// in a second than its rate says. Returns the left side of what it played.
std::vector<s16> play_on_device(double seconds, double drift) {
    namespace host = platform::memory;
    const u32 rate = host::audio_rate();
    const u32 block = host::audio_block_frames();
    std::vector<s16> samples;
    while (snd_frames_ready() >= block) {
        host::pull_audio_block(samples);
    }
    std::vector<s16> heard;
    const u32 start = platform::tick_ms();
    u64 played = 0;
    u32 blocks = 0;
    while (platform::tick_ms() - start < seconds * 1000) {
        app_run_turn();
        const double due = (platform::tick_ms() - start) * (1 + drift) * rate / 1000;
        while (played + block <= due) {
            samples.clear();
            host::pull_audio_block(samples);
            played += block;
            if (++blocks <= kSettlingBlocks) {
                continue;
            }
            for (std::size_t i = 0; i < samples.size(); i += 2) {
                heard.push_back(samples[i]);
            }
        }
    }
    return heard;
}

// Steps between two samples that a sine wave of this frequency and amplitude cannot make.
int breaks_in_sine(const std::vector<s16>& samples, double hz, double amplitude, u32 rate) {
    const double steepest = 2 * std::numbers::pi * hz * amplitude / rate;
    int breaks = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        breaks += std::abs(samples[i] - samples[i - 1]) > 2 * steepest + 50 ? 1 : 0;
    }
    return breaks;
}

// Runs of silence in a wave that never rests.
int gaps(const std::vector<s16>& samples) {
    int gaps = 0;
    int zeros = 0;
    for (const s16 sample : samples) {
        zeros = sample == 0 ? zeros + 1 : 0;
        gaps += zeros == 4 ? 1 : 0;
    }
    return gaps;
}

// A sine wave of 300 Hz, recorded at 8 kHz, that the ADPCM unit plays round and round: a source that the
// processor's clock paces, as against the FM, which the output may run ahead.
PortScript looped_adpcm_sine() {
    constexpr u32 kRate = 8000;
    const Bytes data = encode_adpcm(sine_wave(300, 12000, kRate, kRate / 5));
    const int stop = 5 + static_cast<int>(data.size()) / 4 - 1;
    const int delta_n = std::lround(kRate / 55466.0 * 65536);
    PortScript script;
    script.extend().regs(kOpnBank1,
                         {{0x10, 0}, {0, 0x60}, {1, 0x80}, {2, 5}, {3, 0}, {4, stop & 0xFF}, {5, stop >> 8}});
    script.out(kOpnBank1, 8).out(kOpnBank1 + 2, data);
    return script.regs(kOpnBank1,
                       {{0x10, 0x80}, {9, delta_n & 0xFF}, {10, delta_n >> 8}, {11, 255}, {0, 0xB0}});
}

// Real devices are 100 ppm out, give or take. Slow, the device leaves the emulation's lead growing; fast, it
// asks for frames before the emulation has made them. Either way an hour of a steady tone is heard whole:
// no stretch of it cut out, which breaks the FM's sine wave, and no silence let in, which gaps the ADPCM's.
TEST(HostClock, AnHourOnADeviceThatRunsSlowOrFastIsHeardWithoutABreak) {
    for (const double drift : {-0.0001, 0.0001}) {
        SCOPED_TRACE(drift);
        SoundRig rig;
        rig.install(Board::Board86Adpcm);
        PortScript().fm_tone(kOpn, 0).run(rig);
        const std::vector<s16> fm = play_on_device(3600, drift);
        EXPECT_EQ(breaks_in_sine(fm, kFmToneHz, 9392, 44100), 0);

        rig.install(Board::Board86Adpcm);
        looped_adpcm_sine().run(rig);
        const std::vector<s16> adpcm = play_on_device(3600, drift);
        EXPECT_EQ(gaps(adpcm), 0);
    }
}

// With No Wait the emulation runs far ahead of the device, so that every window drops its backlog. That lead
// is the user's choice and no error of the device's crystal: once the pace is back, the frames must not run
// slow for it and let the lead run out, which gaps the ADPCM.
TEST(HostClock, AFastForwardLeavesThePaceAsTheDeviceHasIt) {
    namespace host = platform::memory;
    SoundRig rig;
    rig.install(Board::Board86Adpcm);
    looped_adpcm_sine().run(rig);
    host_config.no_wait = true;
    std::vector<s16> samples;
    for (int block = 0; block < 600; ++block) {
        for (int turn = 0; turn < 8; ++turn) {
            app_run_turn();
        }
        samples.clear();
        host::pull_audio_block(samples);
        host::advance_clock(static_cast<u32>(host::audio_block_frames() * 1000 / host::audio_rate()));
    }
    host_config.no_wait = false;
    EXPECT_EQ(gaps(play_on_device(120, 0)), 0);
}

}  // namespace
}  // namespace mge::test
