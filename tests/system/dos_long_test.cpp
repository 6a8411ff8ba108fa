// Long sessions under a real DOS: the clocks of the machine must keep together for as long as it runs,
// however many times the processor's clock count wraps.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/opna_notes.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::AllOf;
using testing::Ge;
using testing::HasSubstr;
using testing::Le;

class DosLong : public DosTest {};

// The build for 32-bit ARM runs its tests under qemu-user, where a minute of the busiest machine, which the
// wrap of its clock takes, lasts longer than a test may.
#if defined(__arm__)
constexpr bool kHostTooSlowForTheWrap = true;
#else
constexpr bool kHostTooSlowForTheWrap = false;
#endif

// The calendar runs on a crystal of its own: ten minutes of DOS's clock, which reads it, are ten minutes of
// the interval timer's, whatever the display's frame rate, and ten minutes of the machine's.
TEST_F(DosLong, CalendarKeepsTimeWithTheTimer) {
    constexpr int kSeconds = 600;
    const DosMachine machines[] = {{kBaseClock2_5MHz, 1, false}, {kBaseClock2MHz, 2, true}};
    for (const DosMachine& machine : machines) {
        SCOPED_TRACE(describe(machine));
        Rig rig;
        ASSERT_TRUE(boot_dos(rig, machine, {{"dos_caltick", "CALTICK"}})) << screen_text();
        const double dos_before = dos_time(rig);
        const double emulated_before = rig.seconds();
        const std::string answer = run_command(rig, "CALTICK", kSeconds + 10);
        // Each end is found within a frame of the display.
        EXPECT_NEAR(number_after(answer, "TICKS="), 100 * kSeconds, 3) << screen_text();
        EXPECT_NEAR(dos_time(rig) - dos_before, rig.seconds() - emulated_before, 1.1) << screen_text();
    }
}

constexpr int kLoud = 1000;

// At the fastest clock the processor's count of clocks wraps in under a minute. Across the wrap, the timer,
// the vertical sync, the ARTIC and the sound board's timer keep their rates, the music its pitch and its
// beat, and the keyboard and DOS answer as before.
TEST_F(DosLong, ClocksKeepTogetherAcrossTheWrap) {
    if (kHostTooSlowForTheWrap) {
        GTEST_SKIP() << "a minute of the machine at its fastest takes too long on this host";
    }
    Rig rig;
    machine_config.multiple = kMaxMultiple;
    machine_config.sound_board = 4;
    machine_config.board86_jumpers = 0x7F;
    machine_config.seek_sound = false;  // only the music is to be heard
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_music_tsr", "MUSICTSR"},
                                               {"dos_music_off", "MUSICOFF"},
                                               {"dos_wrap_tsr", "WRAPTSR"},
                                               {"dos_wrap_off", "WRAPOFF"}})))
        << screen_text();
    const double wrap = 4294967296.0 / machine_settings.real_clock;  // in seconds since the power went on
    Listener listener(rig);
    const double listening = rig.seconds();
    EXPECT_THAT(listener.run("MUSICTSR"), HasSubstr("PLAYING")) << screen_text();
    EXPECT_THAT(listener.run("WRAPTSR"), HasSubstr("COUNTING")) << screen_text();
    listener.frames(5);
    const double installed = rig.seconds();
    ASSERT_LT(installed + 5, wrap);

    listener.until([] { return false; }, wrap + 5 - rig.seconds());
    EXPECT_THAT(listener.run("DIR"), HasSubstr("\nWRAPTSR  COM ")) << screen_text();
    const std::string answer = listener.run("WRAPOFF");
    const double asked = rig.seconds();
    const std::string music = listener.run("MUSICOFF");
    const double stopped = listener.now();
    listener.frames(30);

    const double span = asked - installed;
    EXPECT_NEAR(number_after(answer, "TICKS="), 100 * span, 30) << answer;
    // A frame of 440 lines of 106 words at 2.631575 MHz.
    EXPECT_NEAR(number_after(answer, " VSYNCS="), span * 2631575.0 / (106 * 440), 20) << answer;
    EXPECT_EQ(number_after(answer, " KEYS="), key_interrupts_for("DIR") + key_interrupts_for("WRAPOFF"))
        << answer;
    EXPECT_NEAR(number_after(answer, " FEWEST="), 3072, 4) << answer;
    EXPECT_NEAR(number_after(answer, " MOST="), 3072, 4) << answer;
    EXPECT_EQ(number_after(music, " NOFLAG="), 0) << music;

    // The notes about the wrap, as the listener heard them.
    const Signal& left = listener.heard().left;
    const double start = left.onset(0, stopped, kLoud);
    ASSERT_GT(start, 0) << "nothing sounded";
    EXPECT_NEAR(number_after(music, "TICKS=") * kMusicTick, stopped - start, 0.25) << music;
    const double wrap_heard = wrap - listening;
    for (int k = static_cast<int>((wrap_heard - 3 - start) / kMusicStep);
         start + k * kMusicStep < wrap_heard + 3; ++k) {
        SCOPED_TRACE("note " + std::to_string(k));
        const double due = start + k * kMusicStep;
        EXPECT_NEAR(left.onset(due - kMusicStep / 2 + kMusicNote / 2, due + kMusicNote / 2, kLoud), due,
                    0.004);
        const double hz = kMusicScore[k % 8];
        EXPECT_NEAR(left.part(due + 0.02, due + kMusicNote - 0.02).pitch(), hz, hz / 200);
        EXPECT_LT(left.part(due + kMusicNote + 0.01, due + kMusicStep - 0.005).peak(), kLoud)
            << "the gap after it";
    }
}

// The 86 board's FIFO is timed in 64ths of a clock, whose count wraps every second at the fastest clock,
// and the processor's clock count with it now and then: a resident player that feeds it from its interrupt
// through the wrap is heard whole, each period of its waves as long as it fed it.
TEST_F(DosLong, PcmHeardWholeAcrossTheWrap) {
    if (kHostTooSlowForTheWrap) {
        GTEST_SKIP() << "a minute of the machine at its fastest takes too long on this host";
    }
    constexpr int kPrefill = 4096;  // as tests/guest/dos_pcm_tsr.asm plays it
    constexpr int kChunk = 2048;
    Rig rig;
    machine_config.multiple = kMaxMultiple;
    machine_config.sound_board = 4;
    machine_config.board86_jumpers = 0x7F;
    machine_config.sample_rate = 44100;
    machine_config.seek_sound = false;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_pcm_tsr", "PCMTSR"}, {"dos_pcm_off", "PCMOFF"}})))
        << screen_text();
    const double wrap = 4294967296.0 / machine_settings.real_clock;
    Listener listener(rig);
    EXPECT_THAT(listener.run("PCMTSR"), HasSubstr("PLAYING")) << screen_text();
    const double playing = rig.seconds();
    ASSERT_LT(playing + 5, wrap);
    listener.until([] { return false; }, wrap + 3 - rig.seconds());
    const std::string answer = listener.run("PCMOFF");
    listener.frames(60);

    const int chunks = number_after(answer, "CHUNKS=");
    // The firmware leaves the FM timers running and their flags standing. At this speed the first flag
    // rises after the interrupt controllers are set up, so its request waits until the player, which never
    // clears those flags, lets in the board's interrupt.
    EXPECT_THAT(number_after(answer, " FOREIGN="), AllOf(Ge(0), Le(1))) << answer;
    const double fed = kPrefill + static_cast<double>(chunks) * kChunk;
    EXPECT_GT(playing + fed / 44100, wrap + 1) << "stopped before the wrap";
    expect_square_waves(listener.heard(), 44100, fed, 100, 147);
}

}  // namespace
}  // namespace mge::test
