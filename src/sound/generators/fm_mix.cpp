// The FM generator's synthesis: envelopes, operators, and the averaging down to the output rate.

#include <algorithm>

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

// Moves an operator on by one sample. Returns its level, which is inaudible unless above 0.
inline s32 advance(FmChannel& channel, unsigned n) {
    FmSlot& slot = channel.slots[n];
    slot.phase += slot.phase_step;
    slot.env_counter += slot.env_step;
    if (slot.env_counter >= slot.env_end) [[unlikely]] {
        end_envelope_state(channel, n);
    }
    return slot.volume - fm_tables.env_curve[slot.env_counter >> 16];
}

inline s32 wave(const FmSlot& slot, s32 modulation, s32 level) {
    const u32 phase = slot.phase + static_cast<u32>(modulation);
    return (fm_tables.sine[phase >> 12 & 0xFF] * fm_tables.level[level]) >> 6;
}

// The first operator is modulated only by itself.
inline void run_first_operator(FmControl& control, FmChannel& channel) {
    const s32 level = advance(channel, 0);
    if (level <= 0) {
        return;
    }
    s32 output = 0;
    if (channel.fb_shift == 0) {
        output = wave(channel.slots[0], 0, level);
    } else {
        const s32 previous = channel.feedback;
        channel.feedback = wave(channel.slots[0], previous >> channel.fb_shift, level);
        output = (channel.feedback + previous) / 2;
    }
    if (channel.targets[0] == kToAllInputs) {
        control.in2 = control.in3 = control.in4 = output;
    } else {
        control.*channel.targets[0] += output;
    }
}

inline void run_operator(FmControl& control, FmChannel& channel, unsigned n, s32 modulation) {
    const s32 level = advance(channel, n);
    if (level > 0) {
        control.*channel.targets[n] += wave(channel.slots[n], modulation, level);
    }
}

// Leaves the sample in out_left and out_right. A channel that is not heard stands still.
void compute_sample(FmControl& control) {
    control.out_left = control.out_centre = control.out_right = 0;
    u32 sounding = 0;
    for (FmChannel& channel : std::span(fm_channels).first(control.channel_count)) {
        if ((channel.key_mask & channel.carrier_mask) == 0) {
            continue;
        }
        ++sounding;
        control.in2 = control.in3 = control.in4 = 0;
        run_first_operator(control, channel);
        run_operator(control, channel, 1, control.in2);
        run_operator(control, channel, 2, control.in3);
        run_operator(control, channel, 3, control.in4);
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
