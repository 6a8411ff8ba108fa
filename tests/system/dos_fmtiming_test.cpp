// The OPNA's timers and FM section under a real DOS as a music driver times them: the timers polled with the
// interrupts off and timed on the interval timer, then a script stepped from timer A's interrupt whose
// notes, slides and fades are heard where the writes put them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/audio.h"
#include "support/dos_console.h"
#include "support/opna_notes.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosFmTiming : public DosTest {};

// Timer A counts the OPNA's FM samples and timer B sixteen of them.
constexpr double kTimerAUnit = 144 / kOpnaClock;
constexpr double kTimerBUnit = 16 * kTimerAUnit;
// The interval timer's counter 0 counts at 2.4576 MHz on a machine of that base clock.
constexpr double kCounterHz = 2457600;

constexpr double kTick = (1024 - 913) * kTimerAUnit;  // timer A at 913
constexpr int kLoud = 1000;

double db(double ratio) {
    return 20 * std::log10(ratio);
}

TEST_F(DosFmTiming, TimersAndTheWritesTheyTimeComeWhenTheChipHasThem) {
    Rig rig;
    listen_to_board86();
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_fmtiming", "FMTIMING"}}))) << screen_text();
    Listener listener(rig);
    const std::string answer = listener.run("FMTIMING", 20);
    ASSERT_THAT(answer, HasSubstr("DONE")) << screen_text();
    listener.frames(30);  // what the host has yet to play

    {
        // In the counter's ticks, each to within the polling and the chip's clock.
        SCOPED_TRACE("timers");
        const struct {
            const char* label;
            double seconds;
        } periods[] = {
            {"B1=", 35 * kTimerBUnit},  // from the start
            {"B2=", 35 * kTimerBUnit},  // the next, from the flag: the timer runs on
            {"RS=", 35 * kTimerBUnit},  // from a restart in the middle
            {"KP=", 35 * kTimerBUnit},  // the load bit again in the middle changes nothing
            {"N1=", 35 * kTimerBUnit},  // a new count waits for the end of the period
            {"N2=", 56 * kTimerBUnit},  // and counts the next
            {"A1=", (1024 - 913) * kTimerAUnit},
            {"EN=", 70 * kTimerBUnit},  // the flag enabled in the second period stands at its end
        };
        for (const auto& [label, seconds] : periods) {
            const double ticks = seconds * kCounterHz;
            EXPECT_NEAR(number_after(answer, label), ticks, ticks * 0.003 + 30) << label;
        }
        EXPECT_THAT(answer, HasSubstr("ST=02 00 00"));
        EXPECT_EQ(number_after(answer, "NOFLAG="), 0);
    }

    const Recording heard = listener.heard();
    const double start = heard.left.onset(0, heard.left.seconds(), kLoud);
    ASSERT_GT(start, 0) << "nothing sounded";
    const auto ticks = [&](double from, double to) {
        return heard.left.part(start + from * kTick, start + to * kTick);
    };
    // From a note keyed at a tick after silence, each tick a little ahead of the chip's: the generator
    // counts timer A in 18 us, where the chip's 144 clocks of 7.9872 MHz are 18.03.
    const auto keyed_at = [&](int tick) {
        const double at = heard.left.onset(start + (tick - 3) * kTick, start + (tick + 3) * kTick, kLoud);
        return [&heard, at, tick](double from, double to) {
            return heard.left.part(at + (from - tick) * kTick, at + (to - tick) * kTick);
        };
    };

    {
        // A key off and on at once strikes the note again: its decay starts over. A key on alone does not.
        SCOPED_TRACE("struck again");
        const double first = ticks(1, 6).rms();
        const double decayed = ticks(44, 49).rms();
        EXPECT_GT(db(first / decayed), 5) << first << " " << decayed;
        EXPECT_NEAR(db(first / ticks(51, 56).rms()), 0, 1.5);
        const double before = ticks(94, 99).rms();
        const double after = ticks(101, 106).rms();
        EXPECT_GT(db(first / after), 10) << first << " " << after;
        EXPECT_LT(after, before * 1.1) << before << " " << after;
    }
    {
        // A0h applies the block and high bits that A4h latched last.
        SCOPED_TRACE("frequency bytes");
        const double hz[] = {fm_hz(4, 1038), fm_hz(4, 0x400 | (654 & 0xFF)), fm_hz(3, 654), fm_hz(3, 654)};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(ticks(160 + 25 * k + 3, 160 + 25 * k + 23).pitch(), hz[k], hz[k] / 200);
        }
    }
    // A slide from block 4, F-number 600, up by 2 at every tick from the tick `from`, to `ticks` after it:
    // the pitch at every twentieth tick.
    const auto expect_slide = [](const auto& after_key, int from, int ticks) {
        for (int k = 10; k <= ticks; k += 20) {
            SCOPED_TRACE(k);
            const double hz = fm_hz(4, 600 + 2 * k);
            EXPECT_NEAR(after_key(from + k - 5, from + k + 5).pitch(), hz, hz / 200);
        }
    };
    {
        // Up by 2 at every tick from 600, keyed at tick 265.
        SCOPED_TRACE("slide");
        expect_slide(keyed_at(265), 265, 240);
    }
    {
        // Down 0.75 dB at every tick from tick 530.
        SCOPED_TRACE("fade");
        const auto after_key = keyed_at(520);
        const double full = after_key(521, 529).rms();
        for (int k = 0; k <= 40; k += 8) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(db(after_key(530 + k, 530 + k + 4).rms() / full), -0.75 * (k + 2), 1);
        }
    }
    {
        // Channel 3's first operator slid on A9h from tick 609, then on the channel's own pitch.
        SCOPED_TRACE("channel 3");
        const auto after_key = keyed_at(599);
        expect_slide(after_key, 609, 90);
        EXPECT_NEAR(after_key(712, 732).pitch(), fm_hz(5, 700), fm_hz(5, 700) / 200);
    }
}

}  // namespace
}  // namespace mge::test
