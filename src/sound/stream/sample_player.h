// Plays sets of ready-made samples: the OPNA's rhythm, the AMD-98's drums and the floppy drives' seek noise.

#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/strings.h"
#include "sound/stream/sound_stream.h"

namespace mge {

// 16-bit mono at the output rate.
struct DecodedSample {
    std::vector<s16> data;
};

// Both leave the sample as it was when the WAVE file cannot be read.
bool smp_decode_wav(DecodedSample& out, std::span<const u8> image, u32 rate);
bool smp_load_file(DecodedSample& out, const Path& path, u32 rate);

// Bits of SampleVoice::flags.
constexpr u32 kVoiceLeft = 0x01;
constexpr u32 kVoiceRight = 0x02;
constexpr u32 kVoiceLoop = 0x04;

constexpr int kVoiceGainBits = 12;
constexpr s32 kVoiceUnityGain = 1 << kVoiceGainBits;

struct SampleVoice {
    const s16* pos;
    u32 remaining;
    const s16* loop_start;  // the voice's sample, which its owner keeps alive; null when it has none
    u32 loop_length;
    u32 flags;
    s32 volume;
};

// Change a registered set only under the stream's lock.
struct SampleSet {
    u32 play_mask;  // a bit for each voice that sounds
    u32 bit_limit;  // voices whose bit is not below this are unused
    std::array<SampleVoice, 6> voices;
};

void smp_assign(SampleVoice& voice, const DecodedSample& sample);
// Plays from their beginning the voices of the mask that have a sample.
void smp_start(SampleSet& set, u32 mask);
// Silences a set and makes it forget its samples, which may then be freed. Takes the lock itself.
void smp_release(SampleSet& set);

void smp_mix(SampleSet& set, std::span<MixFrame> frames);

}  // namespace mge
