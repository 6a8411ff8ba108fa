// The SSG of the OPN and OPNA as sound-effect drivers use it under a real DOS: a player timed by the interval
// timer goes through fixed levels, tone periods from end to end, the sixteen envelope shapes, shapes
// rewritten while they run, the noise, every setting of the mixer, the envelope as a wave and the noise over
// tones too high to hear, on the 86 and on the 26K.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosSsg : public DosTest {};

// Both chips feed their SSG 1.9968 MHz: the 26K's OPN halves its 3.9936 MHz, the 86's OPNA quarters its
// 7.9872 MHz. A tone is a 16th of that over its period; a step of the envelope lasts 16 clocks a count of
// its period, and a pass has 16 steps.
constexpr double kSsgClock = 1996800;
double tone_hz(int period) {
    return kSsgClock / 16 / period;
}
constexpr double kEnvelopeCount = 16 / kSsgClock;

// The level of register 13's `shape` in step `n` from its write: the first pass rises with bit 2 (attack)
// or falls; without bit 3 (continue) the level then stays at 0; with bit 0 (hold) it stays where the pass
// ended, turned over by bit 1 (alternate); otherwise the passes repeat, each turned over with bit 1.
int envelope_level(int shape, int n) {
    const bool attack = (shape & 4) != 0;
    const bool alternate = (shape & 2) != 0;
    const int pass = n / 16;
    const int k = n % 16;
    if (pass == 0) {
        return attack ? k : 15 - k;
    }
    if ((shape & 8) == 0) {
        return 0;
    }
    if ((shape & 1) != 0) {
        return attack != alternate ? 15 : 0;
    }
    return attack != (alternate && pass % 2 == 1) ? k : 15 - k;
}

// How far the signal strays from its mean.
double spread(const Signal& signal) {
    const double mean =
        std::accumulate(signal.samples.begin(), signal.samples.end(), 0.0) / signal.samples.size();
    double energy = 0;
    for (const s16 sample : signal.samples) {
        energy += (sample - mean) * (sample - mean);
    }
    return std::sqrt(energy / signal.samples.size());
}

// The script of tests/guest/dos_ssg_effects.asm, in ticks of the interval timer.
constexpr int kLevelTicks = 40;
constexpr int kLevelsEnd = 16 * kLevelTicks + 60;
constexpr int kPeriods[] = {4095, 3000, 2000, 1000, 284, 100, 10};
constexpr int kPeriodTicks = 250;
constexpr int kPeriodZero = kLevelsEnd + 7 * kPeriodTicks;
constexpr int kPeriodsEnd = kPeriodZero + 200 + 60;
constexpr int kShapeTicks = 200;  // 160 of them sounding
constexpr int kEnvelopePeriod = 500;
constexpr int kShapesEnd = kPeriodsEnd + 16 * kShapeTicks;
constexpr int kRestarts[][2] = {{0, 14}, {98, 14}, {198, 4}};  // tick, shape
constexpr int kRestartsEnd = kShapesEnd + 298 + 40;
constexpr int kNoiseTicks = 200;
constexpr int kNoiseEnd = kRestartsEnd + 3 * kNoiseTicks + 60;
constexpr int kMixTicks = 40;
constexpr int kMixEnd = kNoiseEnd + 64 * kMixTicks + 60;
constexpr int kWaveEnvelopePeriod = 10;
constexpr int kWavesEnd = kMixEnd + 400 + 60;
constexpr int kLoud = 300;

void play_effects(u8 board, const char* model, u32 base_clock) {
    Rig rig;
    machine_config.sound_board = board;
    machine_config.board86_jumpers = 0x7F;
    machine_config.board26_jumpers = 0xD1;
    machine_config.model.assign(model);
    machine_config.base_clock = base_clock;
    machine_config.sample_rate = 44100;
    machine_config.seek_sound = false;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_ssg_effects", "SSGFX"}}))) << screen_text();

    Listener listener(rig);
    EXPECT_THAT(listener.run("SSGFX", 20), HasSubstr("DONE")) << screen_text();
    const Recording heard = listener.heard();
    const Signal& left = heard.left;
    const double tick = std::round(base_clock / 1000.0) / base_clock;  // the timer's count for 1 ms
    const double start = left.onset(0, left.seconds(), kLoud);
    ASSERT_GT(start, 0) << "nothing sounded";
    const auto at = [&](double ticks) { return start + ticks * tick; };

    // The fixed levels, 3 dB apart; the lowest, within the output's resolution, only in their order.
    int peaks[16];
    for (int k = 0; k < 16; ++k) {
        peaks[15 - k] = left.part(at(k * kLevelTicks + 5), at(k * kLevelTicks + 35)).peak();
    }
    EXPECT_GT(peaks[15], 2000);
    EXPECT_LE(peaks[0], 2);
    for (int v = 1; v < 15; ++v) {
        SCOPED_TRACE("level " + std::to_string(v));
        EXPECT_GT(peaks[v], 0);
        EXPECT_LT(peaks[v], peaks[v + 1]);
        if (v >= 4) {
            EXPECT_NEAR(20 * std::log10(static_cast<double>(peaks[v]) / peaks[15]), -3.0 * (15 - v), 1.0);
        }
    }

    // Tone periods from the longest to 10 at their pitches; 0 sounds no tone.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("period " + std::to_string(kPeriods[i]));
        const double from = at(kLevelsEnd + i * kPeriodTicks);
        const double hz = tone_hz(kPeriods[i]);
        EXPECT_NEAR(left.part(from + 0.02, from + 0.24).pitch(), hz, hz / 400);
    }
    EXPECT_LT(spread(left.part(at(kPeriodZero + 20), at(kPeriodZero + 190))), peaks[15] / 100) << "period 0";

    // Each shape, and a shape rewritten while it runs, step by step at the level that the chip has there.
    const double step = kEnvelopePeriod * kEnvelopeCount;
    const auto expect_envelope = [&](double from, int shape, int steps) {
        std::string wrong;
        for (int n = 0; n < steps; ++n) {
            const int got = left.part(from + (n + 0.2) * step, from + (n + 0.8) * step).peak();
            const int want = peaks[envelope_level(shape, n)];
            if (std::abs(got - want) > want / 20 + 3) {
                wrong += " step " + std::to_string(n) + ": " + std::to_string(got) + " for " +
                         std::to_string(want);
            }
        }
        EXPECT_EQ(wrong, "") << "shape " << shape;
    };
    for (int shape = 0; shape < 16; ++shape) {
        expect_envelope(at(kPeriodsEnd + shape * kShapeTicks), shape, 39);
    }
    for (const auto& [when, shape] : kRestarts) {
        expect_envelope(at(kShapesEnd + when), shape, 24);
    }

    // Noise alone draws 125000 / period values a second, and rises through its mean at every fourth or so;
    // with a tone it sounds only where the tone is high, which halves the tone.
    const Signal noise = left.part(at(kRestartsEnd + 10), at(kRestartsEnd + 190));
    for (const auto& [part, period] :
         {std::pair{noise, 31}, std::pair{left.part(at(kRestartsEnd + 210), at(kRestartsEnd + 390)), 15}}) {
        SCOPED_TRACE("noise period " + std::to_string(period));
        EXPECT_NEAR(part.pitch(), tone_hz(period) / 4, tone_hz(period) / 16);
    }
    const double tone_alone = left.part(at(5), at(35)).level_at(tone_hz(125));
    EXPECT_NEAR(left.part(at(kRestartsEnd + 410), at(kRestartsEnd + 590)).level_at(tone_hz(125)) / tone_alone,
                0.5, 0.2);

    // Every setting of the mixer: each channel's tone where its bit enables it, at half where its noise is
    // enabled too; noise alone where only noise is.
    const double hz[3] = {tone_hz(250), tone_hz(125), tone_hz(100)};
    double full[3];
    for (int c = 0; c < 3; ++c) {
        const double from = at(kNoiseEnd + (1 << c) * kMixTicks);
        full[c] = left.part(from + 0.003, from + 0.038).level_at(hz[c]);
    }
    for (int m = 0; m < 64; ++m) {
        SCOPED_TRACE("enabled " + std::to_string(m));
        const double from = at(kNoiseEnd + m * kMixTicks);
        const Signal part = left.part(from + 0.003, from + 0.038);
        for (int c = 0; c < 3; ++c) {
            const bool tone = (m & 1 << c) != 0;
            const bool with_noise = (m & 8 << c) != 0;
            const double want = !tone ? 0 : with_noise ? 0.5 : 1;
            EXPECT_NEAR(part.level_at(hz[c]) / full[c], want, 0.3) << "channel " << c;
        }
        if (m == 0) {
            EXPECT_EQ(part.peak(), 0);
        } else if ((m & 7) == 0) {
            EXPECT_GT(part.rms(), peaks[15] / 4);
        }
    }

    // The envelope as the wave of a channel with nothing enabled: a saw of a pass, a triangle of two.
    const double saw_hz = 1 / (16 * kWaveEnvelopePeriod * kEnvelopeCount);
    EXPECT_NEAR(left.part(at(kMixEnd + 10), at(kMixEnd + 190)).pitch(), saw_hz, saw_hz / 200);
    EXPECT_NEAR(left.part(at(kMixEnd + 210), at(kMixEnd + 390)).pitch(), saw_hz / 2, saw_hz / 400);

    // A tone above hearing still gates the noise: about half of it is heard, whatever the tone's phase.
    for (const int from : {kWavesEnd, kWavesEnd + 200}) {
        SCOPED_TRACE(from == kWavesEnd ? "tone period 0" : "tone period 5");
        EXPECT_NEAR(spread(left.part(at(from + 10), at(from + 190))) / spread(noise), 0.5, 0.15);
    }
}

TEST_F(DosSsg, EffectsOnThe86PlayAsTheChipPlaysThem) {
    play_effects(4, "VX", kBaseClock2_5MHz);
}

TEST_F(DosSsg, EffectsOnThe26KPlayAsTheChipPlaysThem) {
    play_effects(2, "VM", kBaseClock2MHz);
}

}  // namespace
}  // namespace mge::test
