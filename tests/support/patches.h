// Builds GF1 patch files, sound or otherwise.

#pragma once

#include <array>
#include <span>
#include <vector>

#include "support/files.h"

namespace mge::test {

// The fields of a sample's header as the file holds them: loop points in bytes, frequencies in 1/1000 Hz.
struct PatchSample {
    Bytes data{};
    u8 modes = 0x01;  // the kMode... bits of synth/gf1_patch.h
    u32 loop_start = 0;
    u32 loop_end = 0;
    u8 fractions = 0;
    u16 rate = 44100;
    u32 low_frequency = 0;
    u32 high_frequency = 20'000'000;
    u32 root_frequency = 440'000;
    u8 panning = 7;
    std::array<u8, 6> envelope_rates{};
    std::array<u8, 6> envelope_offsets{};
};

Bytes patch_file(const std::vector<PatchSample>& samples);

Bytes pcm16_bytes(std::span<const s16> values);

// A second of 440 Hz at its root, note 69, looped whole. Its envelope takes about 10 ms to rise or to fall.
PatchSample sine_sample();

// A "timidity.cfg" with that sample as program 0 and as drum 69.
void put_sine_bank(const TempDir& dir);

constexpr const char* kFreepats = "/etc/timidity/freepats.cfg";

// The "timidity.cfg" that a first run gets. False when freepats is not installed.
bool put_freepats_bank(const TempDir& dir);

}  // namespace mge::test
