// The MIDI-out back end. It cuts the byte stream into messages and hands each to its synthesizer at the frame
// of the sound stream where it was written. It also notes each channel's settings, which a resumed machine
// replays; notes that sound are not saved.

#include "synth/midi_out.h"

#include <algorithm>
#include <array>
#include <span>

#include "sound/stream/sound_stream.h"
#include "synth/midi_synth.h"

namespace mge {

namespace {

// In the order of their slots. The last eight are the portamento's source, the effect depths and the timbre.
constexpr std::array<u8, 18> kSavedControllers{0,  1,  5,  7,  10, 11, 64, 65, 66,
                                               67, 84, 91, 93, 94, 71, 72, 73, 74};

constexpr u8 kNotSeen = 0xFF;

struct ChannelSlot {
    u8 program;
    u8 pressure;
    std::array<u8, 2> bend;                                    // as received
    std::array<u8, 1 + kSavedControllers.size()> controllers;  // the first takes all that are not saved
    u8 bend_range;                                             // in semitones, as the last data entry left it
    std::array<u8, 8> reserved;
};

using ChannelSlots = std::array<ChannelSlot, midi::kChannels>;
static_assert(sizeof(ChannelSlots) == 512, "saved as it stands in the state file");

constexpr std::array<char, 4> kStateTag{'M', 'I', 'D', 'I'};

// What follows the slots in the saved state: what no channel message replays. A file from before it was kept
// has the slots alone, and resumes with these as a reset leaves them.
constexpr u8 kPartDrums = 0x01;
constexpr u8 kPartMono = 0x02;
constexpr u8 kPartNrpn = 0x04;  // data entry goes to a non-registered parameter

struct PartState {
    u8 modes;
    u8 rpn_high;
    u8 rpn_low;
};

struct StreamState {
    u8 running_status = midi::kNoteOff;
    u8 master_volume = 127;
    u8 skipping = 0;  // 1 while the rest of an exclusive message too long to keep is passed over
    u8 reserved = 0;
    std::array<PartState, midi::kChannels> parts{};
    u16 pending = 0;  // the bytes of the message not yet complete, as they came; they follow this record
};
static_assert(sizeof(StreamState) == 54, "saved as it stands in the state file");

struct MidiModule {
    ToneBankPtr bank;
    u32 rate = 0;                                    // the last one asked for, even if that gave no bank
    std::array<u8, midi::kValues> controller_map{};  // to an index of ChannelSlot::controllers
};

MidiModule midi_module;

enum class Parsing : u8 { Idle, ChannelMessage, Exclusive, TimeCode, SystemCommon, Overlong };

struct MidiOutState {
    MidiSynthPtr synth;
    Parsing parsing = Parsing::Idle;
    u32 expected = 0;  // the length of a channel or system common message
    u32 count = 0;
    bool status_implied = false;  // the message runs on the last status, which was not sent again
    u8 running_status = midi::kNoteOff;
    ChannelSlots slots{};
    std::array<u8, 1024> buffer{};
};

// ---- The channels' settings ----

void note_controller(ChannelSlot& slot, u8 controller, u8 value) {
    slot.controllers[midi_module.controller_map[controller]] = value;
}

void note_released_controls(ChannelSlot& slot) {
    slot.pressure = 0;
    slot.bend = {0, midi::kBendCentre >> 7};
    note_controller(slot, midi::kExpression, 127);
    for (const u8 controller :
         {midi::kModulation, midi::kSustain, midi::kPortamento, midi::kSostenuto, midi::kSoftPedal}) {
        note_controller(slot, controller, 0);
    }
}

void note_setting(ChannelSlot& slot, u8 kind, u8 first, u8 second) {
    if (kind == midi::kProgramChange) {
        slot.program = first;
    } else if (kind == midi::kChannelPressure) {
        slot.pressure = first;
    } else if (kind == midi::kPitchBend) {
        slot.bend = {first, second};
    } else if (kind == midi::kControlChange) {
        // Resetting the controllers lets them go as the synthesizer hears it. All notes off ends the notes
        // alone: the expression, the bend and the pedal stay as they were.
        if (first == midi::kResetControllers) {
            note_released_controls(slot);
        }
        note_controller(slot, first, second);
    }
}

// A GS message may have given a part its program.
void note_programs(MidiOutState& out) {
    for (u8 channel = 0; channel < midi::kChannels; ++channel) {
        ChannelSlot& slot = out.slots[channel];
        const u8 program = out.synth->channels[channel].program;
        if (program != (slot.program == kNotSeen ? 0 : slot.program)) {
            slot.program = program;
        }
    }
}

void midicom_replay_state(MidiOutState& out) {
    const SoundChange change;
    for (u8 channel = 0; channel < midi::kChannels; ++channel) {
        const ChannelSlot& slot = out.slots[channel];
        const auto play = [&](u8 kind, u8 first, u8 second = 0) {
            midisynth_short_message(*out.synth, midi::short_message(kind | channel, first, second));
        };
        if (slot.pressure != kNotSeen) {
            play(midi::kChannelPressure, slot.pressure);
        }
        if (slot.bend_range != kNotSeen) {
            play(midi::kControlChange, midi::kRpnHigh, 0);
            play(midi::kControlChange, midi::kRpnLow, 0);
            play(midi::kControlChange, midi::kDataEntry, slot.bend_range);
        }
        if (slot.bend != std::array{kNotSeen, kNotSeen}) {
            play(midi::kPitchBend, slot.bend[0], slot.bend[1]);
        }
        for (std::size_t i = 0; i < kSavedControllers.size(); ++i) {
            if (const u8 value = slot.controllers[i + 1]; value != kNotSeen) {
                play(midi::kControlChange, kSavedControllers[i], value);
            }
        }
        if (slot.program != kNotSeen) {
            play(midi::kProgramChange, slot.program);
        }
    }
}

// The channels' settings stay noted.
void midicom_reset(MidiOutState& out) {
    constexpr std::array<u8, 6> kMessage{midi::kExclusive,   midi::kGmSystem[0], midi::kGmSystem[1],
                                         midi::kGmSystem[2], midi::kGmSystemOn,  midi::kEndOfExclusive};
    const SoundChange change;
    midisynth_sysex(*out.synth, kMessage);
    for (u8 channel = 0; channel < midi::kChannels; ++channel) {
        midisynth_short_message(*out.synth,
                                midi::short_message(midi::kControlChange | channel, midi::kAllNotesOff));
    }
}

u32 midicom_write(MidiOutState& out, u8 byte);

// The bytes of the message that is not yet complete, as the guest sent them.
std::span<const u8> pending_bytes(const MidiOutState& out) {
    const bool started = out.parsing != Parsing::Idle && out.parsing != Parsing::Overlong;
    const std::size_t implied = out.status_implied ? 1 : 0;
    return started ? std::span(out.buffer).subspan(implied, out.count - implied) : std::span<const u8>();
}

void midicom_get_state(const MidiOutState& out, CommStateBlock& block) {
    StreamState stream{.running_status = out.running_status,
                       .master_volume = out.synth->master_volume,
                       .skipping = out.parsing == Parsing::Overlong ? u8{1} : u8{0}};
    for (u8 channel = 0; channel < midi::kChannels; ++channel) {
        const MidiChannel& part = out.synth->channels[channel];
        stream.parts[channel] = {
            .modes = static_cast<u8>((part.drums ? kPartDrums : 0) | (part.mono ? kPartMono : 0) |
                                     (part.nrpn ? kPartNrpn : 0)),
            .rpn_high = part.rpn_high,
            .rpn_low = part.rpn_low};
    }
    const std::span<const u8> pending = pending_bytes(out);
    stream.pending = static_cast<u16>(pending.size());
    block = {kStateTag, {}};
    for (const std::span<const u8> piece :
         {std::span<const u8>(bytes_of(out.slots)), std::span<const u8>(bytes_of(stream)), pending}) {
        block.payload.insert(block.payload.end(), piece.begin(), piece.end());
    }
}

// Sent as the guest would send it, so that the levels follow: a GS data set, its checksum last.
void replay_master_volume(MidiSynth& synth, u8 volume) {
    constexpr u32 kAddress = midi::kGsMasterVolume;
    constexpr std::array<u8, 3> kAddressBytes{static_cast<u8>(kAddress >> 16), high_byte(kAddress),
                                              low_byte(kAddress)};
    const u8 checksum =
        static_cast<u8>(-(kAddressBytes[0] + kAddressBytes[1] + kAddressBytes[2] + volume) & midi::kDataMask);
    const auto& head = midi::kGsDataSet;
    const std::array<u8, 11> message{
        midi::kExclusive,     head[0],          head[1],          head[2], head[3],
        kAddressBytes[0],     kAddressBytes[1], kAddressBytes[2], volume,  checksum,
        midi::kEndOfExclusive};
    midisynth_sysex(synth, message);
}

bool midicom_set_state(MidiOutState& out, const CommStateBlock& block) {
    const auto slots = bytes_of(out.slots);
    const std::span<const u8> payload(block.payload);
    StreamState stream;
    for (u8 channel = 0; channel < midi::kChannels; ++channel) {
        stream.parts[channel].modes = channel == midi::kDrumChannel ? kPartDrums : 0;
    }
    if (block.tag != kStateTag || payload.size() < slots.size()) {
        return false;
    }
    if (payload.size() > slots.size()) {
        const std::span<const u8> rest = payload.subspan(slots.size());
        if (rest.size() < sizeof stream) {
            return false;
        }
        std::ranges::copy(rest.first(sizeof stream), bytes_of(stream).begin());
        if (stream.pending > out.buffer.size() || rest.size() != sizeof stream + stream.pending) {
            return false;
        }
    }
    std::ranges::copy(payload.first(slots.size()), slots.begin());
    midicom_replay_state(out);

    MidiSynth& synth = *out.synth;
    {
        const SoundChange change;
        if (const u8 volume = stream.master_volume & midi::kDataMask; volume != synth.master_volume) {
            replay_master_volume(synth, volume);
        }
        for (u8 channel = 0; channel < midi::kChannels; ++channel) {
            const PartState& saved = stream.parts[channel];
            MidiChannel& part = synth.channels[channel];
            part.drums = (saved.modes & kPartDrums) != 0;
            part.mono = (saved.modes & kPartMono) != 0;
            part.nrpn = (saved.modes & kPartNrpn) != 0;
            part.rpn_high = saved.rpn_high & midi::kDataMask;
            part.rpn_low = saved.rpn_low & midi::kDataMask;
        }
    }
    out.running_status =
        midi::is_channel_status(stream.running_status) ? stream.running_status : midi::kNoteOff;
    out.parsing = stream.skipping == 1 ? Parsing::Overlong : Parsing::Idle;
    for (const u8 byte : payload.last(stream.pending)) {
        midicom_write(out, byte);
    }
    return true;
}

bool midicom_message(MidiOutState& out, CommMessage message, CommStateBlock* block) {
    if (message == CommMessage::Reset) {
        midicom_reset(out);
        return true;
    }
    if (message == CommMessage::GetState && block != nullptr) {
        midicom_get_state(out, *block);
        return true;
    }
    return message == CommMessage::SetState && block != nullptr && midicom_set_state(out, *block);
}

// ---- The byte stream ----

// Clock, start, continue, stop, active sensing and reset, and the two that are not defined, may come in the
// middle of a message.
bool is_real_time(u8 byte) {
    return byte >= 0xF8;
}

// In MIDI every channel message sets the running status, and a system common message clears it. Here the
// channel messages set it as MIDI has it, program changes and pressures too, but nothing clears it: a data
// byte after a system message repeats the last channel status where MIDI would drop it, so that no stray
// data byte is lost.
void begin_message(MidiOutState& out, u8 byte) {
    out.count = 0;
    out.status_implied = midi::is_data(byte);
    if (midi::is_channel_status(byte)) {
        out.running_status = byte;
    } else if (midi::is_data(byte)) {
        out.buffer[out.count++] = out.running_status;
    }

    if (byte < midi::kExclusive) {
        out.parsing = Parsing::ChannelMessage;
        out.expected = midi::message_length(out.running_status);
    } else if (byte == midi::kExclusive) {
        out.parsing = Parsing::Exclusive;
    } else if (byte == midi::kTimeCode) {
        out.parsing = Parsing::TimeCode;
    } else {
        out.parsing = Parsing::SystemCommon;
        out.expected = byte == midi::kSongPosition ? 3 : byte == midi::kSongSelect ? 2 : 1;
    }
}

void play_channel_message(MidiOutState& out) {
    const u8 status = out.buffer[0];
    const u8 first = out.buffer[1] & midi::kDataMask;
    const u8 second = out.count > 2 ? out.buffer[2] & midi::kDataMask : 0;
    note_setting(out.slots[midi::channel_of(status)], midi::kind_of(status), first, second);
    const SoundChange change;
    midisynth_short_message(*out.synth, midi::short_message(status, first, second));
    // The range is not a controller of its own: it is what a data entry made of the registered parameter.
    if (midi::kind_of(status) == midi::kControlChange && first == midi::kDataEntry) {
        const u8 channel = midi::channel_of(status);
        out.slots[channel].bend_range = out.synth->channels[channel].bend_range;
    }
}

// Looks at the byte that was just stored. True when it completed a message.
bool continue_message(MidiOutState& out, u8 byte) {
    switch (out.parsing) {
        case Parsing::ChannelMessage:
            if (out.count == out.expected) {
                play_channel_message(out);
                return true;
            }
            return false;
        case Parsing::Exclusive:
            if (byte == midi::kEndOfExclusive) {
                const SoundChange change;
                // A reset leaves the channels as they were made, and the notes of them start again from
                // there.
                if (midisynth_sysex(*out.synth, std::span(out.buffer).first(out.count))) {
                    std::ranges::fill(bytes_of(out.slots), kNotSeen);
                } else {
                    note_programs(out);
                }
                return true;
            }
            // Too long to keep: the rest, up to its end, is passed over.
            if (out.count == out.buffer.size()) {
                out.parsing = Parsing::Overlong;
            }
            return false;
        case Parsing::TimeCode:
            if (byte == midi::kUniversalNonRealTime || byte == midi::kUniversalRealTime) {
                out.parsing = Parsing::Exclusive;
                return false;
            }
            return out.count == 2;
        default:
            return out.count == out.expected;
    }
}

// Returns how many bytes came in for the message that the byte completed, or 0: a message in running status
// came without its status byte. Any status byte but the end of an exclusive message begins a new message, and
// the one that it cuts short is dropped.
u32 midicom_write(MidiOutState& out, u8 byte) {
    if (is_real_time(byte)) {
        return 1;
    }
    const bool ends_exclusive = byte == midi::kEndOfExclusive &&
                                (out.parsing == Parsing::Exclusive || out.parsing == Parsing::Overlong);
    if (!midi::is_data(byte) && !ends_exclusive) {
        out.parsing = Parsing::Idle;
    }
    if (out.parsing == Parsing::Overlong) {
        out.parsing = byte == midi::kEndOfExclusive ? Parsing::Idle : Parsing::Overlong;
        return out.parsing == Parsing::Idle ? 1 : 0;
    }
    if (out.parsing == Parsing::Idle) {
        begin_message(out, byte);
    }
    out.buffer[out.count++] = byte;
    if (!continue_message(out, byte)) {
        return 0;
    }
    out.parsing = Parsing::Idle;
    return out.status_implied ? out.count - 1 : out.count;
}

// ---- The device ----

void midicom_render(MidiSynth& synth, std::span<MixFrame> frames) {
    while (!frames.empty()) {
        const std::span<const MixFrame> rendered = midisynth_render(synth, frames.size());
        if (rendered.empty()) {
            return;
        }
        for (std::size_t i = 0; i < rendered.size(); ++i) {
            frames[i].left += rendered[i].left;
            frames[i].right += rendered[i].right;
        }
        frames = frames.subspan(rendered.size());
    }
}

// There is no MIDI input.
std::optional<u8> midicom_read() {
    return std::nullopt;
}

u8 midicom_status() {
    return 0;
}

// The stream must have dropped its sources by now.
void midicom_release(MidiOutState& out) {
    midisynth_destroy(out.synth);
}

class MidiOutDevice final : public CommDevice {
public:
    explicit MidiOutDevice(const ToneBank& bank) : CommDevice(CommKind::MidiOut) {
        out_.synth = midisynth_create(bank);
        std::ranges::fill(bytes_of(out_.slots), kNotSeen);
        snd_add_stream<midicom_render>(*out_.synth);
    }
    ~MidiOutDevice() override { midicom_release(out_); }

    std::optional<u8> read() override { return midicom_read(); }
    u32 write(u8 byte) override { return midicom_write(out_, byte); }
    u8 status() override { return midicom_status(); }
    bool message(CommMessage message, CommStateBlock* block) override {
        return midicom_message(out_, message, block);
    }

private:
    MidiOutState out_;
};

}  // namespace

void midicom_init_controller_map() {
    auto& map = midi_module.controller_map;
    map = {};
    for (std::size_t i = 0; i < kSavedControllers.size(); ++i) {
        map[kSavedControllers[i]] = i + 1;
    }
    map[midi::kBankSelectLow] = map[midi::kBankSelect];
}

void midicom_load_module(u32 rate) {
    if (rate == 0 || rate == midi_module.rate) {
        return;
    }
    midicom_unload_module();
    midi_module.rate = rate;
    midi_module.bank = tonebank_create(rate);
    if (midi_module.bank) {
        tonebank_load_all(*midi_module.bank);
    }
}

void midicom_unload_module() {
    tonebank_destroy(midi_module.bank);
    midi_module.rate = 0;
}

CommHandle midicom_create() {
    return midi_module.bank ? std::make_unique<MidiOutDevice>(*midi_module.bank) : nullptr;
}

}  // namespace mge
