// MIDI under a real DOS: a resident driver of the MPU-98II in its intelligent mode, fed from the board's
// interrupt while DOS lists, types and copies files, and a player in UART mode timed by the interval timer,
// both heard on the built-in synthesizer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/patches.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosMidi : public DosTest {};

double note_hz(int note) {
    return 440 * std::exp2((note - 69) / 12.0);
}

// The pitches of both programs' scores, in turn.
constexpr int kScore[] = {69, 72, 76, 81, 64, 60, 67, 74};
constexpr int kLoud = 300;

// Every note from `start` on, `step` apart, sounds at its pitch for `length` and is silent after it.
void expect_score(const Signal& heard, double start, double step, double length, int notes, double slack) {
    for (int k = 0; k < notes; ++k) {
        SCOPED_TRACE("note " + std::to_string(k));
        const double due = start + k * step;
        EXPECT_NEAR(heard.onset(due - step / 2 + length / 2, due + length / 2, kLoud), due, slack);
        const double hz = note_hz(kScore[k % 8]);
        EXPECT_NEAR(heard.part(due + 0.02, due + length - 0.02).pitch(), hz, hz / 200);
        EXPECT_LT(heard.part(due + length + 0.02, due + step - 0.005).peak(), kLoud) << "the gap after it";
    }
}

// The driver's tick, once its conductor has set 120 beats a minute at 48 ticks a beat.
constexpr double kTick = 60.0 / 120 / 48;
constexpr double kStep = 24 * kTick;
constexpr double kNote = 18 * kTick;

TEST_F(DosMidi, ResidentDriverPlaysTheBoardsRequestsThroughDiskWork) {
    Rig rig;
    machine_config.seek_sound = false;
    put_sine_bank(rig.dir);
    const Bytes floppy = dos_floppy_for_disk_work({{"dos_midi_tsr", "MIDITSR"}, {"dos_midi_off", "MIDIOFF"}});
    ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();

    Listener listener(rig);
    EXPECT_THAT(listener.run("MIDITSR"), HasSubstr("PLAYING")) << screen_text();
    do_disk_work(listener);
    listener.frames(30);
    const std::string answer = listener.run("MIDIOFF");
    const double stopped = listener.now();
    listener.frames(60);
    const Signal heard = listener.heard().left;

    const double start = heard.onset(0, stopped, kLoud);
    ASSERT_GT(start, 0) << "nothing sounded";
    const int notes = static_cast<int>((stopped - start - 1.0) / kStep);
    ASSERT_GT(notes, 16) << "too short a session";
    expect_score(heard, start, kStep, kNote, notes, 0.004);
    EXPECT_LT(heard.part(stopped, heard.seconds()).peak(), kLoud) << "after the stop";

    const double played = stopped - start;
    EXPECT_NEAR(number_after(answer, "TRACK="), 1 + 2 * played / kStep, 4) << answer;
    EXPECT_NEAR(number_after(answer, "CLOCK="), played / kStep, 2) << answer;
    EXPECT_NEAR(number_after(answer, "COND="), 2 + played / (240 * kTick), 1) << answer;
    EXPECT_EQ(number_after(answer, "TEMPO="), 120) << answer;
    EXPECT_EQ(number_after(answer, "BAD="), 0) << answer;
    EXPECT_THAT(listener.run("MIDIOFF"), HasSubstr("NOTHING RESIDENT"));
    EXPECT_TRUE(disk_work_copied(rig));
}

TEST_F(DosMidi, UartPlayerTimedByTheIntervalTimer) {
    Rig rig;
    machine_config.seek_sound = false;
    put_sine_bank(rig.dir);
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_midi_uart", "MIDIUART"}}))) << screen_text();
    Listener listener(rig);
    const std::string answer = listener.run("MIDIUART", 20);
    const double ended = listener.now();
    listener.frames(30);
    const Signal heard = listener.heard().left;

    EXPECT_EQ(number_after(answer, "NOTES="), 16) << answer;
    EXPECT_EQ(number_after(answer, " BAD="), 0) << answer;
    const double start = heard.onset(0, ended, kLoud);
    ASSERT_GT(start, 0) << "nothing sounded";
    expect_score(heard, start, 0.25, 0.2, 16, 0.003);
    EXPECT_LT(heard.part(start + 16 * 0.25, heard.seconds()).peak(), kLoud) << "after the last";
}

}  // namespace
}  // namespace mge::test
