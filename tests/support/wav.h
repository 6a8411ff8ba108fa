// Builds RIFF WAVE images, sound or otherwise.

#pragma once

#include <span>
#include <vector>

#include "support/files.h"

namespace mge::test {

struct WavFile {
    u16 format = 1;  // 1 PCM, 2 Microsoft ADPCM, 11h IMA ADPCM
    u16 channels = 1;
    u32 rate = 22050;
    u16 block_align = 2;
    u16 bits = 16;
    std::vector<s16> format_extension{};  // the words that end the "fmt " chunk
    Bytes between{};                      // whole chunks, put before the data
    Bytes data{};

    [[nodiscard]] Bytes image() const;
};

WavFile pcm16_wav(std::span<const s16> samples, u32 rate, u16 channels = 1);

std::vector<s16> sine_wave(double hz, double amplitude, u32 rate, std::size_t frames);

// The OPNA's 4-bit ADPCM of the samples, two to a byte with the first in the high half, by the encoder of the
// chip's manual.
Bytes encode_adpcm(const std::vector<s16>& samples);

}  // namespace mge::test
