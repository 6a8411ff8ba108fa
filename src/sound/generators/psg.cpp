// The PSG's registers and synthesis. Every output frame is the sum of eight sub-steps.

#include "sound/generators/psg.h"

#include <algorithm>
#include <bit>

namespace mge {

std::array<PsgState, 3> psg_chips;

namespace {

constexpr u8 kRegNoisePeriod = 6;  // registers 0-5 are the tones' periods
constexpr u8 kRegMixer = 7;
constexpr u8 kRegVolumeA = 8;
constexpr u8 kRegEnvelopeLow = 11;
constexpr u8 kRegEnvelopeHigh = 12;
constexpr u8 kRegEnvelopeShape = 13;

constexpr u8 kVolumeFromEnvelope = 0x10;

// Bits of PsgState::mixer: those of channel A, and of all three.
constexpr u8 kMixerTone = 0x01;
constexpr u8 kMixerNoise = 0x08;
constexpr u8 kMixerAnyNoise = 0x38;
constexpr u8 kMixerAny = 0x3F;

// Bits of PsgState::env_shape.
constexpr u8 kFall = 0x00;
constexpr u8 kRise = 0x0F;  // a mask that turns the steps left into the level
constexpr u8 kHold = 0x10;
constexpr u8 kHigh = 0x20;         // where it holds
constexpr u8 kSaw = 0x40;          // it repeats without turning round
constexpr u8 kEnvelopeSteps = 16;  // of a cycle; a cycle not yet begun has them all still to come

// clang-format off
constexpr std::array<u8, 16> kEnvelopeShapes{
    kFall | kHold, kFall | kHold,         kFall | kHold, kFall | kHold,
    kRise | kHold, kRise | kHold,         kRise | kHold, kRise | kHold,
    kFall | kSaw,  kFall | kHold,         kFall,         kFall | kHold | kHigh,
    kRise | kSaw,  kRise | kHold | kHigh, kRise,         kRise | kHold,
};
// clang-format on

// The mixer register starts with every tone and noise off, port A an input (the joystick) and port B an
// output.
constexpr std::array<u8, kPsgRegisterCount> kResetValues{0, 0, 0, 0, 0, 0, 0,    0xBF,
                                                         0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// The chip's 2 MHz divided by 16: the rate at which the tone and noise counters and the envelope step.
constexpr u32 kCountsPerSecond = 125000;
constexpr u32 kShortestTonePeriod = 10;  // anything shorter cannot be heard
constexpr int kSubSteps = 8;
constexpr s32 kFrame = 65536;  // the envelope's unit of time

struct PsgConfig {
    // About 3 dB a step.
    static constexpr std::array<u32, 16> raw_levels{0,   23,  33,  47,  67,   95,   135,  191,
                                                    270, 382, 541, 766, 1084, 1534, 2171, 3072};
    std::array<u32, 16> levels;
    u32 rate;
    u32 tone_base;  // the phase step of a period of 1, over 4096
    u16 pulse_frames;
    u16 longest_sample;  // frames between the writes of the slowest player of samples, 1 kHz
};

PsgConfig psg_config;
// The chips share one generator of noise, which every reset starts again from the same seed.
constexpr u32 kNoiseSeedAtReset = 1;
u32 psg_noise_seed = kNoiseSeedAtReset;

// A step of a whole cycle or more per sub-step, as the shortest noise periods ask at 11025 Hz, stays at one.
// Divided after the shift: the quotient before it would lose up to a whole unit of the lowest tones' steps,
// some 0.8% of their pitch at 44100 Hz.
u32 step_of_period(u32 period) {
    return static_cast<u32>(std::min<u64>((u64{psg_config.tone_base} << 12) / period, 0xFFFFFFFF));
}

void write_register(PsgState& psg, u8 reg, u8 value) {
    psg.regs[reg] = value;
    if (reg < kRegNoisePeriod) {
        const u32 period = make_word(psg.regs[reg & ~1], psg.regs[reg | 1] & 0x0F);
        psg.tone[reg / 2].step = period >= kShortestTonePeriod ? step_of_period(period) : 0;
    } else if (reg == kRegNoisePeriod) {
        psg.noise_step = step_of_period(std::max(value & 0x1F, 1));
    } else if (reg == kRegMixer) {
        psg.mixer = ~value;
        psg.idle_frames = psg_config.pulse_frames;
    } else if (reg < kRegEnvelopeLow) {
        // Programs play samples through the volume of a channel that has nothing enabled.
        PsgTone& tone = psg.tone[reg - kRegVolumeA];
        tone.level_src =
            (value & kVolumeFromEnvelope) != 0 ? &psg.env_output : &psg_config.levels[value & 0x0F];
        // The chip holds the level for as long as it stands; only the output's coupling lets it fade, and a
        // level written once is heard as a click. A player of samples writes the next one about as long
        // after as the last came, so the level is held until then.
        const u32 interval = tone.since_write;
        tone.since_write = 0;
        tone.pulse = psg_config.pulse_frames;
        if (interval <= psg_config.longest_sample) {
            tone.pulse = static_cast<u16>(std::max<u32>(tone.pulse, interval + interval / 4 + 1));
        }
        psg.idle_frames = std::max<u32>(psg.idle_frames, tone.pulse);
    } else if (reg <= kRegEnvelopeHigh) {
        // Kept to a fraction of a frame: played as a waveform, the envelope's steps are often only a few
        // frames long. A period of 0 counts as 1.
        const u32 period = std::max<u32>(make_word(psg.regs[kRegEnvelopeLow], psg.regs[kRegEnvelopeHigh]), 1);
        const u32 old_period = psg.env_period;
        psg.env_period = static_cast<u32>(
            std::max<u64>(u64{period} * psg_config.rate * u64{kFrame} / kCountsPerSecond, 1));
        // The counter of a step under way runs on and is held against the new period: a shorter one than
        // it has reached ends the step in the next frame. Before the first step there is no count yet.
        if (psg.env_moving && psg.env_steps < kEnvelopeSteps) {
            const s64 left = s64{psg.env_countdown} + s64{psg.env_period} - s64{old_period};
            psg.env_countdown = static_cast<s32>(std::max<s64>(left, 1));
        }
    } else if (reg == kRegEnvelopeShape) {
        psg.env_steps = kEnvelopeSteps;
        psg.env_shape = kEnvelopeShapes[value & 0x0F];
        psg.env_countdown = 1;  // the first step comes in the next frame
        psg.env_moving = true;
    }
}

bool follows_envelope(const PsgState& psg, const PsgTone& tone) {
    return tone.level_src == &psg.env_output;
}

void step_envelope(PsgState& psg) {
    if (psg.env_steps == 0 && (psg.env_shape & kHold) != 0) {
        psg.env_level = (psg.env_shape & kHigh) != 0 ? 15 : 0;
        psg.env_moving = false;
        // From here on a channel with nothing enabled puts out a constant level, as after a volume write.
        for (PsgTone& tone : psg.tone) {
            if (follows_envelope(psg, tone)) {
                tone.pulse = psg_config.pulse_frames;
            }
        }
        psg.idle_frames = psg_config.pulse_frames;
    } else {
        if (psg.env_steps == 0) {
            psg.env_steps = kEnvelopeSteps;
            psg.env_shape ^= (psg.env_shape & kSaw) != 0 ? 0 : kRise;
        }
        --psg.env_steps;
        psg.env_countdown += static_cast<s32>(psg.env_period);
        psg.env_level = (psg.env_shape ^ psg.env_steps) & 0x0F;
    }
    psg.env_output = psg_config.levels[psg.env_level];
}

// These two return one bit for each sub-step of a frame, set where the wave is low.
u8 run_noise(PsgState& psg) {
    u8 low = 0;
    for (int i = 0; i < kSubSteps; ++i) {
        if (psg.noise_counter < psg.noise_step) {
            psg_noise_seed = psg_noise_seed * 0x343FD + 0x269EC3;
            psg.noise_bit = psg_noise_seed >> 24 & 1;
        }
        psg.noise_counter -= psg.noise_step;
        low = low << 1 | psg.noise_bit;
    }
    return low;
}

u8 run_tone(PsgTone& tone) {
    u8 low = 0;
#pragma GCC unroll 8
    for (int i = 0; i < kSubSteps; ++i) {
        tone.phase += tone.step;
        low = low << 1 | tone.phase >> 31;
    }
    return low;
}

// The sub-steps' bits of a tone above hearing (a period below the shortest): low at every other one.
constexpr u8 kAboveHearing = 0x55;

// By the sub-steps' bits of a frame, set where the wave is low: how many more are high than low. A table,
// since few processors count bits in one instruction.
constexpr std::array<s32, 256> kHighLessLow = [] {
    std::array<s32, 256> table{};
    for (u32 low = 0; low < table.size(); ++low) {
        table[low] = kSubSteps - 2 * std::popcount(low);
    }
    return table;
}();

// `mixer` has the channel's bits where channel A's are. `moving` is set when the channel's level follows an
// envelope that is still changing: with nothing enabled, the channel then puts out the envelope as its wave.
s32 run_channel(PsgTone& tone, u8 mixer, u8 noise, bool moving) {
    const s32 level = static_cast<s32>(*tone.level_src);
    // The tone's counter runs whatever the mixer lets through and whatever the level: a tone under an
    // envelope that passes through silence comes back in the phase it would have had.
    if (level == 0 || (mixer & kMixerTone) == 0) {
        tone.phase += kSubSteps * tone.step;
    }
    if (level == 0) {
        return 0;
    }
    if ((mixer & (kMixerTone | kMixerNoise)) == 0) {
        if (moving) {
            return kSubSteps * level;
        }
        if (tone.pulse == 0) {
            return 0;
        }
        --tone.pulse;
        return kSubSteps * level;
    }
    u8 low = (mixer & kMixerNoise) != 0 ? noise : 0xFF;
    if ((mixer & kMixerTone) != 0) {
        // A tone too high to hear still gates the noise, high half the time: the noise sounds at half its
        // level, whatever phase the tone was held at.
        low &= tone.step == 0 && (mixer & kMixerNoise) != 0 ? kAboveHearing : run_tone(tone);
    }
    return kHighLessLow[low] * level;
}

}  // namespace

void psg_init(u32 rate) {
    psg_config = {};
    psg_config.rate = rate;
    // A period of 1 moves the phase, whose cycle is 2^32, by 2^32 x 125000 / 8 sub-steps / rate. Over 4096
    // that is 655360000 / (rate / 25), which fits in 32 bits.
    psg_config.tone_base = rate == 0 ? 0 : 655360000 / (rate / 25);
    psg_config.pulse_frames = std::max<u32>(2 * (rate / 11025), 1);
    psg_config.longest_sample = static_cast<u16>(rate / 1000);
}

void psg_set_volume(u32 volume) {
    const SoundLock lock;
    std::ranges::transform(PsgConfig::raw_levels, psg_config.levels.begin(),
                           [volume](u32 raw) { return (volume * raw) >> 9; });
}

void psg_reset(PsgState& psg) {
    const SoundLock lock;
    psg = {};
    psg_noise_seed = kNoiseSeedAtReset;
    for (u8 reg = 0; reg < kPsgRegisterCount; ++reg) {
        write_register(psg, reg, kResetValues[reg]);
    }
}

void psg_write_register(PsgState& psg, u8 reg, u8 value) {
    reg %= kPsgRegisterCount;
    if (reg >= kPsgPortA) {
        psg.regs[reg] = value;
        return;
    }
    const SoundChange change;
    write_register(psg, reg, value);
}

u8 psg_read_register(const PsgState& psg, u8 reg) {
    return psg.regs[reg % kPsgRegisterCount];
}

void psg_replay_registers(PsgState& psg) {
    for (u8 reg = 0; reg < kPsgPortA; ++reg) {
        psg_write_register(psg, reg, psg.regs[reg]);
    }
}

void psg_set_pan(PsgState& psg, unsigned channel, u8 pan) {
    const SoundLock lock;
    if (channel < psg.tone.size()) {
        psg.tone[channel].pan = pan;
    }
}

void psg_mix(PsgState& psg, std::span<MixFrame> frames) {
    const auto envelope_sounds = [&psg] {
        return psg.env_moving && std::ranges::any_of(psg.tone, [&psg](const PsgTone& tone) {
                   return follows_envelope(psg, tone);
               });
    };
    for (PsgTone& tone : psg.tone) {
        tone.since_write =
            static_cast<u16>(std::min<std::size_t>(tone.since_write + frames.size(), kPsgLongAgo));
    }
    if ((psg.mixer & kMixerAny) == 0 && !envelope_sounds()) {
        frames = frames.first(std::min<std::size_t>(frames.size(), psg.idle_frames));
        psg.idle_frames -= frames.size();
    }
    for (MixFrame& frame : frames) {
        // A step that falls within the frame applies to all of it; the last of several is the one heard.
        if (psg.env_moving) {
            psg.env_countdown -= kFrame;
            while (psg.env_moving && psg.env_countdown <= 0) {
                step_envelope(psg);
            }
        }
        const u8 noise = (psg.mixer & kMixerAnyNoise) != 0 ? run_noise(psg) : 0;
        u8 mixer = psg.mixer;
        for (PsgTone& tone : psg.tone) {
            const s32 sum = run_channel(tone, mixer, noise, psg.env_moving && follows_envelope(psg, tone));
            frame.left += (tone.pan & kPsgMuteLeft) != 0 ? 0 : sum;
            frame.right += (tone.pan & kPsgMuteRight) != 0 ? 0 : sum;
            mixer >>= 1;
        }
    }
}

}  // namespace mge
