// What MIDI messages do to the channels and voices: the General MIDI channel messages and reset, and a few GS
// parameters. Not supported: banks, modulation, portamento and effects.

#include "synth/midi_synth.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace mge {

namespace {

// Decodes MIDI messages into channel settings and voice changes, and mixes the sounding voices
// into frames on request. Short messages are sorted by kind into notes, controllers, programs,
// pressure and bends; exclusive ones reset the synthesizer or set a GS parameter. A voice points
// at its channel, so a new level or bend factor is stored in the channel first and then carried
// over to its voices. A new note cuts its predecessor, takes a voice, picks a sample and starts
// the attack. midisynth_create comes first, as its reset gives the channels their instruments and
// levels.
constexpr u8 kDefaultVolume = 90;
constexpr u8 kFullVolume = 127;
// In semitones. It sizes kCoarseBend, and data entry is clamped to it, which keeps the index in
// bend_pitch inside that table.
constexpr u8 kWidestBend = 24;
constexpr u8 kPedalDown = 64;  // a switch controller is on from here up

// Entry i is 2 to the power of (first_step + i) / steps_in_an_octave, a factor to multiply a
// frequency by.
template <std::size_t kSize>
std::array<float, kSize> powers_of_two(int first_step, double steps_in_an_octave) {
    std::array<float, kSize> table{};
    for (int i = 0; i < std::ssize(table); ++i) {
        table[i] = static_cast<float>(std::exp2((first_step + i) / steps_in_an_octave));
    }
    return table;
}

// Whole semitones from -24 to +23. There is no entry for +24, because the highest bend, 16383,
// stays just short of the full range: 8191 * 24 >> 13 is 23.
const auto kCoarseBend = powers_of_two<2 * kWidestBend>(-kWidestBend, 12);
// The 64 steps within one semitone, which are multiplied onto the coarse factor.
const auto kFineBend = powers_of_two<64>(0, 12 * 64);

bool is_sounding(const SynthVoice& voice) {
    return voice.state != VoiceState::Free;
}

template <typename Action>
void for_voices_of(MidiSynth& synth, const MidiChannel& channel, Action action) {
    for (SynthVoice& voice : synth.voices) {
        if (is_sounding(voice) && voice.channel == &channel) {
            action(voice);
        }
    }
}

// The first voice whose key is down: that key, or without one any key.
SynthVoice* find_key(MidiSynth& synth, const MidiChannel& channel, std::optional<u8> note) {
    for (SynthVoice& voice : synth.voices) {
        if (voice.state == VoiceState::On && voice.channel == &channel &&
            voice.note == note.value_or(voice.note)) {
            return &voice;
        }
    }
    return nullptr;
}

// ---- Levels and pitch ----

void synthvoice_update_pan_level(SynthVoice& voice) {
    // The level is at most 16002 (127 * 127 * 127 * 128 >> 14), so a velocity of 127 gives 15877
    // before the sample's amplitude comes in. The channel's level must be up to date by now.
    const s32 base = (voice.velocity * voice.channel->level >> 7) * voice.sample->amplitude >> 5;
    voice.left_base = voice.right_base = base;
    // Only the side away from the pan is lowered. A pan of 31 leaves the right at 32/64, half the
    // base, and a pan of 95 does the same to the left. In the other modes both bases stay whole.
    if (voice.pan_mode == PanMode::Stereo && voice.pan < midi::kPanCentre) {
        voice.right_base = base * (voice.pan + 1) >> 6;
    } else if (voice.pan_mode == PanMode::Stereo) {
        voice.left_base = base * (127 - voice.pan) >> 6;
    }
    synthvoice_update_levels(voice);
}

// Voices that are released keep their level.
void midisynth_update_channel_level(MidiSynth& synth, MidiChannel& channel) {
    // The master volume is part of each channel's level, so a change of it has to go through
    // midisynth_update_levels to be heard.
    const s32 master_level = 128 * synth.master_volume;
    channel.level = channel.volume * channel.expression * master_level >> 14;
    for_voices_of(synth, channel, [](SynthVoice& voice) {
        if (voice.is_held()) {
            synthvoice_update_pan_level(voice);
        }
    });
}

void midisynth_update_levels(MidiSynth& synth) {
    for (MidiChannel& channel : synth.channels) {
        midisynth_update_channel_level(synth, channel);
    }
}

void synthvoice_update_increment(SynthVoice& voice) {
    constexpr float kLongestStep = 1 << 30;  // only a patch with an absurd root frequency gets there
    // The cap comes before the conversion, since a float too large for an s32 has no defined
    // result there.
    const float step =
        std::min(voice.step_base * voice.channel->bend_factor * (1 << kFractionBits), kLongestStep);
    // A negative increment keeps its sign, so that a bend changes the speed of a voice but not the
    // direction it is moving in.
    voice.increment = static_cast<s32>(voice.increment < 0 ? -step : step);
}

void bend_pitch(MidiSynth& synth, MidiChannel& channel, s32 bend) {
    const s32 distance = (bend - midi::kBendCentre) * channel.bend_range;  // in 8192ths of a semitone
    // The right shifts round down, so the fine step always counts upwards from the semitone below.
    // With a range of 2, a bend of 6144 gives a distance of -4096: the coarse index is -1 + 24 =
    // 23, the fine index is -32 & 63 = 32, and together they make half a semitone down.
    channel.bend_factor = kFineBend[distance >> 7 & 63] * kCoarseBend[(distance >> 13) + kWidestBend];
    for_voices_of(synth, channel, synthvoice_update_increment);
}

// ---- Notes ----

const Gf1Sample& synthvoice_pick_sample(const Gf1Instrument& instrument, s32 frequency) {
    const auto& samples = instrument.samples;
    const auto covering = std::ranges::find_if(samples, [frequency](const Gf1Sample& sample) {
        return sample.low_frequency <= frequency && frequency <= sample.high_frequency;
    });
    const auto distance = [frequency](const Gf1Sample& sample) {
        return std::abs(sample.root_frequency - frequency);
    };
    // Outside all the ranges, the sample with the nearest root frequency plays, the first of them
    // on a tie. The instrument must have at least one sample.
    return covering != samples.end() ? *covering : *std::ranges::min_element(samples, {}, distance);
}

PanMode pan_mode_of(u8 pan) {
    if (pan < 5) {
        return PanMode::Left;
    }
    if (pan >= 123) {
        return PanMode::Right;
    }
    return pan >= 60 && pan < 68 ? PanMode::Centre : PanMode::Stereo;
}

// Null when the bank has nothing for the note.
const Gf1Instrument* instrument_for(const MidiSynth& synth, const MidiChannel& channel, u8 note) {
    return channel.drums ? synth.bank->drums.instruments[note].get() : channel.instrument;
}

// The voice is cleared and filled in before the increment and the levels are worked out from it,
// and the attack comes last. Without an instrument the voice is left untouched.
void synthvoice_start(const MidiSynth& synth, const MidiChannel& channel, SynthVoice& voice, u8 note,
                      u8 velocity) {
    const Gf1Instrument* instrument = instrument_for(synth, channel, note);
    if (instrument == nullptr) {
        return;
    }
    // An instrument with a fixed frequency sounds the same on every key; zero means that the note
    // decides.
    const s32 frequency =
        instrument->fixed_frequency != 0 ? instrument->fixed_frequency : note_frequency(note);
    const Gf1Sample& sample =
        channel.drums ? instrument->samples[0] : synthvoice_pick_sample(*instrument, frequency);

    voice = {};
    voice.channel = &channel;
    voice.sample = &sample;
    voice.note = note;
    voice.velocity = velocity;
    // A drum takes the pan of its own sample, so the channel's pan does not move it.
    voice.pan = channel.drums ? sample.pan : channel.pan;
    voice.pan_mode = pan_mode_of(voice.pan);
    // Sample frames per output frame, before any bend. A sample recorded at 22050 Hz, played an
    // octave above its root into a bank at 44100 Hz, gives 0.5 * 2 = 1.
    voice.step_base = static_cast<float>(sample.sample_rate) / static_cast<float>(synth.bank->rate) *
                      static_cast<float>(frequency) / static_cast<float>(sample.root_frequency);
    synthvoice_update_increment(voice);
    synthvoice_update_pan_level(voice);
    synthvoice_attack(voice);
}

// The first free voice, or else one that is being cut (as the note struck again cuts its old voice), or else
// the quietest whose key is up. Null when all keys are down.
SynthVoice* take_voice(MidiSynth& synth) {
    const auto free = std::ranges::find(synth.voices, VoiceState::Free, &SynthVoice::state);
    if (free != synth.voices.end()) {
        return &*free;
    }
    const auto cut = std::ranges::find(synth.voices, VoiceState::RampingOut, &SynthVoice::state);
    if (cut != synth.voices.end()) {
        cut->state = VoiceState::Free;
        return &*cut;
    }
    const auto loudness = [](const SynthVoice& voice) {
        return std::max(voice.left_level, voice.right_level);
    };
    SynthVoice* quietest = nullptr;
    for (SynthVoice& voice : synth.voices) {
        const bool key_up = voice.state == VoiceState::Sustained || voice.state == VoiceState::Released;
        // On a tie the later voice in the array is taken.
        if (key_up && (quietest == nullptr || loudness(voice) <= loudness(*quietest))) {
            quietest = &voice;
        }
    }
    if (quietest != nullptr) {
        quietest->state = VoiceState::Free;
    }
    return quietest;
}

void midisynth_note_on(MidiSynth& synth, const MidiChannel& channel, u8 note, u8 velocity) {
    // This runs before take_voice, so that with no voice free the one just cut can be used again.
    // In mono mode every voice of the channel is cut, whatever its note.
    for_voices_of(synth, channel, [&](SynthVoice& voice) {
        if (channel.mono || voice.note == note) {
            synthvoice_ramp_out(voice);
        }
    });
    // A note that would play nothing takes no voice from another.
    if (instrument_for(synth, channel, note) == nullptr) {
        return;
    }
    if (SynthVoice* voice = take_voice(synth)) {
        synthvoice_start(synth, channel, *voice, note, velocity);
    }
}

void midisynth_note_off(MidiSynth& synth, const MidiChannel& channel, u8 note) {
    // Only a voice in the On state is found, so a note that the pedal already holds is not let go
    // by a second note off.
    SynthVoice* voice = find_key(synth, channel, note);
    if (voice != nullptr && channel.sustain) {
        synthvoice_set_state(*voice, VoiceState::Sustained);
    } else if (voice != nullptr) {
        synthvoice_release(*voice);
    }
}

// Pressure takes the place of the velocity.
void press_key(MidiSynth& synth, const MidiChannel& channel, std::optional<u8> note, u8 pressure) {
    if (SynthVoice* voice = find_key(synth, channel, note)) {
        // The pressure stays in the voice, so later changes of volume or expression are reckoned
        // from it too.
        voice->velocity = pressure;
        synthvoice_update_pan_level(*voice);
    }
}

void release_voices(MidiSynth& synth, const MidiChannel& channel, VoiceState state) {
    for_voices_of(synth, channel, [state](SynthVoice& voice) {
        if (voice.state == state) {
            synthvoice_release(voice);
        }
    });
}

// ---- Channels ----

void midisynth_set_program(const MidiSynth& synth, MidiChannel& channel, u8 program) {
    channel.program = program;
    channel.instrument = synth.bank->tones.instruments[program].get();
}

// The drum channel becomes one again, and a part that GS made a drum part stays one: which parts play drums
// is a setting of the part, which no controller resets. The volume and the pan are settings of the part too:
// songs set them and then reset the controllers, and they stand.
void midisynth_reset_controllers(MidiChannel& channel) {
    channel.drums = channel.drums || channel.number == midi::kDrumChannel;
    channel.sustain = false;
    channel.mono = false;
    channel.expression = kFullVolume;
    channel.bend_factor = 1;
}

void change_control(MidiSynth& synth, MidiChannel& channel, u8 controller, u8 value) {
    switch (controller) {
        case midi::kDataEntry:
            if (!channel.nrpn && channel.rpn_low == 0 && channel.rpn_high == 0) {
                // The bend in force keeps its factor; the new range counts from the next pitch
                // bend. A replay of saved settings therefore has to send the range before the
                // bend.
                channel.bend_range = std::min(value, kWidestBend);
            }
            break;
        case midi::kVolume:
            channel.volume = value;
            midisynth_update_channel_level(synth, channel);
            break;
        case midi::kExpression:
            channel.expression = value;
            midisynth_update_channel_level(synth, channel);
            break;
        case midi::kSustain:
            channel.sustain = value >= kPedalDown;
            if (!channel.sustain) {
                release_voices(synth, channel, VoiceState::Sustained);
            }
            break;
        // Notes held by the pedal end as well, though the pedal itself stays down for the notes
        // that follow.
        case midi::kAllNotesOff:
            release_voices(synth, channel, VoiceState::On);
            release_voices(synth, channel, VoiceState::Sustained);
            break;
        case midi::kAllSoundOff:
            for_voices_of(synth, channel, synthvoice_ramp_out);
            break;
        case midi::kResetControllers:
            // The pedal is let go, and the notes that it held end. The expression and the bend come back at
            // once, for the notes that sound and for those that follow.
            midisynth_reset_controllers(channel);
            release_voices(synth, channel, VoiceState::Sustained);
            midisynth_update_channel_level(synth, channel);
            for_voices_of(synth, channel, synthvoice_update_increment);
            break;
        case midi::kPan:
            // Heard from the next note on, as each voice copies the pan when it starts.
            channel.pan = value;
            break;
        case midi::kRpnLow:
            channel.rpn_low = value;
            channel.nrpn = false;
            break;
        case midi::kRpnHigh:
            channel.rpn_high = value;
            channel.nrpn = false;
            break;
        case midi::kNrpnLow:
        case midi::kNrpnHigh:
            // Data entry is then ignored until a registered parameter is selected, so that a value
            // meant for another parameter does not change the bend range.
            channel.nrpn = true;
            break;
        case midi::kMonoMode:
            channel.mono = true;
            break;
        case midi::kPolyMode:
            channel.mono = false;
            break;
        default:
            break;
    }
}

// ---- Exclusive messages ----

// The drum channel is the first part, and the channels before it move up.
u8 channel_of_part(u8 part) {
    if (part == 0) {
        return midi::kDrumChannel;
    }
    return part <= midi::kDrumChannel ? part - 1 : part;
}

// True when it reset the synthesizer.
bool set_gs_parameter(MidiSynth& synth, u32 address, u8 value) {
    // The part is a field in the middle byte of the address. Masking it out below lets one
    // constant match the same parameter of every part.
    MidiChannel& channel = synth.channels[channel_of_part(high_byte(address & midi::kGsPartBits))];
    if (address == midi::kGsSystemMode || address == midi::kGsReset) {
        midisynth_reset(synth);
        return true;
    }
    if (address == midi::kGsMasterVolume) {
        synth.master_volume = value;
        midisynth_update_levels(synth);
    } else if ((address & ~midi::kGsPartBits) == midi::kGsPartProgram) {
        midisynth_set_program(synth, channel, value);
    } else if ((address & ~midi::kGsPartBits) == midi::kGsPartRhythm && value <= 2) {
        channel.drums = value != 0;
    }
    return false;
}

// An address of three bytes, the values from there on, and a checksum, which is not tested.
bool set_gs_data(MidiSynth& synth, std::span<const u8> body) {
    if (body.size() < 5) {
        return false;
    }
    u32 address = body[0] << 16 | body[1] << 8 | body[2];
    bool reset = false;
    // Each value goes to the next address in turn. In a master volume message the body is three
    // address bytes, the volume and the checksum, so 5 - 4 leaves one value.
    for (const u8 value : body.subspan(3, body.size() - 4)) {
        // The call stands before the "or", so that values after a reset are still carried out.
        reset = set_gs_parameter(synth, address++, value & midi::kDataMask) || reset;
    }
    return reset;
}

}  // namespace

MidiSynthPtr midisynth_create(const ToneBank& bank) {
    auto synth = std::make_unique<MidiSynth>();
    // The bank is borrowed and must outlive the synthesizer. It has to be set before the reset,
    // which looks up the instruments in it.
    synth->bank = &bank;
    midisynth_reset(*synth);
    return synth;
}

void midisynth_destroy(MidiSynthPtr& synth) {
    synth.reset();
}

void midisynth_reset(MidiSynth& synth) {
    synth.master_volume = kFullVolume;
    for (u8 number = 0; number < midi::kChannels; ++number) {
        MidiChannel& channel = synth.channels[number];
        channel = {.number = number, .volume = kDefaultVolume};
        midisynth_set_program(synth, channel, 0);
        midisynth_reset_controllers(channel);
    }
    // The voices go before the levels are updated, so that no old note is worked out again with
    // the fresh settings.
    synth.voices = {};
    midisynth_update_levels(synth);
}

void midisynth_short_message(MidiSynth& synth, u32 message) {
    if (midi::is_data(low_byte(message))) {
        // Without a status byte the data moves up to make room for the last one: 0x403C after a
        // status of 0x90 becomes 0x403C90, note 60 at velocity 64.
        message = message << 8 | synth.running_status;
    }
    const u8 status = synth.running_status = low_byte(message);
    const u8 first = message >> 8 & midi::kDataMask;
    const u8 second = message >> 16 & midi::kDataMask;
    MidiChannel& channel = synth.channels[midi::channel_of(status)];
    switch (midi::kind_of(status)) {
        case midi::kNoteOn:
            if (second != 0) {
                midisynth_note_on(synth, channel, first, second);
                break;
            }
            // A note on with velocity 0 is a note off.
            [[fallthrough]];
        case midi::kNoteOff:
            midisynth_note_off(synth, channel, first);
            break;
        case midi::kKeyPressure:
            press_key(synth, channel, first, second);
            break;
        case midi::kControlChange:
            change_control(synth, channel, first, second);
            break;
        case midi::kProgramChange:
            midisynth_set_program(synth, channel, first);
            break;
        case midi::kChannelPressure:
            press_key(synth, channel, std::nullopt, first);
            break;
        case midi::kPitchBend:
            // Two 7-bit halves, the low one first: 0 and 64 make 8192, the centre.
            bend_pitch(synth, channel, second << 7 | first);
            break;
        default:
            break;
    }
}

// The message comes with its first and last byte, which are cut off here. The result is true after
// a reset, which tells the MIDI-out device to forget the settings it had noted.
bool midisynth_sysex(MidiSynth& synth, std::span<const u8> message) {
    if (message.size() < 2) {
        return false;
    }
    const auto body = message.subspan(1, message.size() - 2);
    const auto begins_with = [body](std::span<const u8> head) {
        // At least one byte must follow the head, so a message that stops right after it is
        // ignored.
        return body.size() > head.size() && std::ranges::equal(body.first(head.size()), head);
    };
    // Whatever mode a General MIDI system message goes on to ask for, it resets.
    if (begins_with(midi::kGmSystem)) {
        midisynth_reset(synth);
        return true;
    }
    return begins_with(midi::kGsDataSet) && set_gs_data(synth, body.subspan(midi::kGsDataSet.size()));
}

// May return fewer frames than asked for, at most kFrameCapacity, so the caller repeats the call
// for the rest. An empty result means silence and ends that loop. The frames lie in the
// synthesizer's own buffer and last until the next call.
std::span<const MixFrame> midisynth_render(MidiSynth& synth, std::size_t count) {
    if (count == 0 || std::ranges::none_of(synth.voices, is_sounding)) {
        return {};
    }
    const auto sums = std::span(synth.sums).first(std::min(count, MidiSynth::kFrameCapacity));
    // The voices are summed on top of each other, so what the last call left has to go first.
    std::ranges::fill(sums, VoiceSums{});
    for (SynthVoice& voice : synth.voices) {
        if (is_sounding(voice)) {
            synthvoice_render(voice, sums, synth.voice_buffer);
        }
    }
    std::ranges::transform(sums, synth.mix_buffer.begin(), [](const VoiceSums& sum) {
        return MixFrame{static_cast<s32>(sum.left >> kLevelBits), static_cast<s32>(sum.right >> kLevelBits)};
    });
    return std::span(synth.mix_buffer).first(sums.size());
}

}  // namespace mge
