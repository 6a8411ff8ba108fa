// The OPNA's rhythm section and second bank under a real DOS: a resident driver on the chip's timer A keys
// the six instruments, with their pans and levels, and two FM channels of the second bank, while DOS lists,
// types and copies a large file. The instruments play WAVE files of the test's own: tones of known pitch and
// length, each file of another rate and form.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/opna_notes.h"
#include "support/rhythm_tones.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosRhythm : public DosTest {};

// Timer A counts 18 us a step as the machine has it, a little short of the chip's 144 clocks (18.03 us).
constexpr double kTick = (1024 - 468) * 18e-6;
constexpr double kNote = 15 * kTick;
constexpr double kStep = 20 * kTick;
constexpr int kSteps = 8;
constexpr double kAmplitude = kToneAmplitude;
constexpr int kSilent = 60;

// What sounds on each side in a step: an instrument of the rhythm (0-5) at its attenuation, in steps of
// 0.75 dB, or an FM tone; none on a side that is silent.
struct Sound {
    int instrument = -1;  // -1 for none, 6 for FM
    int attenuation = 0;
    double fm_hz = 0;
};
struct Step {
    Sound left;
    Sound right;
};
constexpr int kFm = 6;

// The score of tests/guest/dos_rhythm_tsr.asm: the total attenuation with the instrument's.
const Step kScore[kSteps] = {
    {{0, 0}, {0, 0}},
    {{1, 4}, {}},
    {{}, {2, 8}},
    {{kFm, 0, fm_hz(4, 1038)}, {}},
    {{3, 16}, {3, 16}},
    {{4, 0}, {5, 8}},
    {{}, {kFm, 0, fm_hz(5, 800)}},
    {{0, 32}, {0, 32}},
};

void expect_sound(const Signal& signal, const Sound& sound, double due, int rhythm_volume) {
    if (sound.instrument < 0) {
        EXPECT_LT(signal.part(due - 0.005, due + kStep - 0.005).peak(), kSilent) << "silent";
        return;
    }
    const bool fm = sound.instrument == kFm;
    const double hz = fm ? sound.fm_hz : kTones[sound.instrument].hz;
    const double peak = kAmplitude * rhythm_volume / 128 * std::exp2(-sound.attenuation / 8.0);
    const int threshold = fm ? 500 : static_cast<int>(peak / 5);
    EXPECT_NEAR(signal.onset(due - kStep / 2 + kNote / 2, due + kNote / 2, threshold), due, 0.004) << "onset";
    const double length = fm ? kNote : std::min(kNote, kTones[sound.instrument].seconds);
    const Signal sounding = signal.part(due + 0.005, due + length - 0.005);
    EXPECT_NEAR(sounding.pitch(), hz, hz / 200) << "pitch";
    if (!fm) {
        EXPECT_NEAR(sounding.peak(), peak, peak / 40) << "level";
        EXPECT_NEAR(signal.part(due - 0.005, due + kStep - 0.005).duration(static_cast<int>(peak / 20)),
                    length, 1.5 / hz + 0.002)
            << "length";
    }
    EXPECT_LT(signal.part(due + length + 0.01, due + kStep - 0.005).peak(), kSilent) << "the gap";
}

// Every step of the score on its tick, at its pitches, levels, lengths and sides, through the disk work; the
// driver found the flag of timer A in the status of both banks on each tick, and nothing sounds after the
// stop.
TEST_F(DosRhythm, DriverPlaysRhythmAndSecondBankOnTimerAThroughDiskWork) {
    const struct {
        u8 board;
        const char* model;
        u32 base_clock;
        u16 sample_rate;
        u8 rhythm_volume;
    } machines[] = {{4, "VX", kBaseClock2_5MHz, 44100, 128},
                    {8, "VM", kBaseClock2MHz, 44100, 64},
                    {0x14, "VX", kBaseClock2_5MHz, 22050, 96}};
    for (const auto& machine : machines) {
        SCOPED_TRACE("board " + std::to_string(machine.board) + " on " + machine.model);
        Rig rig;
        for (const Tone& tone : kTones) {
            rig.dir.put(tone.file, tone_file(tone));
        }
        machine_config.sound_board = machine.board;
        machine_config.model.assign(machine.model);
        machine_config.base_clock = machine.base_clock;
        machine_config.sample_rate = machine.sample_rate;
        machine_config.rhythm_volume = machine.rhythm_volume;
        machine_config.seek_sound = false;
        const Bytes floppy =
            dos_floppy_for_disk_work({{"dos_rhythm_tsr", "RHYTHM"}, {"dos_board_off", "BOARDOFF"}});
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();

        Listener listener(rig);
        EXPECT_THAT(listener.run("RHYTHM"), HasSubstr("PLAYING")) << screen_text();
        do_disk_work(listener);
        listener.frames(30);
        const std::string answer = listener.run("BOARDOFF");
        const double stopped = listener.now();
        listener.frames(60);
        const Recording heard = listener.heard();

        const double first = heard.left.onset(0, stopped, 1000);
        ASSERT_GT(first, 0) << "nothing sounded";
        const int steps = static_cast<int>((stopped - first - 1.0) / kStep);
        ASSERT_GT(steps, 2 * kSteps) << "too short a session";
        for (int k = 0; k < steps; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            const Step& step = kScore[k % kSteps];
            const double due = first + k * kStep;
            {
                SCOPED_TRACE("left");
                expect_sound(heard.left, step.left, due, machine.rhythm_volume);
            }
            {
                SCOPED_TRACE("right");
                expect_sound(heard.right, step.right, due, machine.rhythm_volume);
            }
        }
        for (const Signal* signal : {&heard.left, &heard.right}) {
            EXPECT_LT(signal->part(stopped, signal->seconds()).peak(), kSilent) << "after the stop";
        }
        EXPECT_NEAR(number_after(answer, "TICKS=") * kTick, stopped - first, 0.25) << answer;
        EXPECT_EQ(number_after(answer, " BAD="), 0) << answer;
        EXPECT_THAT(listener.run("BOARDOFF"), HasSubstr("NOTHING RESIDENT"));
        EXPECT_TRUE(disk_work_copied(rig));
    }
}

}  // namespace
}  // namespace mge::test
