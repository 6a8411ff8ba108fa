// The PC-9801-14's square waves. Every output frame is the sum of four sub-steps.

#include "sound/generators/tone_generator.h"

namespace mge {

ToneGenState tone_generator;

namespace {

// Phase steps at 11025 Hz. Each row is an octave from A; the first starts at 440 Hz.
constexpr std::array<std::array<u16, 16>, 4> kPitches{{
    {0, 1307, 1385, 1467, 1555, 1647, 1745, 1849, 1959, 2075, 2199, 2330, 2468},
    {0, 2615, 2771, 2935, 3110, 3295, 3491, 3698, 3918, 4151, 4398, 4660, 4937},
    {0, 5230, 5542, 5871, 6220, 6590, 6982, 7397, 7837, 8303, 8797, 9320, 9874},
    {0, 10461, 11084, 11743, 12441, 13181, 13965, 14795, 15675, 16607, 17594, 18641, 19749, 20923},
}};

constexpr unsigned kFirstLeftChannel = 2;
constexpr unsigned kFirstRightChannel = 5;
constexpr unsigned kOctaves = 4;
constexpr int kSubSteps = 4;

// The steps keep two bits below those of the table, so that the higher rates divide them without loss:
// shifted off, the lost bits put the notes up to 0.23% flat at 44100 Hz.
constexpr int kStepFraction = 2;
constexpr int kSquareBit = 16 + kStepFraction;

// A channel's output by bits 18-21 of its phase, which are the square waves of its four octaves.
using Waveform = std::array<s32, 1U << kOctaves>;

struct ToneGenConfig {
    u32 rate_shift;
    s32 left_level;
    s32 right_level;
    Waveform footage;
};

constexpr Waveform kPlainSquare{-1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1};

ToneGenConfig tone_config;

s32 level_of(u8 volume) {
    return (volume & 15) * 32;
}

s32 run_channel(ToneChannel& channel, const Waveform& waveform) {
    s32 sum = 0;
    for (int i = 0; i < kSubSteps; ++i) {
        channel.phase += channel.step;
        sum += waveform[(channel.phase >> kSquareBit) % waveform.size()];
    }
    return sum;
}

void mix_channel(ToneChannel& channel, unsigned number, std::span<MixFrame> frames) {
    for (MixFrame& frame : frames) {
        if (number < kFirstLeftChannel) {
            const s32 sum = run_channel(channel, kPlainSquare);
            frame.left += sum * tone_config.left_level;
            frame.right += sum * tone_config.right_level;
        } else {
            (number < kFirstRightChannel ? frame.left : frame.right) +=
                run_channel(channel, tone_config.footage);
        }
    }
}

}  // namespace

void tgen_init(u32 rate) {
    tone_config = {};
    // The table's steps halve once at 22050 Hz and twice at 44100 Hz.
    tone_config.rate_shift = rate / 22050;
}

void tgen_set_volume(std::span<const u8, 6> volumes) {
    const SoundLock lock;
    tone_config.left_level = level_of(volumes[0]);
    tone_config.right_level = level_of(volumes[1]);
    for (unsigned waves = 0; waves < tone_config.footage.size(); ++waves) {
        s32 sum = 0;
        for (unsigned octave = 0; octave < kOctaves; ++octave) {
            const s32 level = level_of(volumes[2 + octave]);
            sum += (waves >> octave & 1) != 0 ? level : -level;
        }
        tone_config.footage[waves] = sum;
    }
}

void tgen_reset() {
    const SoundLock lock;
    tone_generator = {};
}

void tgen_set_key(unsigned channel, u8 key) {
    const SoundChange change;
    const u32 pitch = kPitches[key >> 4 & 3][key & 15];
    tone_generator.channels[channel % kToneChannelCount].step =
        (pitch << kStepFraction) >> tone_config.rate_shift;
}

void tgen_set_enable(u8 mask) {
    const SoundChange change;
    tone_generator.enable_mask = mask;
}

void tgen_mix(ToneGenState& state, std::span<MixFrame> frames) {
    for (unsigned n = 0; n < kToneChannelCount; ++n) {
        if ((state.enable_mask >> n & 1) != 0 && state.channels[n].step != 0) {
            mix_channel(state.channels[n], n, frames);
        }
    }
}

}  // namespace mge
