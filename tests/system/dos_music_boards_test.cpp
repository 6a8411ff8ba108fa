// The music boards without FM under a real DOS: resident players on the PC-9801-14's organ and on the
// AMD-98's three PSGs and drums, each ticking on its board's own timer while DOS lists, types and copies a
// large file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosMusicBoards : public DosTest {};

// Both boards count a crystal of their own at 1.9968 MHz, whatever the machine's base clock; the 14's timer
// counts it over 8. The players' counts make ticks of 10 ms, their notes 24 ticks and their steps 30.
constexpr double kTick = 0.01;
constexpr double kNote = 24 * kTick;
constexpr double kStep = 30 * kTick;
constexpr int kLoud = 500;
constexpr int kSilent = 50;

struct Note {
    double hz;
    int left;  // peak levels
    int right;
};

const struct Machine {
    const char* model;
    u32 base_clock;
    u16 sample_rate;
} kMachines[] = {{"VX", kBaseClock2_5MHz, 44100}, {"VM", kBaseClock2MHz, 22050}};

void set_up_machine(const Machine& machine, u8 board) {
    machine_config.sound_board = board;
    machine_config.model.assign(machine.model);
    machine_config.base_clock = machine.base_clock;
    machine_config.sample_rate = machine.sample_rate;
    machine_config.seek_sound = false;  // only the music is to be heard
}

// Each note of the loop at its pitch, level and side, on its step from `first`, and nothing between the
// notes; nothing after the stop.
void expect_score(const Recording& heard, const std::vector<Note>& score, double first, double stopped) {
    const int notes = static_cast<int>((stopped - first - 1.0) / kStep);
    ASSERT_GT(notes, 2 * static_cast<int>(score.size())) << "too short a session";
    for (int k = 0; k < notes; ++k) {
        SCOPED_TRACE("note " + std::to_string(k));
        const Note& note = score[k % score.size()];
        const double due = first + k * kStep;
        const Signal& loud = note.right != 0 ? heard.right : heard.left;
        const double began = loud.onset(due - kStep / 2 + kNote / 2, due + kNote / 2, kLoud);
        EXPECT_NEAR(began, due, 0.004);
        for (const auto& [side, signal, level] :
             {std::tuple{"left", &heard.left, note.left}, std::tuple{"right", &heard.right, note.right}}) {
            SCOPED_TRACE(side);
            const Signal sounding = signal->part(due + 0.02, due + kNote - 0.02);
            if (level == 0) {
                EXPECT_LT(sounding.peak(), kSilent);
                continue;
            }
            EXPECT_NEAR(sounding.pitch(), note.hz, note.hz / 200);
            EXPECT_NEAR(sounding.peak(), level, level / 60.0);
            EXPECT_LT(signal->part(due + kNote + 0.01, due + kStep - 0.005).peak(), kSilent) << "the gap";
        }
    }
    for (const Signal* signal : {&heard.left, &heard.right}) {
        EXPECT_LT(signal->part(stopped, signal->seconds()).peak(), kSilent) << "after the stop";
    }
}

// Starts the player, does the disk work, stops it: what the stopper said, and when, as the listener has it.
struct Session {
    std::string answer;
    double stopped;
    Recording heard;
};
Session play_through_disk_work(Rig& rig, const char* player, std::string_view argument = "") {
    const Bytes floppy = dos_floppy_for_disk_work({{player, "PLAYER"}, {"dos_board_off", "BOARDOFF"}});
    EXPECT_TRUE(boot_dos(rig, floppy)) << screen_text();
    Listener listener(rig);
    const std::string command = argument.empty() ? "PLAYER" : "PLAYER " + std::string(argument);
    EXPECT_THAT(listener.run(command), HasSubstr("PLAYING")) << screen_text();
    do_disk_work(listener);
    listener.frames(30);
    Session session;
    session.answer = listener.run("BOARDOFF");
    session.stopped = listener.now();
    listener.frames(60);
    session.heard = listener.heard();
    EXPECT_THAT(listener.run("BOARDOFF"), HasSubstr("NOTHING RESIDENT"));
    EXPECT_TRUE(disk_work_copied(rig));
    return session;
}

// A key of the organ: octave row (from A4) and note (from 1 for A), tuned to equal temperament.
double organ_hz(int row, int note) {
    return 440 * std::exp2(row + (note - 1) / 12.0);
}

// The player of tests/guest/dos_organ_tsr.asm plays channel 0, heard on both sides, and channel 5, heard on
// the right, in turn; each sum of four sub-steps of a square wave at the levels that SND14vol sets. Given its
// count again on every tick, the timer in mode 2 keeps its period: the count is loaded at the next reload.
TEST_F(DosMusicBoards, OrganPlaysOnItsTimerThroughDiskWork) {
    const int plain_left = 4 * 12 * 32;
    const int plain_right = 4 * 6 * 32;
    const int footage = 4 * 9 * 32;  // the fundamental's alone
    const std::vector<Note> score{
        {organ_hz(0, 1), plain_left, plain_right}, {organ_hz(1, 5), 0, footage},
        {organ_hz(2, 3), plain_left, plain_right}, {organ_hz(0, 12), 0, footage},
        {organ_hz(0, 7), plain_left, plain_right}, {organ_hz(1, 10), 0, footage},
        {organ_hz(3, 1), plain_left, plain_right}, {organ_hz(2, 9), 0, footage},
    };
    const struct {
        const Machine& machine;
        const char* argument;
    } cases[] = {{kMachines[0], ""}, {kMachines[1], ""}, {kMachines[0], "1"}};
    for (const auto& [machine, argument] : cases) {
        SCOPED_TRACE(std::string(machine.model) + " PLAYER " + argument);
        Rig rig;
        set_up_machine(machine, 1);
        machine_config.board14_volumes = {0x0C, 0x06, 0x09, 0, 0, 0};
        const Session session = play_through_disk_work(rig, "dos_organ_tsr", argument);

        const double first = session.heard.right.onset(0, session.stopped, kLoud);
        ASSERT_GT(first, 0) << "nothing sounded";
        expect_score(session.heard, score, first, session.stopped);
        const int ticks = number_after(session.answer, "TICKS=");
        EXPECT_NEAR(ticks * kTick, session.stopped - first, 0.25) << session.answer;
        // On each tick the counter had just been reloaded.
        EXPECT_EQ(number_after(session.answer, " BAD="), 0) << session.answer;
    }
}

// The player of tests/guest/dos_amd_tsr.asm beats the bass drum as its timer starts, and 101 ticks later
// begins its notes on the three PSGs, whose tones are at a 16th of their 2 MHz clock over the period; each
// volume step is 3 dB. The first PSG's channel A is heard on the right, the second's C on the left, the
// third's B on both.
TEST_F(DosMusicBoards, AmdPlaysItsPsgsAndDrumOnItsTimerThroughDiskWork) {
    const auto psg_hz = [](int period) { return 2e6 / 16 / period; };
    const auto level = [](int volume) { return static_cast<int>(3072 * std::exp2((volume - 15) / 2.0)); };
    const std::vector<Note> score{
        {psg_hz(284), 0, level(15)}, {psg_hz(200), level(13), 0}, {psg_hz(500), level(15), level(15)},
        {psg_hz(150), 0, level(14)}, {psg_hz(100), level(15), 0}, {psg_hz(320), level(12), level(12)},
    };
    for (const Machine& machine : kMachines) {
        SCOPED_TRACE(machine.model);
        Rig rig;
        set_up_machine(machine, 0x80);
        const Session session = play_through_disk_work(rig, "dos_amd_tsr");
        const Recording& heard = session.heard;

        // The drum: a damped sine of 49.6 Hz, the same on both sides, gone before the first note.
        const double drum = heard.left.onset(0, session.stopped, kLoud);
        ASSERT_GT(drum, 0) << "nothing sounded";
        const Signal beat = heard.left.part(drum, drum + 0.4);
        EXPECT_NEAR(beat.pitch(), 49.6, 1);
        EXPECT_GT(beat.peak(), 20000);
        EXPECT_EQ(beat.samples, heard.right.part(drum, drum + 0.4).samples);
        EXPECT_LT(heard.left.part(drum + 0.8, drum + 1.0).peak(), kSilent);

        const double first = drum + 101 * kTick;
        expect_score(heard, score, first, session.stopped);
        const int ticks = number_after(session.answer, "TICKS=");
        EXPECT_NEAR(ticks * kTick, session.stopped - drum, 0.25) << session.answer;
        EXPECT_EQ(number_after(session.answer, " BAD="), 0) << session.answer;
    }
}

}  // namespace
}  // namespace mge::test
