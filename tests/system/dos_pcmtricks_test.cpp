// Samples played without a PCM board, as games play voices under a real DOS: a program on the interval
// timer's interrupt, or polling it, writes each as the volume of an SSG channel, as a bit on the beeper's
// gate or as the width of the beeper counter's pulse, and what is heard is the signal it wrote: its pitch,
// its shape, every sample in its turn, at each output rate and whatever the host's blocks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosPcmTricks : public DosTest, public testing::WithParamInterface<u32> {};

// The scenes of tests/guest/dos_pcmssg.asm: the timer's count at 2.4576 MHz for each rate, and its ticks.
constexpr double kTimerClock = 2457600;
constexpr double kTick4k = 614 / kTimerClock;
constexpr double kTick16k = 154 / kTimerClock;
constexpr int kWaveTicks = 2000;
constexpr int kWaveLength = 16;
constexpr int kSteadyTicks = 1200;
constexpr int kStairsTicks = 8000;
constexpr int kStairs = 15;

Recording play_on_the_ssg(u32 rate, u32 latency_ms) {
    Rig rig;
    machine_config.sound_board = 4;
    machine_config.board86_jumpers = 0x7F;
    machine_config.model.assign("VX");
    machine_config.base_clock = kBaseClock2_5MHz;
    machine_config.sample_rate = rate;
    machine_config.latency_ms = latency_ms;
    machine_config.seek_sound = false;
    EXPECT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_pcmssg", "PCMSSG"}}))) << screen_text();
    Listener listener(rig);
    EXPECT_THAT(listener.run("PCMSSG", 15), HasSubstr("DONE")) << screen_text();
    listener.frames(30);
    return listener.heard();
}

TEST_P(DosPcmTricks, SamplesThroughTheSsgVolumeSoundAsWritten) {
    const Recording heard = play_on_the_ssg(GetParam(), 100);
    const Signal& left = heard.left;
    const double start = left.onset(0, left.seconds(), 20);
    ASSERT_GT(start, 0) << "nothing sounded";

    // A wave of 16 samples at 4 kHz with tone and noise off: its pitch, and the level held between the
    // writes, as the chip's output holds it, so that the writes' rate is not heard as a tone of its own.
    const double wave_end = start + kWaveTicks * kTick4k;
    const Signal wave = left.part(start + 0.05, wave_end - 0.02);
    const double wave_hz = 1 / (kWaveLength * kTick4k);
    EXPECT_NEAR(wave.pitch(), wave_hz, wave_hz / 200);
    EXPECT_LT(wave.level_at(1 / kTick4k), wave.level_at(wave_hz) / 10)
        << "the writes' rate is heard, at " << wave.level_at(1 / kTick4k) << " against "
        << wave.level_at(wave_hz);

    // One sample written again and again: a steady level, nothing between the writes.
    const double steady_end = wave_end + kSteadyTicks * kTick4k;
    const Signal steady = left.part(wave_end + 0.02, steady_end - 0.02);
    const auto [low, high] = std::ranges::minmax(steady.samples);
    EXPECT_GT(high, 100);
    EXPECT_GT(low, high * 9 / 10) << "between " << low << " and " << high;

    // Levels 1 to 15 over and over at 16 kHz on a tone of period 0: each heard in its turn, none skipped.
    const double stairs_end = steady_end + kStairsTicks * kTick16k;
    const Signal stairs = left.part(steady_end + 0.02, stairs_end - 0.02);
    std::map<s16, int> rank;
    for (const s16 sample : stairs.samples) {
        rank[sample] = 0;
    }
    ASSERT_EQ(rank.size(), std::size_t{kStairs}) << "levels heard";
    int next_rank = 1;
    for (auto& [sample, r] : rank) {
        r = next_rank++;
    }
    std::vector<int> runs;
    for (const s16 sample : stairs.samples) {
        if (runs.empty() || runs.back() != rank[sample]) {
            runs.push_back(rank[sample]);
        }
    }
    int skipped = 0;
    std::string first_skip;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const int want = runs[i - 1] == kStairs ? 1 : runs[i - 1] + 1;
        if (runs[i] != want && skipped++ == 0) {
            first_skip = std::to_string(runs[i - 1]) + " then " + std::to_string(runs[i]);
        }
    }
    const double written = stairs.seconds() / kTick16k;
    EXPECT_NEAR(static_cast<double>(runs.size()), written, written / 100);
    EXPECT_EQ(skipped, 0) << "first: " << first_skip << ", of " << runs.size() << " runs";
}

// The scenes of tests/guest/dos_pcmbeep.asm: 4000 ticks each at 8 kHz, a square of 16 of them.
constexpr double kTick8k = 307 / kTimerClock;
constexpr int kBeepTicks = 4000;

class DosBeeperPcm : public DosTest {};

// The frames of the signal that lie on the other side of silence than most do.
int against_the_rest(const Signal& signal) {
    const auto above = std::ranges::count_if(signal.samples, [](s16 s) { return s > 0; });
    const auto below = std::ranges::count_if(signal.samples, [](s16 s) { return s < 0; });
    return static_cast<int>(std::min(above, below));
}

// A square wave as a stream of bits on the beeper's gate, from the timer's interrupt and from a loop that
// polls the timer with interrupts off, and as the width of counter 1's pulse: each at its pitch, every frame
// of it between silence and the full level, and the widths' wave at the level of their difference.
TEST_F(DosBeeperPcm, SamplesThroughTheBeeperSoundAsWritten) {
    Rig rig;
    machine_config.model.assign("VX");
    machine_config.base_clock = kBaseClock2_5MHz;
    machine_config.sample_rate = 44100;
    machine_config.seek_sound = false;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_pcmbeep", "PCMBEEP"}}))) << screen_text();

    Listener listener(rig);
    EXPECT_THAT(listener.run("PCMBEEP", 15), HasSubstr("DONE")) << screen_text();
    listener.frames(30);
    const Recording heard = listener.heard();
    const Signal& left = heard.left;
    const double start = left.onset(0, left.seconds(), 20);
    ASSERT_GT(start, 0) << "nothing sounded";
    const double scene = kBeepTicks * kTick8k;
    const double square_hz = 1 / (16 * kTick8k);
    const char* names[] = {"bits on the gate", "widths of the pulse", "bits from a polling loop"};
    double levels[3];
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        const Signal part = left.part(start + k * scene + 0.02, start + (k + 1) * scene - 0.02);
        // The pulses' own rate stands above the wave's, as it does from the chip.
        if (k != 1) {
            EXPECT_NEAR(part.pitch(), square_hz, square_hz / 200);
        }
        EXPECT_EQ(against_the_rest(part), 0) << "of " << part.samples.size() << " frames";
        levels[k] = part.level_at(square_hz);
    }
    EXPECT_NEAR(levels[1] / levels[0], (240.0 - 60.0) / 307, 0.03);
    EXPECT_NEAR(levels[2] / levels[0], 1, 0.03);
}

// From its first sound on, the same samples whatever the length of the host's blocks.
TEST_P(DosPcmTricks, SamplesThroughTheSsgAreTheSameWhateverTheHostsBlocks) {
    std::vector<std::vector<s16>> heard;
    for (const u32 latency_ms : {100U, 1000U}) {
        const Signal left = play_on_the_ssg(GetParam(), latency_ms).left;
        const double start = left.onset(0, left.seconds(), 20);
        ASSERT_GT(start, 0) << "nothing sounded";
        const Signal played = left.part(start, start + 1.4);
        heard.push_back(played.samples);
    }
    ASSERT_EQ(heard[0].size(), heard[1].size());
    const auto [a, b] = std::ranges::mismatch(heard[0], heard[1]);
    EXPECT_EQ(a - heard[0].begin(), static_cast<std::ptrdiff_t>(heard[0].size())) << "first difference";
}

INSTANTIATE_TEST_SUITE_P(Rates, DosPcmTricks, testing::Values(44100U, 22050U),
                         [](const testing::TestParamInfo<u32>& info) {
                             return "At" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace mge::test
