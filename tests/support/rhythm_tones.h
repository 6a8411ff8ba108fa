// WAVE files of the test's own for the OPNA's rhythm instruments: tones of known pitch and length, each file
// of another rate and form.

#pragma once

#include <cmath>
#include <numbers>

#include "support/wav.h"

namespace mge::test {

// The tone of each instrument's file, in the chip's order, and the form of the file.
struct Tone {
    const char* file;
    double hz;
    double seconds;
    u32 rate;
    u16 bits;
    u16 channels;
};
inline constexpr Tone kTones[] = {
    {"2608_bd.wav", 300, 0.4, 44100, 16, 1},   {"2608_sd.wav", 500, 0.08, 22050, 8, 1},
    {"2608_top.wav", 1000, 0.1, 32000, 16, 2}, {"2608_hh.wav", 2000, 0.06, 48000, 16, 1},
    {"2608_tom.wav", 400, 0.12, 11025, 16, 1}, {"2608_rim.wav", 800, 0.07, 16000, 16, 1},
};

inline constexpr double kToneAmplitude = 31 * 256;  // what 8 bits hold exactly too

inline Bytes tone_file(const Tone& tone) {
    const auto frames = static_cast<std::size_t>(std::lround(tone.seconds * tone.rate));
    WavFile file{.channels = tone.channels,
                 .rate = tone.rate,
                 .block_align = static_cast<u16>(tone.bits / 8 * tone.channels),
                 .bits = tone.bits};
    for (std::size_t i = 0; i < frames; ++i) {
        const double wave = std::sin(2 * std::numbers::pi * tone.hz * static_cast<double>(i) / tone.rate);
        for (u16 c = 0; c < tone.channels; ++c) {
            if (tone.bits == 8) {
                file.data.push_back(static_cast<u8>(128 + std::lround(31 * wave)));
            } else {
                const auto sample = static_cast<s16>(std::lround(kToneAmplitude * wave));
                file.data.push_back(static_cast<u8>(sample));
                file.data.push_back(static_cast<u8>(sample >> 8));
            }
        }
    }
    return file.image();
}

}  // namespace mge::test
