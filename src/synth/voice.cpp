// How a voice sounds. A resampler reads the sample at the voice's pitch, with linear interpolation, and a
// mixer adds the result to the block at the voice's levels, which the envelope moves every 22 frames.

#include "synth/voice.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mge {

namespace {

// Renders a voice through two function pointers that it carries: the resampler produces a block of
// samples and the mixer scales them into the shared sums. Attack, release and ramp-out set the
// state first, since the choice of resampler and the course of the envelope both depend on whether
// the note is held. The mixer is chosen after the envelope has moved on, because a resting
// envelope needs no stepping. A voice becomes free when its sample runs out, when its envelope has
// no stage left or when it is rendered while ramping out.
constexpr u32 kControlPeriod = 22;
constexpr std::size_t kRampOutFrames = 20;
// Stages before this index run while the key is down; this one and those after it wait until the
// voice is no longer held.
constexpr u32 kSustainStage = 3;
constexpr s32 kHighestLevel = (1 << kLevelBits) - 1;

// The envelope's volume as a factor: 24 dB in 128 steps, up to unity.
constexpr int kCurveBits = 12;
constexpr int kVolumeToCurveShift = kEnvelopeFractionBits + 1;  // the 256 offsets onto its 128 steps
const auto kLevelCurve = [] {
    std::array<s16, 128> curve{};
    for (int i = 0; i < std::ssize(curve); ++i) {
        // Entry 0 is 256 and entry 127 is 4096, which is unity in 12 fraction bits. The lowest
        // step is thus a sixteenth of full volume, not silence.
        curve[i] = static_cast<s16>(256 * std::exp2(4 * i / 127.0));
    }
    return curve;
}();

// ---- Resamplers ----

// On a whole position the next sample is not touched: there may be none.
s16 value_at(const s16* data, s64 position) {
    const s32 before = data[position >> kFractionBits];
    // Adding the mask rounds up to the next sample, but leaves a whole position where it is, so
    // both reads then hit the same sample. Halfway between 100 and 200 the result is 150.
    const s32 after = data[(position + kFractionMask) >> kFractionBits];
    return static_cast<s16>(before + ((after - before) * (position & kFractionMask) >> kFractionBits));
}

std::span<const s16> synthvoice_resample_oneshot(SynthVoice& voice, std::span<s16> buffer) {
    const Gf1Sample& sample = *voice.sample;
    // A voice that leaves a bidirectional loop while running backwards has a negative increment,
    // and must go forwards from here to reach the end.
    const s32 increment = std::abs(voice.increment);
    s64 position = voice.position;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = value_at(sample.data.data(), position);
        position += increment;
        // The value is stored before this test, so the block that is returned includes it. The
        // position is not saved, as the voice is finished.
        if (position > sample.length) {
            voice.state = VoiceState::Free;
            return buffer.first(i + 1);
        }
    }
    voice.position = static_cast<s32>(position);
    return buffer;
}

// A high note can step over a short loop several times, here and in the next.
std::span<const s16> synthvoice_resample_loop(SynthVoice& voice, std::span<s16> buffer) {
    const Gf1Sample& sample = *voice.sample;
    s64 position = voice.position;
    for (s16& value : buffer) {
        value = value_at(sample.data.data(), position);
        position += voice.increment;
        // In whole samples, with a loop from 100 to 150, position 270 is 120 too far; 120 % 50
        // leaves 20, and play goes on at 120. The part before the loop is played through once on
        // the way in. The loop must not be empty, which choose_resampler checks.
        if (position > sample.loop_end) {
            position =
                sample.loop_start + (position - sample.loop_end) % (sample.loop_end - sample.loop_start);
        }
    }
    voice.position = static_cast<s32>(position);
    return buffer;
}

std::span<const s16> synthvoice_resample_pingpong(SynthVoice& voice, std::span<s16> buffer) {
    const Gf1Sample& sample = *voice.sample;
    const s64 span = sample.loop_end - sample.loop_start;
    s64 position = voice.position;
    for (s16& value : buffer) {
        value = value_at(sample.data.data(), position);
        position += voice.increment;
        const bool forwards = voice.increment >= 0;
        // The distance past whichever end the voice is running towards. A voice still ahead of the
        // loop and going forwards has none.
        const s64 overshoot = forwards ? position - sample.loop_end : sample.loop_start - position;
        if (overshoot > 0) {
            // After a second turn the voice runs the way it ran before.
            const bool turned = overshoot / span % 2 == 0;
            voice.increment = turned ? -voice.increment : voice.increment;
            // With a loop from 100 to 150 and running forwards, position 170 is 20 over: one turn,
            // so it lands on 130 going backwards. Position 220 is 70 over: two turns, so it lands
            // on 120 still going forwards.
            position = forwards == turned ? sample.loop_end - overshoot % span
                                          : sample.loop_start + overshoot % span;
        }
    }
    voice.position = static_cast<s32>(position);
    return buffer;
}

// A pre-tuned sample is mixed from where it lies.
std::span<const s16> take_pretuned(SynthVoice& voice, std::span<s16> buffer) {
    const Gf1Sample& sample = *voice.sample;
    // The result points into the sample itself, and the buffer lends only its size.
    const auto rest =
        std::span(sample.data).first(sample.length >> kFractionBits).subspan(voice.position >> kFractionBits);
    // An exact fit also frees the voice, so that no later block starts with nothing left.
    if (buffer.size() >= rest.size()) {
        voice.state = VoiceState::Free;
        return rest;
    }
    voice.position += static_cast<s32>(buffer.size() << kFractionBits);
    return rest.first(buffer.size());
}

// A sample without an envelope to end it leaves its loop when the note is released.
Resampler choose_resampler(const SynthVoice& voice) {
    const Gf1Sample& sample = *voice.sample;
    // A rate of zero marks the sample as pre-tuned, and its loop is not looked at.
    if (sample.sample_rate == 0) {
        return take_pretuned;
    }
    // The loop resamplers divide by the loop's length, so an empty or reversed loop must not get
    // past here.
    const bool has_loop = (sample.modes & kModeLooping) && sample.loop_start < sample.loop_end;
    if (!has_loop || !(sample.has_envelope() || voice.is_held())) {
        return synthvoice_resample_oneshot;
    }
    return (sample.modes & kModeBidirectional) ? synthvoice_resample_pingpong : synthvoice_resample_loop;
}

// ---- The envelope ----

void synthvoice_select_mixer(SynthVoice& voice);

// Enters the first stage after `stage` that has somewhere to go. False when that was the end of the voice.
bool synthvoice_next_envelope_stage(SynthVoice& voice, u32 stage) {
    for (; stage < kEnvelopeStages; ++stage) {
        // The zero increment is what makes synthvoice_select_mixer take the fixed mixer while the
        // note is held.
        if (stage >= kSustainStage && voice.is_held()) {
            voice.envelope_increment = 0;
            return true;
        }
        const s32 target = voice.sample->envelope_offsets[stage];
        if (target != voice.envelope_volume) {
            const s32 rate = voice.sample->envelope_rates[stage];
            // Holds the index of the stage to try next, which synthvoice_envelope_step passes back
            // when the target is reached.
            voice.envelope_stage = stage + 1;
            voice.envelope_target = target;
            voice.envelope_increment = target < voice.envelope_volume ? -rate : rate;
            return true;
        }
    }
    voice.state = VoiceState::Free;
    return false;
}

// False when the voice has ended.
bool synthvoice_envelope_step(SynthVoice& voice) {
    const s32 increment = voice.envelope_increment;
    voice.envelope_volume += increment;
    // A step may overshoot, so the volume is set to the target exactly. A zero increment meets
    // neither condition.
    if ((increment < 0 && voice.envelope_volume <= voice.envelope_target) ||
        (increment > 0 && voice.envelope_volume >= voice.envelope_target)) {
        voice.envelope_volume = voice.envelope_target;
        if (!synthvoice_next_envelope_stage(voice, voice.envelope_stage)) {
            return false;
        }
        // The new mixer serves from the next block on. The current one finishes its block, where
        // steps of zero leave the volume as it is.
        synthvoice_select_mixer(voice);
    }
    synthvoice_update_levels(voice);
    return true;
}

// ---- Mixers ----

template <PanMode kMode>
void add(VoiceSums& sums, s16 value, s32 left_level, s32 right_level) {
    if constexpr (kMode != PanMode::Right) {
        // A 16-bit value times a level of at most 8191 stays within 2^28, so the product fits 32
        // bits before it joins the wider sum.
        sums.left += value * left_level;
    }
    if constexpr (kMode != PanMode::Left) {
        sums.right += value * (kMode == PanMode::Stereo ? right_level : left_level);
    }
}

template <PanMode kMode>
void mix_fixed(SynthVoice& voice, std::span<VoiceSums> sums, std::span<const s16> samples) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        add<kMode>(sums[i], samples[i], voice.left_level, voice.right_level);
    }
}

template <PanMode kMode>
void mix_enveloped(SynthVoice& voice, std::span<VoiceSums> sums, std::span<const s16> samples) {
    // The block is cut where the envelope steps. With 5 frames left on the countdown, 50 samples
    // go in runs of 5, 22, 22 and 1, and 21 frames carry over to the next block.
    for (std::size_t done = 0; done < samples.size();) {
        if (voice.control_countdown == 0) {
            // The voice has just been freed, and the rest of the block is left unmixed.
            if (!synthvoice_envelope_step(voice)) {
                return;
            }
            voice.control_countdown = kControlPeriod;
        }
        const std::size_t run = std::min<std::size_t>(voice.control_countdown, samples.size() - done);
        mix_fixed<kMode>(voice, sums.subspan(done), samples.subspan(done, run));
        voice.control_countdown -= run;
        done += run;
    }
}

// A level on its way to silence.
class Fade {
public:
    // The extra bits let small levels fall evenly. Level 1000 over 20 frames drops by 50 a frame,
    // from 950 to 0. The frame count must not be zero.
    Fade(s32 level, s32 frames) : value_(level << kFadeBits), step_(std::max(value_ / frames, 1)) {}

    s32 next() {
        value_ = std::max(value_ - step_, 0);
        return value_ >> kFadeBits;
    }

private:
    static constexpr int kFadeBits = 6;

    s32 value_;
    s32 step_;
};

template <PanMode kMode>
void mix_rampout(SynthVoice& voice, std::span<VoiceSums> sums, std::span<const s16> samples) {
    // The fade is as long as the samples at hand, so it reaches zero even when the sample ends
    // early. What the division drops is less than 20 and vanishes in the final shift.
    Fade left(voice.left_level, std::ssize(samples));
    Fade right(voice.right_level, std::ssize(samples));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        add<kMode>(sums[i], samples[i], left.next(), right.next());
    }
}

constexpr Mixer synthvoice_mix_fixed_stereo = mix_fixed<PanMode::Stereo>;
constexpr Mixer synthvoice_mix_fixed_left = mix_fixed<PanMode::Left>;
constexpr Mixer synthvoice_mix_fixed_right = mix_fixed<PanMode::Right>;
constexpr Mixer synthvoice_mix_fixed_centre = mix_fixed<PanMode::Centre>;
constexpr Mixer synthvoice_mix_env_stereo = mix_enveloped<PanMode::Stereo>;
constexpr Mixer synthvoice_mix_env_left = mix_enveloped<PanMode::Left>;
constexpr Mixer synthvoice_mix_env_right = mix_enveloped<PanMode::Right>;
constexpr Mixer synthvoice_mix_env_centre = mix_enveloped<PanMode::Centre>;
constexpr Mixer synthvoice_mix_rampout_stereo = mix_rampout<PanMode::Stereo>;
constexpr Mixer synthvoice_mix_rampout_left = mix_rampout<PanMode::Left>;
constexpr Mixer synthvoice_mix_rampout_right = mix_rampout<PanMode::Right>;
constexpr Mixer synthvoice_mix_rampout_centre = mix_rampout<PanMode::Centre>;

struct MixerChoice {
    Mixer fixed;
    Mixer enveloped;
    Mixer rampout;
};

// By PanMode.
constexpr std::array<MixerChoice, 4> kMixers{{
    {synthvoice_mix_fixed_stereo, synthvoice_mix_env_stereo, synthvoice_mix_rampout_stereo},
    {synthvoice_mix_fixed_left, synthvoice_mix_env_left, synthvoice_mix_rampout_left},
    {synthvoice_mix_fixed_right, synthvoice_mix_env_right, synthvoice_mix_rampout_right},
    {synthvoice_mix_fixed_centre, synthvoice_mix_env_centre, synthvoice_mix_rampout_centre},
}};

void synthvoice_select_mixer(SynthVoice& voice) {
    const MixerChoice& choice = kMixers[static_cast<u8>(voice.pan_mode)];
    // Comes before the envelope's choice: a voice that ramps out fades from its present levels and
    // its envelope stands still.
    if (voice.state == VoiceState::RampingOut) {
        voice.mixer = choice.rampout;
    } else {
        voice.mixer = voice.envelope_increment != 0 ? choice.enveloped : choice.fixed;
    }
}

void continue_envelope(SynthVoice& voice, u32 stage) {
    if (voice.sample->has_envelope()) {
        // The result can be ignored, because a voice that has run out of stages is already marked
        // free.
        synthvoice_next_envelope_stage(voice, stage);
    }
    synthvoice_select_mixer(voice);
    synthvoice_update_levels(voice);
}

}  // namespace

void synthvoice_set_state(SynthVoice& voice, VoiceState state) {
    voice.state = state;
    // The choice depends on whether the voice is held, so a release can change it. Going from On
    // to Sustained does not.
    voice.resampler = choose_resampler(voice);
}

void synthvoice_update_levels(SynthVoice& voice) {
    const s32 factor = voice.sample->has_envelope()
                           ? kLevelCurve[voice.envelope_volume >> kVolumeToCurveShift]
                           : 1 << kCurveBits;
    const auto level = [factor](s32 base) {
        // At unity a base of 16000 gives 1000; at the lowest step of the curve it gives 62. The
        // base must stay below 2^19, or the product overflows 32 bits.
        return std::min(base * factor >> kCurveBits >> 4, kHighestLevel);
    };
    voice.left_level = level(voice.left_base);
    voice.right_level = level(voice.right_base);
}

// Resets neither the position nor the envelope's volume, so the caller must have set both.
void synthvoice_attack(SynthVoice& voice) {
    synthvoice_set_state(voice, VoiceState::On);
    continue_envelope(voice, 0);
}

void synthvoice_release(SynthVoice& voice) {
    synthvoice_set_state(voice, VoiceState::Released);
    // Jumps straight to the release stages, even from an unfinished attack, and starts from the
    // volume reached so far.
    continue_envelope(voice, kSustainStage);
}

void synthvoice_ramp_out(SynthVoice& voice) {
    synthvoice_set_state(voice, VoiceState::RampingOut);
    synthvoice_select_mixer(voice);
}

void synthvoice_render(SynthVoice& voice, std::span<VoiceSums> sums, std::span<s16> buffer) {
    std::size_t count = sums.size();
    if (voice.state == VoiceState::RampingOut) {
        // This block is the voice's last. The ramp-out mixer was stored earlier, so changing the
        // state now does not affect it.
        voice.state = VoiceState::Free;
        count = std::min(count, kRampOutFrames);
    }
    // The resampler may free the voice and still return its last samples, which have to be mixed.
    // An empty result is skipped because the ramp-out mixer divides by the count.
    if (const auto samples = voice.resampler(voice, buffer.first(count)); !samples.empty()) {
        voice.mixer(voice, sums, samples);
    }
}

}  // namespace mge
