// The FM generator's synthesis: envelopes, operators, and the averaging down to the output rate.

#include <algorithm>
#include <array>
#include <utility>

#include "sound/generators/fm_internal.h"

namespace mge {

namespace {

// An operator whose sustain has run out stays held, so that only a fresh key stroke sounds it again.
void end_envelope_state(FmChannel& channel, unsigned n) {
    FmSlot& slot = channel.slots[n];
    switch (slot.env_state) {
        case EnvelopeState::Attack:
            slot.enter(EnvelopeState::Decay, kEnvelopeFall, slot.sustain_level, slot.decay_step());
            return;
        case EnvelopeState::Decay:
            slot.enter(EnvelopeState::Sustain, slot.sustain_level, kEnvelopeEnd, slot.sustain_step());
            return;
        case EnvelopeState::Sustain:
            slot.fall_silent(EnvelopeState::Sustain);
            break;
        case EnvelopeState::Release:
        case EnvelopeState::Off:
            slot.fall_silent(EnvelopeState::Off);
            break;
    }
    channel.key_mask &= ~(1U << n);
}

// What the LFO does to a channel in one sample: its pitch, in 1/2^21 of the phase step, and the
// attenuation of the operators whose AM is on.
struct FmSway {
    s32 pitch = 0;
    s32 level = 0;
};

// By PMS: the LFO's deepest swing of pitch, 0, 3.4, 6.7, 10, 14, 20, 40 and 80 cents, in 1/65536.
constexpr std::array<s32, 8> kPitchDepth{0, 129, 254, 380, 532, 761, 1532, 3099};
// By AMS: how far the LFO's 0-126 (of 0.09375 dB) is shifted down: none, 1.4, 5.9 and 11.8 dB at most.
constexpr std::array<u8, 4> kLevelShift{8, 3, 1, 0};
constexpr int kPitchSwayBits = 16 + 5;

void advance_lfos() {
    const u32 samples = 1U << (fm_params.rate_shift - kFmRateShiftAt44100);
    for (FmLfo& lfo : fm_lfos) {
        if (!lfo.running) {
            continue;
        }
        for (lfo.count += samples; lfo.count >= lfo.period; lfo.count -= lfo.period) {
            lfo.position = (lfo.position + 1) & 127;
        }
    }
}

FmSway sway(const FmChannel& channel, const FmLfo& lfo) {
    const s32 p = static_cast<s32>(lfo.position);
    // A triangle from 0 up to 32, down to -32 and back; and one from 0 up to 126 and back down.
    const s32 triangle = p < 32 ? p : p < 96 ? 64 - p : p - 128;
    const s32 am = p < 64 ? 2 * p : 126 - 2 * (p - 64);
    // The chip steps in 0.09375 dB; the operators here in 0.75.
    return {kPitchDepth[channel.pms] * triangle, (am >> kLevelShift[channel.ams]) >> 3};
}

// Moves an operator on by one sample. Returns its level, which is inaudible unless above 0. The LFO's sway
// is left out of the channels of a chip whose LFO stands, which are most.
template <bool kSwayed>
inline s32 advance(FmChannel& channel, unsigned n, const FmSway& sway) {
    FmSlot& slot = channel.slots[n];
    slot.phase += slot.phase_step;
    if constexpr (kSwayed) {
        slot.phase += static_cast<u32>((s64{slot.phase_step} * sway.pitch) >> kPitchSwayBits);
    }
    slot.env_counter += slot.env_step;
    if (slot.env_counter >= slot.env_end) [[unlikely]] {
        end_envelope_state(channel, n);
    }
    const s32 level = slot.volume - fm_tables.env_curve[slot.env_counter >> 16];
    if constexpr (kSwayed) {
        return slot.am_on ? level - sway.level : level;
    }
    return level;
}

inline s32 wave(const FmSlot& slot, s32 modulation, s32 level) {
    const u32 phase = slot.phase + static_cast<u32>(modulation);
    return (fm_tables.sine[phase >> 12 & 0xFF] * fm_tables.level[level]) >> 6;
}

// The first operator is modulated only by itself. Returns its output.
template <bool kSwayed>
inline s32 run_first_operator(FmChannel& channel, const FmSway& sway) {
    const s32 level = advance<kSwayed>(channel, 0, sway);
    if (level <= 0) {
        return 0;
    }
    if (channel.fb_shift == 0) {
        return wave(channel.slots[0], 0, level);
    }
    const s32 previous = channel.feedback;
    channel.feedback = wave(channel.slots[0], previous >> channel.fb_shift, level);
    return (channel.feedback + previous) / 2;
}

template <bool kSwayed>
inline s32 run_operator(FmChannel& channel, unsigned n, s32 modulation, const FmSway& sway) {
    const s32 level = advance<kSwayed>(channel, n, sway);
    return level > 0 ? wave(channel.slots[n], modulation, level) : 0;
}

// What one sample of a channel has summed so far: the modulation of each operator, and what is heard.
struct ChannelSums {
    std::array<s32, 4> inputs{};
    s32 heard = 0;
};

template <FmRoute kRoute>
inline void send(ChannelSums& sums, s32 output) {
    switch (kRoute) {
        case FmRoute::To2:
            sums.inputs[1] += output;
            break;
        case FmRoute::To3:
            sums.inputs[2] += output;
            break;
        case FmRoute::To4:
            sums.inputs[3] += output;
            break;
        case FmRoute::ToAllInputs:
            sums.inputs[1] = sums.inputs[2] = sums.inputs[3] = output;
            break;
        case FmRoute::Out:
            sums.heard += output;
            break;
    }
}

// The algorithm is a template argument, and its operators are written out one by one, so that each output
// passes to the next operator in a host register: through a table of routes, every sum went through memory,
// and the host waited on each of those stores in turn, since most operators modulate the next.
template <bool kSwayed, unsigned kAlgorithm>
void run_channel(FmControl& control, FmChannel& channel, const FmSway& sway) {
    constexpr const std::array<FmRoute, 4>& kRoutes = kFmAlgorithms[kAlgorithm];
    ChannelSums sums;
    send<kRoutes[0]>(sums, run_first_operator<kSwayed>(channel, sway));
    send<kRoutes[1]>(sums, run_operator<kSwayed>(channel, 1, sums.inputs[1], sway));
    send<kRoutes[2]>(sums, run_operator<kSwayed>(channel, 2, sums.inputs[2], sway));
    send<kRoutes[3]>(sums, run_operator<kSwayed>(channel, 3, sums.inputs[3], sway));
    control.*channel.output += sums.heard;
}

using ChannelRunner = void (*)(FmControl& control, FmChannel& channel, const FmSway& sway);

template <bool kSwayed, std::size_t... kAlgorithm>
constexpr std::array<ChannelRunner, sizeof...(kAlgorithm)> make_runners(std::index_sequence<kAlgorithm...>) {
    return {run_channel<kSwayed, kAlgorithm>...};
}

// A copy of run_channel for each algorithm, by its number; with the LFO's sway and without.
constexpr auto kSwayedRunners = make_runners<true>(std::make_index_sequence<kFmAlgorithms.size()>());
constexpr auto kSteadyRunners = make_runners<false>(std::make_index_sequence<kFmAlgorithms.size()>());

// Leaves the sample in out_left and out_right. A channel that is not heard stands still.
void compute_sample(FmControl& control) {
    control.out_left = control.out_centre = control.out_right = control.out_muted = 0;
    u32 sounding = 0;
    advance_lfos();
    for (FmChannel& channel : std::span(fm_channels).first(control.channel_count)) {
        if ((channel.key_mask & channel.carrier_mask) == 0) {
            continue;
        }
        ++sounding;
        if (const FmLfo& lfo = fm_lfos[channel.lfo]; lfo.running) {
            kSwayedRunners[channel.algorithm](control, channel, sway(channel, lfo));
        } else {
            kSteadyRunners[channel.algorithm](control, channel, {});
        }
    }
    control.activity = sounding;
    control.out_left = (control.out_left + control.out_centre) >> 4;
    control.out_right = (control.out_right + control.out_centre) >> 4;
}

}  // namespace

// Each frame is the average of the internal samples that it covers. Between frames, resample_phase is minus
// the part of the last sample that hangs over into the next one.
void fm_mix(FmControl& control, std::span<MixFrame> frames) {
    if (control.activity == 0) {
        return;
    }
    const s32 step = fm_params.resample_step;
    s32 phase = control.resample_phase;
    for (MixFrame& frame : frames) {
        s64 left = s64{-phase} * control.out_left;
        s64 right = s64{-phase} * control.out_right;
        for (phase += kFmFrameLength; phase > 0; phase -= step) {
            compute_sample(control);
            const s64 weight = std::min(phase, step);
            left += weight * control.out_left;
            right += weight * control.out_right;
        }
        frame.left += static_cast<s32>(((left >> kFmFrameBits) * fm_params.volume) >> kFmVolumeBits);
        frame.right += static_cast<s32>(((right >> kFmFrameBits) * fm_params.volume) >> kFmVolumeBits);
    }
    control.resample_phase = phase;
}

}  // namespace mge
