// Reads a RIFF WAVE image (PCM, Microsoft ADPCM or IMA ADPCM) as 16-bit samples at a rate of the caller's
// choice.

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/types.h"

namespace mge {

struct WavReader {
    // The file. The image must outlive the reader.
    u32 rate = 0;
    u32 channels = 0;
    u32 bits = 0;
    u32 block_frames = 0;
    u32 block_bytes = 0;
    std::span<const u8> data;                     // what is left to decode
    std::vector<std::array<s16, 2>> codec_param;  // Microsoft ADPCM's predictor coefficients
    u32 (*decode)(WavReader& reader) = nullptr;   // fills `decoded` with a block; returns its frames

    // The current block, as interleaved 16-bit samples.
    std::vector<s16> decoded;
    std::size_t in_pos = 0;
    u32 in_frames = 0;

    // The rate conversion. Positions are in 1/4096 of an output frame.
    u32 out_channels = 0;
    s32 step = 0;  // the length of an input frame
    s32 frac = 0;
    std::array<s32, 2> acc{};  // the running sum when thinning out, the previous frame when filling in
    bool (*convert)(WavReader& reader, std::array<s32, 2>& out) = nullptr;  // false: the block is used up
};

// The reader starts out delivering the file's own rate and channels. Empty for a file that cannot be read.
std::optional<WavReader> wav_open(std::span<const u8> image);
void wav_close(std::optional<WavReader>& reader);

// Rates from 8000 to 96000 Hz, one or two channels.
bool wav_set_output(WavReader& reader, u32 out_rate, u32 out_channels);

// Delivers whole frames. Returns the number of samples written, which is 0 at the end of the file.
std::size_t wav_read(WavReader& reader, std::span<s16> out);

}  // namespace mge
