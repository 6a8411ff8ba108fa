// Sound under a real DOS: a resident music driver on the sound board's timer, playing a score of FM and SSG
// notes while DOS lists, types and copies files, and the beeper through DOS, the BIOS and the timer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/opna_notes.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosSound : public DosTest {};

constexpr int kLoud = 1000;

// The driver plays every note of its score at its pitch and on its tick while DOS lists, types and copies
// a large file and the keyboard types; once it is stopped, nothing sounds, and DOS has its file whole.
TEST_F(DosSound, ResidentMusicDriverKeepsTimeThroughDiskWork) {
    // Both boards with their usual jumpers put the chip at 188h and its interrupt at 12.
    const struct {
        u8 board;
        const char* model;
        u32 base_clock;
    } machines[] = {{4, "VX", kBaseClock2_5MHz}, {2, "VM", kBaseClock2MHz}, {4, "VM", kBaseClock2MHz}};
    for (const auto& machine : machines) {
        SCOPED_TRACE("board " + std::to_string(machine.board) + " on " + machine.model);
        Rig rig;
        machine_config.sound_board = machine.board;
        machine_config.board86_jumpers = 0x7F;
        machine_config.board26_jumpers = 0xD1;
        machine_config.model.assign(machine.model);
        machine_config.base_clock = machine.base_clock;
        machine_config.seek_sound = false;  // only the music is to be heard
        const Bytes floppy =
            dos_floppy_for_disk_work({{"dos_music_tsr", "MUSICTSR"}, {"dos_music_off", "MUSICOFF"}});
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();

        Listener listener(rig);
        EXPECT_THAT(listener.run("MUSICTSR"), HasSubstr("PLAYING")) << screen_text();
        do_disk_work(listener);
        listener.frames(30);
        const std::string answer = listener.run("MUSICOFF");
        const double stopped = listener.now();
        listener.frames(60);
        const Recording heard = listener.heard();
        const Signal& left = heard.left;

        const double start = left.onset(0, stopped, kLoud);
        ASSERT_GT(start, 0) << "nothing sounded";
        // The stop came while the line was typed, some frames before the answer.
        const int notes = static_cast<int>((stopped - start - 1.0) / kMusicStep);
        ASSERT_GT(notes, 16) << "too short a session";
        for (int k = 0; k < notes; ++k) {
            SCOPED_TRACE("note " + std::to_string(k));
            const double due = start + k * kMusicStep;
            const double began =
                left.onset(due - kMusicStep / 2 + kMusicNote / 2, due + kMusicNote / 2, kLoud);
            EXPECT_NEAR(began, due, 0.004);
            const double hz = kMusicScore[k % 8];
            EXPECT_NEAR(left.part(due + 0.02, due + kMusicNote - 0.02).pitch(), hz, hz / 200);
            EXPECT_LT(left.part(due + kMusicNote + 0.01, due + kMusicStep - 0.005).peak(), kLoud)
                << "the gap after it";
        }
        EXPECT_LT(left.part(stopped, left.samples.size() / double(left.rate)).peak(), kLoud)
            << "after the stop";

        const int ticks = number_after(answer, "TICKS=");
        EXPECT_NEAR(ticks * kMusicTick, stopped - start, 0.25) << answer;
        EXPECT_EQ(number_after(answer, " NOFLAG="), 0) << answer;
        EXPECT_THAT(listener.run("MUSICOFF"), HasSubstr("NOTHING RESIDENT"));
        EXPECT_TRUE(disk_work_copied(rig));
    }
}

// The BIOS's beep, and counter 1 of the timer switched through port 37h, each at the pitch of the count in
// the counter: the firmware's, then 1000 Hz. (This DOS does not ring the bell for a BEL that it writes.)
TEST_F(DosSound, BeeperThroughDosTheBiosAndTheTimer) {
    const struct {
        const char* model;
        u32 base_clock;
        u16 firmware_count;
        u16 count_1000;
    } machines[] = {{"VX", kBaseClock2_5MHz, 0x4CD, 2458}, {"VM", kBaseClock2MHz, 0x3E6, 1997}};
    for (const auto& machine : machines) {
        SCOPED_TRACE(machine.model);
        Rig rig;
        machine_config.model.assign(machine.model);
        machine_config.base_clock = machine.base_clock;
        machine_config.seek_sound = false;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_beep", "BEEPTEST"}}))) << screen_text();
        Listener listener(rig);

        listener.frames(30);
        EXPECT_THAT(listener.run("BEEPTEST"), HasSubstr("BEEPED")) << screen_text();
        listener.frames(30);

        const Recording recording = listener.heard();
        const Signal& left = recording.left;
        const std::vector<Stretch> heard = sounding(left, 300);
        ASSERT_EQ(heard.size(), 3U);
        const double firmware_hz = static_cast<double>(machine.base_clock) / machine.firmware_count;
        const double timer_hz = static_cast<double>(machine.base_clock) / machine.count_1000;
        const double expected[] = {firmware_hz, timer_hz, timer_hz};
        for (std::size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE("sound " + std::to_string(i));
            const Signal part = left.part(heard[i].from + 0.01, heard[i].to - 0.01);
            EXPECT_NEAR(part.pitch(), expected[i], expected[i] / 200);
            EXPECT_NEAR(heard[i].to - heard[i].from, 30 / 56.4, 0.03);
        }
    }
}

}  // namespace
}  // namespace mge::test
