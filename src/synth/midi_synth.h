// MULBERRY, the synthesizer: 16 MIDI channels that share 24 voices. It takes no lock of its own.

#pragma once

#include <array>
#include <memory>
#include <span>

#include "base/numeric.h"
#include "synth/midi.h"
#include "synth/tone_bank.h"
#include "synth/voice.h"

namespace mge {

struct MidiChannel {
    u8 number = 0;
    bool drums = false;
    bool sustain = false;
    bool mono = false;
    u8 program = 0;
    u8 volume = 0;
    u8 expression = 0;
    u8 pan = midi::kPanCentre;
    u8 rpn_low = 0;
    u8 rpn_high = 0;
    bool nrpn = false;  // data entry goes to a non-registered parameter, which is not kept
    u8 bend_range = 2;  // in semitones
    float bend_factor = 1;
    s32 level = 0;  // of the volume, the expression and the master volume
    const Gf1Instrument* instrument = nullptr;
};

struct MidiSynth {
    static constexpr std::size_t kFrameCapacity = 16384;

    const ToneBank* bank;
    u8 running_status;
    u8 master_volume;
    std::array<MidiChannel, midi::kChannels> channels;
    std::array<SynthVoice, 24> voices;
    std::array<s16, kFrameCapacity> voice_buffer;
    std::array<VoiceSums, kFrameCapacity> sums;
    std::array<MixFrame, kFrameCapacity> mix_buffer;
};

using MidiSynthPtr = std::unique_ptr<MidiSynth>;

// The bank must last for as long as the synthesizer is played.
MidiSynthPtr midisynth_create(const ToneBank& bank);
void midisynth_destroy(MidiSynthPtr& synth);
void midisynth_reset(MidiSynth& synth);

// As midi::short_message makes it. One that begins with a data byte takes the last status.
void midisynth_short_message(MidiSynth& synth, u32 message);
// From F0h to F7h. True when it reset the synthesizer.
bool midisynth_sysex(MidiSynth& synth, std::span<const u8> message);

// The next frames: as many as asked for, up to the capacity. None while no voice sounds.
std::span<const MixFrame> midisynth_render(MidiSynth& synth, std::size_t count);

}  // namespace mge
