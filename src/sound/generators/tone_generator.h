// The organ chip of the PC-9801-14: eight square waves. Channels 0 and 1 are heard plain on both sides;
// channels 2-4 (left) and 5-7 (right) each sound four octaves at once. Not emulated: the envelopes.

#pragma once

#include <array>
#include <span>

#include "sound/stream/sound_stream.h"

namespace mge {

constexpr unsigned kToneChannelCount = 8;

struct ToneChannel {
    u32 step;
    u32 phase;
};

struct ToneGenState {
    std::array<ToneChannel, kToneChannelCount> channels;
    u32 enable_mask;
};

extern ToneGenState tone_generator;

void tgen_init(u32 rate);
// The left and right levels of the plain channels, then the levels of the four octaves, highest first.
void tgen_set_volume(std::span<const u8, 6> volumes);
void tgen_reset();

// Bits 4-5 of the key are the octave and bits 0-3 the note, from 1 for A.
void tgen_set_key(unsigned channel, u8 key);
void tgen_set_enable(u8 mask);

void tgen_mix(ToneGenState& state, std::span<MixFrame> frames);

}  // namespace mge
