// Instruments from GF1 patch files, in the one form that the voices play.

#pragma once

#include <array>
#include <memory>
#include <vector>

#include "base/types.h"

namespace mge {

struct ToneBank;
struct ToneEntry;

// Positions in a sample are in 20.12 fixed point.
constexpr int kFractionBits = 12;
constexpr s32 kFractionMask = (1 << kFractionBits) - 1;

constexpr unsigned kEnvelopeStages = 6;
// Envelope levels are in 8.16 fixed point: the whole part is an offset byte of the file.
constexpr int kEnvelopeFractionBits = 16;

// Gf1Sample::modes.
constexpr u8 kMode16Bit = 0x01;
constexpr u8 kModeUnsigned = 0x02;
constexpr u8 kModeLooping = 0x04;
constexpr u8 kModeBidirectional = 0x08;
constexpr u8 kModeReverse = 0x10;
constexpr u8 kModeSustain = 0x20;
constexpr u8 kModeEnvelope = 0x40;

// Frequencies are in 1/1000 Hz.
struct Gf1Sample {
    std::vector<s16> data;  // and a 0 behind the last, to interpolate towards
    s32 loop_start = 0;     // neither lies beyond the data, but they may be in the wrong order
    s32 loop_end = 0;
    s32 length = 0;
    s32 sample_rate = 0;  // 0: pre-tuned, to be played as it is
    s32 low_frequency = 0;
    s32 high_frequency = 0;
    s32 root_frequency = 0;
    std::array<s32, kEnvelopeStages> envelope_rates{};
    std::array<s32, kEnvelopeStages> envelope_offsets{};
    s32 amplitude = 0;  // 128 is unity
    u8 modes = 0;
    u8 pan = 0;

    [[nodiscard]] bool has_envelope() const { return (modes & kModeEnvelope) != 0; }
};

struct Gf1Instrument {
    s32 fixed_frequency = 0;         // if not 0, every key sounds this
    std::vector<Gf1Sample> samples;  // at least one
};

using Gf1InstrumentPtr = std::unique_ptr<Gf1Instrument>;

// Of a MIDI note, 0-127.
s32 note_frequency(u8 note);

// Null when the entry names no patch, or one that is missing or unsound.
Gf1InstrumentPtr gf1_load(const ToneBank& bank, const ToneEntry& entry);
void gf1_free(Gf1InstrumentPtr& instrument);

}  // namespace mge
