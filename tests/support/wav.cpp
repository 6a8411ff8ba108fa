/*
 * Builds WAV images in memory and makes sample data for tests. An image grows from the inside out:
 * each chunk's body is finished before its header is written, because the header holds the body's
 * size. The sample makers stand apart from this and return plain vectors.
 */
#include "support/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace mge::test {

namespace {

// Each value takes the width of its type, so the argument types fix the layout of a header. The
// comma fold keeps the argument order.
template <typename... Values>
void append(Bytes& bytes, const Values&... values) {
    const auto append_one = [&bytes](std::span<const u8> value) {
        for (const u8 byte : value) {
            bytes.push_back(byte);
        }
    };
    (append_one(bytes_of(values)), ...);
}

void append_chunk(Bytes& bytes, std::string_view id, const Bytes& body) {
    append(bytes, four_cc(id), static_cast<u32>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
}

}  // namespace

Bytes WavFile::image() const {
    Bytes description;
    append(description, format, channels, rate, u32{rate * block_align}, block_align, bits);
    for (const s16 word : format_extension) {
        append(description, word);
    }
    Bytes wave;
    append(wave, four_cc("WAVE"));
    append_chunk(wave, "fmt ", description);
    wave.insert(wave.end(), between.begin(), between.end());
    append_chunk(wave, "data", data);
    Bytes file;
    append_chunk(file, "RIFF", wave);
    return file;
}

WavFile pcm16_wav(std::span<const s16> samples, u32 rate, u16 channels) {
    WavFile file{.channels = channels, .rate = rate, .block_align = static_cast<u16>(2 * channels)};
    for (const s16 sample : samples) {
        append(file.data, sample);
    }
    return file;
}

// The amplitude must fit in 16 bits. At 44100, 441 Hz repeats every 100 frames.
std::vector<s16> sine_wave(double hz, double amplitude, u32 rate, std::size_t frames) {
    std::vector<s16> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] =
            static_cast<s16>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
    }
    return samples;
}

Bytes encode_adpcm(const std::vector<s16>& samples) {
    constexpr int kFactors[] = {57, 57, 57, 57, 77, 102, 128, 153};
    Bytes bytes(samples.size() / 2);
    int predicted = 0;
    int step = 127;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int error = samples[i] - predicted;
        const int size = std::min(7, std::abs(error) * 4 / step);
        // Tracks the value rebuilt from the codes, so errors do not add up. A first sample of 1000
        // gives size 7, predicted 127 * 15 / 8 = 238, and then step 303.
        predicted += (error < 0 ? -1 : 1) * (step * (2 * size + 1) / 8);
        step = std::clamp(step * kFactors[size] / 64, 127, 24576);
        bytes[i / 2] |= ((error < 0 ? 8 : 0) | size) << (i % 2 == 0 ? 4 : 0);
    }
    return bytes;
}

}  // namespace mge::test
