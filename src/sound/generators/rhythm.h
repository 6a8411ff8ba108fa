// The OPNA's six rhythm instruments, played from the user's WAVE files. An instrument without one is silent.

#pragma once

#include <array>

#include "sound/stream/sample_player.h"

namespace mge {

constexpr unsigned kRhythmVoiceCount = 6;

constexpr u8 kRhythmRegKey = 0x10;
constexpr u8 kRhythmRegTotalLevel = 0x11;
constexpr u8 kRhythmRegFirstInstrument = 0x18;  // pan and level, one register an instrument

// Not saved: the levels come back from the board's register image, and no drum is resumed halfway.
struct RhythmSet {
    SampleSet samples;
    u32 total_att;
    std::array<u8, kRhythmVoiceCount> inst_att;
};

extern RhythmSet rhythm_set;

void rhy_init(u32 rate);
void rhy_set_volume(u32 volume);
void rhy_free_samples();

void rhy_reset(RhythmSet& set);
// Loads the files that are not loaded yet and registers the set with the stream.
void rhy_bind(RhythmSet& set);

void rhy_write_register(RhythmSet& set, u8 reg, u8 value);

}  // namespace mge
