// Listening to the machine: capture of what the host would play, and measurements on it.
//
//     const Recording heard = record_audio(rig, 0.5);
//     EXPECT_NEAR(heard.left.pitch(), 440, 0.5);
//     EXPECT_EQ(heard.right.peak(), 0);

#pragma once

#include <functional>
#include <span>
#include <vector>

#include "base/types.h"

namespace mge::test {

class Rig;

// One channel. Levels are in 16-bit units.
struct Signal {
    u32 rate = 0;
    std::vector<s16> samples;

    // The stretch between two times, in seconds.
    [[nodiscard]] Signal part(double from, double to) const;

    // In Hz, from the upward crossings of the mean: for a wave that has one in each period. 0 without two.
    [[nodiscard]] double pitch() const;
    // The amplitude of the sine wave of this frequency that the signal holds.
    [[nodiscard]] double level_at(double hz) const;
    [[nodiscard]] double rms() const;
    [[nodiscard]] int peak() const;
    // The seconds from the first to the last sample beyond the threshold.
    [[nodiscard]] double duration(int threshold = 0) const;
    // The first time between two, in seconds from the start, at which a sample is beyond the threshold; -1
    // when none is.
    [[nodiscard]] double onset(double from, double to, int threshold) const;
    [[nodiscard]] double seconds() const { return static_cast<double>(samples.size()) / rate; }
};

struct Recording {
    Signal left;
    Signal right;

    // From left, right, left, ...
    static Recording from_samples(std::span<const s16> samples, u32 rate);
};

// Where a sound is heard: a stretch of 10 ms windows whose peak is above a level, joined across gaps shorter
// than 0.1 s. In seconds from the start.
struct Stretch {
    double from;
    double to;
};
std::vector<Stretch> sounding(const Signal& signal, int level);
// The same where either side is loud.
std::vector<Stretch> sounding(const Recording& heard, int level);

// What is played from the present emulated time on. The machine runs up to one output block longer.
Recording record_audio(Rig& rig, double seconds);
// The same where something else lets emulated time pass: `advance` lets up to 100 ms pass and syncs the
// stream.
Recording record_audio(const std::function<void()>& advance, double seconds);

}  // namespace mge::test
