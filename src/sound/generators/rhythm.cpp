// The rhythm section's samples, levels and registers.

#include "sound/generators/rhythm.h"

#include <cmath>
#include <string_view>

#include "core/settings/config.h"

namespace mge {

// Plays six drum samples under register control. rhy_init sets the output rate and the attenuation
// table, rhy_bind loads the files, ties them to the voices and joins the stream, and register
// writes then start, stop, pan and scale the voices. The decoded samples live in one shared
// configuration and the voices only point into it, so the voices must be released before the
// samples are freed.
RhythmSet rhythm_set;

namespace {

// Bass drum, snare drum, top cymbal, hi-hat, tom and rim shot.
constexpr std::array<std::string_view, kRhythmVoiceCount> kSampleFiles{
    "2608_bd.wav", "2608_sd.wav", "2608_top.wav", "2608_hh.wav", "2608_tom.wav", "2608_rim.wav"};

constexpr u8 kKeyVoices = 0x3F;
constexpr u8 kKeyDump = 0x80;
constexpr u8 kPanLeft = 0x80;
constexpr u8 kPanRight = 0x40;

struct RhythmConfig {
    u32 rate = 0;
    std::array<DecodedSample, kRhythmVoiceCount> samples;
    u32 volume = 0;
    std::array<u32, 96> levels{};  // by attenuation, 0.75 dB a step as the chip counts both levels
};

RhythmConfig rhythm_config;

void rhy_load_samples() {
    for (unsigned k = 0; k < kRhythmVoiceCount; ++k) {
        DecodedSample& sample = rhythm_config.samples[k];
        // A file that failed to load leaves its data empty, so it is tried again at the next bind.
        if (sample.data.empty()) {
            smp_load_file(sample, machine_support_path(kSampleFiles[k]), rhythm_config.rate);
        }
    }
}

void rhy_update_levels(RhythmSet& set) {
    for (unsigned k = 0; k < kRhythmVoiceCount; ++k) {
        // The attenuations reach at most 63 + 31 = 94, within the table's 96 entries.
        const u32 level = rhythm_config.levels[set.total_att + set.inst_att[k]];
        set.samples.voices[k].volume = static_cast<s32>((rhythm_config.volume * level) >> 10);
    }
}

}  // namespace

void rhy_init(u32 rate) {
    // Samples are decoded for one rate, and rhy_load_samples skips those already there, so the old
    // ones have to go first.
    rhy_free_samples();
    rhythm_config.rate = rate;
    for (std::size_t i = 0; i < rhythm_config.levels.size(); ++i) {
        // Eight steps halve the level: entry 0 is 32768, entry 8 is 16384.
        rhythm_config.levels[i] = static_cast<u32>(32768 * std::exp2(-static_cast<double>(i) / 8));
    }
}

void rhy_set_volume(u32 volume) {
    // Reaches the voices only at the next rhy_update_levels.
    rhythm_config.volume = volume;
}

void rhy_free_samples() {
    smp_release(rhythm_set.samples);
    rhythm_config.samples = {};
}

void rhy_reset(RhythmSet& set) {
    const SoundLock lock;
    // This also clears the voices' sample pointers and the bit limit, so no drum can start until
    // rhy_bind has run again.
    set = {};
}

void rhy_bind(RhythmSet& set) {
    rhy_load_samples();
    set.samples.bit_limit = kKeyVoices;
    for (unsigned k = 0; k < kRhythmVoiceCount; ++k) {
        smp_assign(set.samples.voices[k], rhythm_config.samples[k]);
    }
    rhy_update_levels(set);
    snd_add_stream<smp_mix>(set.samples);
}

void rhy_write_register(RhythmSet& set, u8 reg, u8 value) {
    // Registers below the first instrument's wrap round to huge numbers and fail the range test.
    const unsigned instrument = reg - kRhythmRegFirstInstrument;
    if (reg == kRhythmRegKey) {
        const SoundChange change;
        if ((value & kKeyDump) != 0) {
            set.samples.play_mask &= ~u32{value};
        } else {
            smp_start(set.samples, value);
        }
    } else if (reg == kRhythmRegTotalLevel) {
        const SoundChange change;
        // The register counts up towards loud, the table towards quiet: 63 becomes an attenuation
        // of 0, and 0 becomes 63.
        set.total_att = ~value & 0x3F;
        rhy_update_levels(set);
    } else if (instrument < kRhythmVoiceCount) {
        const SoundChange change;
        // The loop flag stays clear, so a drum plays once.
        set.samples.voices[instrument].flags =
            ((value & kPanLeft) != 0 ? kVoiceLeft : 0) | ((value & kPanRight) != 0 ? kVoiceRight : 0);
        set.inst_att[instrument] = ~value & 0x1F;
        rhy_update_levels(set);
    }
}

}  // namespace mge
