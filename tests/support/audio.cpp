/*
 * Records what the emulated machine plays and measures it. record_audio takes turns between
 * letting emulated time pass and pulling whole blocks of interleaved samples, then cuts off what
 * was queued before the call and splits the rest into one Signal for each side. The measurements
 * work on a Signal's 16-bit samples and turn positions into seconds or Hz through its rate.
 * sounding goes over a signal, or both sides of a recording, in 10 ms windows and joins the loud
 * ones into stretches.
 */
#include "support/audio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>

#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"
#include "support/rig.h"

namespace mge::test {

Signal Signal::part(double from, double to) const {
    const auto at = [&](double seconds) {
        // A time past the end is cut to the end, so a part can be shorter than asked for, or
        // empty. At 44100 Hz, 0.01 s is sample 441. Times must not be negative, nor `from` later
        // than `to`.
        return samples.begin() + std::min<std::size_t>(std::lround(seconds * rate), samples.size());
    };
    return {rate, {at(from), at(to)}};
}

double Signal::pitch() const {
    if (samples.empty()) {
        return 0;
    }
    const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / samples.size();
    // A crossing counts only after a real trough, so that ripple on the wave makes none.
    const double trough = mean - (mean - std::ranges::min(samples)) / 4;
    std::vector<double> crossings;
    bool was_low = false;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        was_low = was_low || samples[i - 1] < trough;
        if (was_low && samples[i] >= mean) {
            // The crossing is placed between the two samples by a straight line: with a mean of 0,
            // -100 at 9 and 300 at 10 give 10 - 300/400 = 9.25.
            crossings.push_back(i - (samples[i] - mean) / (samples[i] - samples[i - 1]));
            was_low = false;
        }
    }
    // n crossings span n - 1 periods: at 44100 Hz, crossings at 0, 100 and 200 give 44100 * 2 /
    // 200 = 441 Hz.
    return crossings.size() < 2 ? 0
                                : rate * (crossings.size() - 1.0) / (crossings.back() - crossings.front());
}

double Signal::level_at(double hz) const {
    std::complex<double> sum;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The window fades both ends, so that a wave cut off in mid-period spreads little into
        // other frequencies. Its mean is 1, so it leaves the level as it is.
        const double window = 1 - std::cos(2 * std::numbers::pi * i / samples.size());
        sum += samples[i] * window * std::polar(1.0, 2 * std::numbers::pi * hz * i / rate);
    }
    return samples.empty() ? 0 : 2 * std::abs(sum) / samples.size();
}

double Signal::rms() const {
    // The 0.0 makes the sum a double; in an int, three full-scale squares would already overflow.
    const double energy = std::inner_product(samples.begin(), samples.end(), samples.begin(), 0.0);
    return samples.empty() ? 0 : std::sqrt(energy / samples.size());
}

int Signal::peak() const {
    int highest = 0;
    for (const s16 sample : samples) {
        highest = std::max(highest, std::abs(sample));
    }
    return highest;
}

double Signal::duration(int threshold) const {
    const auto audible = [threshold](s16 sample) { return std::abs(sample) > threshold; };
    const auto first = std::ranges::find_if(samples, audible);
    // base() is one past the last audible sample, so a single one lasts 1 / rate.
    const auto end = std::find_if(samples.rbegin(), samples.rend(), audible).base();
    return first == samples.end() ? 0 : static_cast<double>(end - first) / rate;
}

double Signal::onset(double from, double to, int threshold) const {
    const Signal stretch = part(from, to);
    const auto audible = std::ranges::find_if(
        stretch.samples, [threshold](s16 sample) { return std::abs(sample) > threshold; });
    return audible == stretch.samples.end()
               ? -1
               : from + static_cast<double>(audible - stretch.samples.begin()) / rate;
}

Recording Recording::from_samples(std::span<const s16> samples, u32 rate) {
    Recording recording{{rate, {}}, {rate, {}}};
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        recording.left.samples.push_back(samples[i]);
        recording.right.samples.push_back(samples[i + 1]);
    }
    return recording;
}

namespace {

// The stretches of `seconds` whose 10 ms windows have a peak above `level`, by `peak_of(from, to)`.
std::vector<Stretch> stretches_above(double seconds, int level,
                                     const std::function<int(double, double)>& peak_of) {
    std::vector<Stretch> stretches;
    for (double t = 0; t + 0.01 <= seconds; t += 0.01) {
        if (peak_of(t, t + 0.01) <= level) {
            continue;
        }
        // The gap runs from the end of the last loud window: after one that ends at 0.05, a window
        // at 0.12 extends the stretch and one at 0.20 starts another.
        if (!stretches.empty() && t - stretches.back().to < 0.1) {
            stretches.back().to = t + 0.01;
        } else {
            stretches.push_back({t, t + 0.01});
        }
    }
    return stretches;
}

}  // namespace

std::vector<Stretch> sounding(const Signal& signal, int level) {
    return stretches_above(signal.seconds(), level,
                           [&](double from, double to) { return signal.part(from, to).peak(); });
}

std::vector<Stretch> sounding(const Recording& heard, int level) {
    return stretches_above(heard.left.seconds(), level, [&](double from, double to) {
        return std::max(heard.left.part(from, to).peak(), heard.right.part(from, to).peak());
    });
}

Recording record_audio(Rig& rig, double seconds) {
    return record_audio([&rig] { rig.run_frames(1); }, seconds);
}

// Only blocks that the emulation has rendered in full are pulled, so the recording keeps emulated time.
Recording record_audio(const std::function<void()>& advance, double seconds) {
    namespace host = platform::memory;
    const u32 rate = host::audio_rate();
    snd_sync();
    // Frames hold two samples, one for each side. Those already waiting were rendered before the
    // call and come out of the queue first.
    const std::size_t earlier = 2 * std::size_t{snd_frames_ready()};
    const std::size_t wanted = 2 * std::lround(seconds * rate);
    std::vector<s16> samples;
    // Ends only if `advance` makes further frames ready.
    while (samples.size() < earlier + wanted) {
        if (snd_frames_ready() >= host::audio_block_frames()) {
            host::pull_audio_block(samples);
        } else {
            advance();
        }
    }
    // Whole blocks may bring more than was wanted, so the end is trimmed as well.
    return Recording::from_samples(std::span(samples).subspan(earlier, wanted), rate);
}

}  // namespace mge::test
