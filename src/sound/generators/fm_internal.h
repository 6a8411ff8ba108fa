// The records that the FM generator's three files share: fm_tables.cpp builds the tables, fm.cpp decodes the
// registers into the channels, and fm_mix.cpp sounds them.

#pragma once

#include <array>

#include "sound/generators/fm.h"

namespace mge {

// The generator runs at 256/203 of the output rate: at 44100 Hz, close to the chip's own 55466 Hz.
constexpr int kFmFrameBits = 8;
constexpr s32 kFmFrameLength = 1 << kFmFrameBits;
constexpr s32 kFmSampleLength = 203;

// FmParams::volume is a factor in these fractional bits.
constexpr int kFmVolumeBits = 11;

// An envelope is a 16.16 position on a curve of 256 steps: the attack is its first half, the fall its second.
constexpr u32 kEnvelopeFall = 0x800000;
constexpr u32 kEnvelopeEnd = 0x1000000;
constexpr u32 kEnvelopeNever = kEnvelopeEnd + 1;

struct FmParams {
    s32 resample_step;  // an internal sample, in 1/256 of an output frame
    s32 volume;
    u32 rate_shift;  // scales an F-number to a phase step
};
// FmParams::rate_shift at an output rate of 44100 Hz; one more for each halving of the rate.
constexpr u32 kFmRateShiftAt44100 = 4;

using FmDetuneRow = std::array<s32, 32>;  // by key code
using FmRateTable = std::array<u32, 94>;  // envelope steps by twice the rate plus the key scaling

struct FmTables {
    std::array<s32, 256> sine;
    std::array<s32, 128> level;      // 0.75 dB a step
    std::array<s32, 257> env_curve;  // the attenuation, in those steps
    std::array<FmDetuneRow, 8> detune;
    FmRateTable attack_rate;
    FmRateTable decay_rate;
};

enum class EnvelopeState : u8 { Off, Release, Sustain, Decay, Attack };

// The row of a rate of 0, at any key scaling.
inline constexpr std::array<u32, 32> kFmZeroRates{};

// One operator.
struct FmSlot {
    u8 detune_row = 0;
    s32 volume = 0;
    u32 sustain_level = 0;
    // Rows of the rate tables, indexed by `ksr`.
    const u32* attack_table = kFmZeroRates.data();
    const u32* decay_table = kFmZeroRates.data();
    const u32* sustain_table = kFmZeroRates.data();
    const u32* release_table = kFmZeroRates.data();
    u32 phase = 0;  // bits 12-19 index the sine
    u32 phase_step = 0;
    u32 multiple = 0;  // twice the chip's factor
    u8 ks_shift = 0;
    EnvelopeState env_state = EnvelopeState::Off;
    u8 ksr = 0;
    bool ssg_hold = false;
    u32 env_counter = kEnvelopeEnd;
    u32 env_end = kEnvelopeNever;  // of the current state
    u32 env_step = 0;
    bool am_on = false;  // the LFO sways its level

    [[nodiscard]] u32 attack_step() const { return attack_table[ksr]; }
    [[nodiscard]] u32 decay_step() const { return decay_table[ksr]; }
    [[nodiscard]] u32 sustain_step() const { return ssg_hold ? 0 : sustain_table[ksr]; }
    [[nodiscard]] u32 release_step() const { return release_table[ksr]; }

    void enter(EnvelopeState state, u32 counter, u32 end, u32 step) {
        env_state = state;
        env_counter = counter;
        env_end = end;
        env_step = step;
    }
    void fall_silent(EnvelopeState state) { enter(state, kEnvelopeEnd, kEnvelopeNever, 0); }
};

// Where an operator's output goes: into the modulation of a later operator of its channel, into that of all
// three, or out to be heard.
enum class FmRoute : u8 { To2, To3, To4, ToAllInputs, Out };

// By algorithm, the routes of operators 1-4.
constexpr std::array<std::array<FmRoute, 4>, 8> kFmAlgorithms{{
    {FmRoute::To2, FmRoute::To3, FmRoute::To4, FmRoute::Out},
    {FmRoute::To3, FmRoute::To3, FmRoute::To4, FmRoute::Out},
    {FmRoute::To4, FmRoute::To3, FmRoute::To4, FmRoute::Out},
    {FmRoute::To2, FmRoute::To4, FmRoute::To4, FmRoute::Out},
    {FmRoute::To2, FmRoute::Out, FmRoute::To4, FmRoute::Out},
    {FmRoute::ToAllInputs, FmRoute::Out, FmRoute::Out, FmRoute::Out},
    {FmRoute::To2, FmRoute::Out, FmRoute::Out, FmRoute::Out},
    {FmRoute::Out, FmRoute::Out, FmRoute::Out, FmRoute::Out},
}};

// Where a channel's carriers are added, by its pan.
using FmOutput = s32 FmControl::*;

struct FmPitch {
    u32 freq = 0;  // the F-number, scaled by its block
    u8 key_code = 0;
    u8 fnum_latch = 0;  // the block and the F-number's top bits, waiting for its low byte
};

struct FmChannel {
    std::array<FmSlot, 4> slots{};
    FmOutput output = &FmControl::out_centre;
    u8 algorithm = 0;     // of kFmAlgorithms
    u8 fb_shift = 0;      // 0: no feedback
    u8 key_mask = 0;      // a bit for each operator that is held down or still sounds
    u8 carrier_mask = 0;  // and for each that is heard
    s32 feedback = 0;     // the first operator's last output
    FmPitch pitch;
    std::array<FmPitch, 3> special{};  // registers A8h-AAh, for ch3_mode
    u8 pan = 0;
    u8 ams = 0;  // the LFO's depths: of level, 0-3
    u8 pms = 0;  // and of pitch, 0-7
    u8 lfo = 0;  // whose chip's LFO sways it
    u8 ch3_mode = 0;
    bool stereo = false;
};

// An OPNA's LFO: a 7-bit position that steps every `period` samples of a 44.1 kHz output's internal rate
// while it runs, and stays at 0 otherwise.
struct FmLfo {
    bool running = false;
    u32 period = 1;
    u32 count = 0;
    u32 position = 0;
};
constexpr unsigned kFmLfoCount = 2;  // one for each chip
// The LFO of the channels of an OPN, which has none: it never runs.
constexpr u8 kFmNoLfo = kFmLfoCount;

extern FmParams fm_params;
extern std::array<FmLfo, kFmLfoCount + 1> fm_lfos;
extern FmTables fm_tables;
extern std::array<FmChannel, kFmChannelCount> fm_channels;

}  // namespace mge
