// The FM generator's registers. They are kept decoded only; the boards keep what the guest wrote.

#include "sound/generators/fm.h"

#include <algorithm>

#include "sound/generators/fm_internal.h"

namespace mge {

FmControl fm_control;
std::array<FmChannel, kFmChannelCount> fm_channels;
std::array<FmLfo, kFmLfoCount + 1> fm_lfos;

namespace {

constexpr u8 kCh3ModeBits = 0xC0;

// The registers take the operators in the order 1, 3, 2, 4.
constexpr std::array<u8, 4> kSlotOfRegister{0, 2, 1, 3};
// In ch3_mode the first three operators take their pitch from registers A9h, AAh and A8h.
constexpr std::array<u8, 3> kSpecialOfSlot{1, 2, 0};
// The key code's low bits, by the F-number's top four.
constexpr std::array<u8, 16> kNoteOfFnum{0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

void fm_update_routing(FmChannel& channel) {
    channel.output = &FmControl::out_centre;
    if (channel.stereo && channel.pan == kFmPanLeft) {
        channel.output = &FmControl::out_left;
    } else if (channel.stereo && channel.pan == kFmPanRight) {
        channel.output = &FmControl::out_right;
    } else if (channel.stereo && channel.pan == 0) {
        // The chip's output switches are both open: the channel runs on, unheard. Drivers mute so.
        channel.output = &FmControl::out_muted;
    }
    const auto& routes = kFmAlgorithms[channel.algorithm];
    channel.carrier_mask = 0;
    for (unsigned n = 0; n < routes.size(); ++n) {
        if (routes[n] == FmRoute::Out) {
            channel.carrier_mask |= 1U << n;
        }
    }
    // An operator still keyed that the new algorithm lets be heard wakes the mixer, as a key stroke does.
    if ((channel.key_mask & channel.carrier_mask) != 0) {
        ++fm_control.activity;
    }
}

// A new key scaling leaves the running stretch of an envelope at its old speed.
void fm_update_channel(FmChannel& channel) {
    for (unsigned n = 0; n < channel.slots.size(); ++n) {
        const bool special = channel.ch3_mode != 0 && n < kSpecialOfSlot.size();
        const FmPitch& pitch = special ? channel.special[kSpecialOfSlot[n]] : channel.pitch;
        FmSlot& slot = channel.slots[n];
        slot.phase_step = (pitch.freq + fm_tables.detune[slot.detune_row][pitch.key_code]) * slot.multiple;
        slot.ksr = pitch.key_code >> slot.ks_shift;
    }
}

void set_pitch(FmPitch& pitch, u8 low) {
    const u32 fnum = make_word(low, pitch.fnum_latch & 7);
    const u32 block = pitch.fnum_latch >> 3;
    pitch.key_code = kNoteOfFnum[fnum >> 7] | block << 2;
    pitch.freq = (fnum << (block + fm_params.rate_shift)) >> 6;
}

const u32* rate_row(const FmRateTable& table, u8 value) {
    const unsigned rate = value & 0x1F;
    return rate == 0 ? kFmZeroRates.data() : &table[2 * rate];
}

// A new rate takes effect at once on an envelope that is in the state to which it belongs.
void change_speed(FmSlot& slot, EnvelopeState state, u32 step) {
    if (slot.env_state == state) {
        slot.env_step = step;
    }
}

void write_level_and_release(FmSlot& slot, u8 value) {
    constexpr u32 kSustainStep = 4 << 16;  // 3 dB: four steps of the curve
    // 3 dB a step, but the last is 93 dB.
    const u32 steps = value >> 4 == 15 ? 31 : value >> 4;
    slot.sustain_level = kEnvelopeFall + steps * kSustainStep;
    // The chip compares its decay with the sustain level as it goes: a new level moves the decay's end, and
    // one that the decay has passed already starts the sustain where the decay stands. Jumping to the new
    // level instead would bring a note that had all but died back at full loudness.
    if (slot.env_state == EnvelopeState::Decay) {
        if (slot.env_counter >= slot.sustain_level) {
            slot.enter(EnvelopeState::Sustain, slot.env_counter, kEnvelopeEnd, slot.sustain_step());
        } else {
            slot.env_end = slot.sustain_level;
        }
    }
    // The 4-bit release rate R runs as the 5-bit rate 2R + 1 does: see rate_row.
    slot.release_table = &fm_tables.decay_rate[2 + 4 * (value & 0x0F)];
    change_speed(slot, EnvelopeState::Release, slot.release_step());
    // This is how drivers cut a note off.
    if (value == 0xFF && slot.env_state == EnvelopeState::Release) {
        slot.fall_silent(EnvelopeState::Off);
    }
}

void write_slot(FmChannel& channel, u8 reg, u8 value) {
    FmSlot& slot = channel.slots[kSlotOfRegister[reg >> 2 & 3]];
    const u8 low = value & 0x0F;
    switch (reg & 0xF0) {
        case kFmRegDetuneMultiple:
            slot.multiple = low == 0 ? 1 : 2 * low;
            slot.detune_row = value >> 4 & 7;
            fm_update_channel(channel);
            break;
        case kFmRegTotalLevel:
            slot.volume = 127 - (value & 0x7F);
            break;
        case kFmRegScaleAttack:
            slot.ks_shift = 3 - (value >> 6);
            slot.attack_table = rate_row(fm_tables.attack_rate, value);
            change_speed(slot, EnvelopeState::Attack, slot.attack_step());
            fm_update_channel(channel);
            break;
        case kFmRegDecay:
            slot.am_on = (value & 0x80) != 0;
            slot.decay_table = rate_row(fm_tables.decay_rate, value);
            change_speed(slot, EnvelopeState::Decay, slot.decay_step());
            break;
        case kFmRegSustain:
            slot.sustain_table = rate_row(fm_tables.decay_rate, value);
            change_speed(slot, EnvelopeState::Sustain, slot.sustain_step());
            fm_update_channel(channel);
            break;
        case kFmRegLevelRelease:
            write_level_and_release(slot, value);
            break;
        case kFmRegSsgEnvelope:
            slot.ssg_hold = low == 0x0B || low == 0x0D;
            change_speed(slot, EnvelopeState::Sustain, slot.sustain_step());
            fm_update_channel(channel);
            break;
        default:
            break;
    }
}

void write_register(unsigned channel_base, u8 reg, u8 value) {
    const unsigned index = reg & 3;
    if (index >= kFmBankChannels) {
        return;
    }
    FmChannel& channel = fm_channels[channel_base + index];
    FmChannel& third = fm_channels[channel_base + kFmThirdChannel];
    switch (reg & 0xFC) {
        case kFmRegFnumLow:
            set_pitch(channel.pitch, value);
            fm_update_channel(channel);
            break;
        case kFmRegFnumHigh:
            channel.pitch.fnum_latch = value & 0x3F;
            break;
        case kFmRegSpecialLow:
            set_pitch(third.special[index], value);
            fm_update_channel(third);
            break;
        case kFmRegSpecialHigh:
            third.special[index].fnum_latch = value & 0x3F;
            break;
        case kFmRegAlgorithm: {
            const unsigned feedback = value >> 3 & 7;
            channel.algorithm = value & 7;
            channel.fb_shift = feedback == 0 ? 0 : 8 - feedback;
            fm_update_routing(channel);
            break;
        }
        case kFmRegPan:
            channel.pan = value & kFmPanBoth;
            channel.ams = value >> 4 & 3;
            channel.pms = value & 7;
            fm_update_routing(channel);
            break;
        default:
            write_slot(channel, reg, value);
            break;
    }
}

bool is_held(const FmSlot& slot) {
    return slot.env_state != EnvelopeState::Off && slot.env_state != EnvelopeState::Release;
}

// From the attack, the release goes on at the point of the fall that is as loud.
void release(FmSlot& slot) {
    const u32 counter = slot.env_counter < kEnvelopeFall
                            ? kEnvelopeFall + (fm_tables.env_curve[slot.env_counter >> 16] << 16)
                            : slot.env_counter;
    slot.enter(EnvelopeState::Release, counter, kEnvelopeEnd, slot.release_step());
}

// The chip's attack starts from the level at which the key finds the envelope: a note keyed off and on
// again at once, as drivers retrigger one, goes on loud and does not sink to silence first. The curve here
// reaches full level before the attack's end; a note found at full level starts at that end.
u32 attack_start(const FmSlot& slot) {
    constexpr u32 kFallIndex = kEnvelopeFall >> 16;
    const u32 index = slot.env_counter >> 16;
    const s32 attenuation =
        index < kFallIndex ? fm_tables.env_curve[index] : static_cast<s32>(index - kFallIndex);
    const auto attack = std::span(fm_tables.env_curve).first(kFallIndex);
    const auto quieter =
        std::ranges::partition_point(attack, [attenuation](s32 step) { return step >= attenuation; });
    return static_cast<u32>(std::max<std::ptrdiff_t>(quieter - attack.begin() - 1, 0)) << 16;
}

}  // namespace

FmSavedKeys fm_save_keys() {
    FmSavedKeys saved{fm_control.key_state, {}};
    for (unsigned bank = 0; bank < saved.ch3_mode.size(); ++bank) {
        saved.ch3_mode[bank] = fm_channels[bank * kFmBankChannels + kFmThirdChannel].ch3_mode;
    }
    return saved;
}

void fm_restore_keys(const FmSavedKeys& saved) {
    fm_control.key_state = saved.key_state;
    for (unsigned bank = 0; bank < saved.ch3_mode.size(); ++bank) {
        fm_set_ch3_mode(bank * kFmBankChannels + kFmThirdChannel, saved.ch3_mode[bank]);
    }
}

void fm_reset() {
    const SoundLock lock;
    fm_control = {};
    fm_control.channel_count = kFmBankChannels;
    fm_channels = {};
    fm_lfos = {};
    // Until an OPNA's register 22h is given them: the 26K's channels beside an 86 must not sway with its LFO.
    for (FmChannel& channel : fm_channels) {
        channel.lfo = kFmNoLfo;
    }
    for (unsigned reg = kFmFirstRegister; reg < kFmRegistersEnd; ++reg) {
        for (unsigned base = 0; base < kFmChannelCount; base += kFmBankChannels) {
            write_register(base, reg, 0xFF);
        }
    }
}

void fm_set_channels(u32 count, u32 mask) {
    const SoundChange change;
    fm_control.channel_count = count;
    for (unsigned n = 0; n < kFmChannelCount; ++n) {
        if ((mask >> n & 1) != 0) {
            fm_channels[n].stereo = (mask & kFmStereo) != 0;
            fm_update_routing(fm_channels[n]);
        }
    }
}

void fm_write_register(unsigned channel_base, u8 reg, u8 value) {
    const SoundChange change;
    write_register(channel_base, reg, value);
}

void fm_set_key(unsigned channel, u8 value) {
    const SoundChange change;
    FmChannel& keyed = fm_channels[channel];
    const unsigned keys = value >> 4;
    // A channel with no carrier sounding is not mixed, and the envelopes of its other operators stand where
    // they were when it fell silent, while the chip's went on releasing. Their levels are stale: they attack
    // from silence, as a modulator released long enough ago does on the chip, not at the brightness it had.
    const bool stood_still = (keyed.key_mask & keyed.carrier_mask) == 0;
    fm_control.key_state[channel] = value;
    ++fm_control.activity;
    keyed.key_mask |= keys;
    for (unsigned n = 0; n < keyed.slots.size(); ++n) {
        FmSlot& slot = keyed.slots[n];
        const bool down = (keys >> n & 1) != 0;
        if (down && !is_held(slot)) {
            slot.phase = 0;
            const u32 start = stood_still ? 0 : attack_start(slot);
            slot.enter(EnvelopeState::Attack, start, kEnvelopeFall, slot.attack_step());
            if (n == 0) {
                keyed.feedback = 0;
            }
        } else if (!down && is_held(slot)) {
            release(slot);
        }
    }
}

// The operators take their new pitches at once. Register 27h is written often, for the timers' sake.
void fm_set_ch3_mode(unsigned channel, u8 value) {
    FmChannel& third = fm_channels[channel];
    if ((value & kCh3ModeBits) == third.ch3_mode) {
        return;
    }
    const SoundChange change;
    third.ch3_mode = value & kCh3ModeBits;
    fm_update_channel(third);
}

// Samples a step of the LFO takes at each speed, at the internal rate of a 44.1 kHz output: 128 steps make
// 3.98, 5.56, 6.02, 6.37, 6.88, 9.63, 48.1 and 72.2 Hz. (The chip's counter runs from 0 up to one less,
// which is where the data sheets' smaller figures come from.) At the lower rates each sample counts for
// two or four of these, so that the speeds stay as they are.
void fm_set_lfo(unsigned channel_base, u8 value) {
    constexpr std::array<u32, 8> kStepSamples{109, 78, 72, 68, 63, 45, 9, 6};
    constexpr u8 kLfoRun = 0x08;
    const SoundChange change;
    const unsigned index = channel_base >= kFmOpnaChannels ? 1 : 0;
    FmLfo& lfo = fm_lfos[index];
    lfo.running = (value & kLfoRun) != 0;
    lfo.period = kStepSamples[value & 7];
    lfo.count = std::min(lfo.count, lfo.period - 1);  // a new speed steps on from where the old one stood
    if (!lfo.running) {
        lfo.count = lfo.position = 0;
    }
    for (unsigned n = channel_base; n < std::min(channel_base + kFmOpnaChannels, kFmChannelCount); ++n) {
        fm_channels[n].lfo = static_cast<u8>(index);
    }
}

}  // namespace mge
