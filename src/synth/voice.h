// One voice of the synthesizer: a sample, played at a pitch and a level, through an envelope.

#pragma once

#include <span>

#include "synth/gf1_patch.h"

namespace mge {

struct MidiChannel;
struct SynthVoice;

enum class VoiceState : u8 {
    Free = 0,
    On = 1,
    Sustained = 2,  // the key is up and the pedal down
    Released = 4,
    RampingOut = 8,  // fades within the next block
};

enum class PanMode : u8 { Stereo, Left, Right, Centre };

// A sample times a level, summed over the voices. A few loud ones would overflow 32 bits.
struct VoiceSums {
    s64 left;
    s64 right;
};
constexpr int kLevelBits = 13;

// Returns what it filled of the buffer: all of it, unless the sample ended.
using Resampler = std::span<const s16> (*)(SynthVoice& voice, std::span<s16> buffer);
using Mixer = void (*)(SynthVoice& voice, std::span<VoiceSums> sums, std::span<const s16> samples);

struct SynthVoice {
    VoiceState state = VoiceState::Free;
    PanMode pan_mode = PanMode::Stereo;
    u8 pan = 0;  // for PanMode::Stereo
    u8 note = 0;
    u8 velocity = 0;
    const MidiChannel* channel = nullptr;
    const Gf1Sample* sample = nullptr;
    // Both are chosen when the voice changes, so that the inner loops test nothing.
    Resampler resampler = nullptr;
    Mixer mixer = nullptr;

    float step_base = 0;  // samples in an output frame, before the bend
    s32 position = 0;
    s32 increment = 0;  // negative while a bidirectional loop runs backwards

    s32 envelope_volume = 0;
    s32 envelope_target = 0;
    s32 envelope_increment = 0;
    u32 envelope_stage = 0;     // 1-3 lead to the sustain, 4-6 are the release
    u32 control_countdown = 0;  // frames until the envelope's next step

    // Outside PanMode::Stereo the left ones serve whichever side is fed.
    s32 left_base = 0;  // before the envelope
    s32 right_base = 0;
    s32 left_level = 0;
    s32 right_level = 0;

    [[nodiscard]] bool is_held() const { return state == VoiceState::On || state == VoiceState::Sustained; }
};

void synthvoice_set_state(SynthVoice& voice, VoiceState state);
// From the base levels and the envelope.
void synthvoice_update_levels(SynthVoice& voice);

// Sets a voice going whose sample and base levels stand.
void synthvoice_attack(SynthVoice& voice);
void synthvoice_release(SynthVoice& voice);
void synthvoice_ramp_out(SynthVoice& voice);

// Adds a sounding voice's next frames to the sums. The buffer is scratch space of at least their length.
void synthvoice_render(SynthVoice& voice, std::span<VoiceSums> sums, std::span<s16> buffer);

}  // namespace mge
