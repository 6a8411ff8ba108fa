// A MIDI score under a real DOS, as a file's player sends it to the MPU-98II in UART mode, heard on the
// built-in synthesizer: each note's pitch and level on both sides, through programs, drums, the controllers,
// bends, the pedal, the channel modes, more notes than voices and the resets.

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

class DosMidiScore : public DosTest {};

double note_hz(int note) {
    return 440 * std::exp2((note - 69) / 12.0);
}

// The sine patch at full velocity, the default volume and full expression, normalised from its peak.
constexpr double kFull = 11245;
// Program 1 is the same patch at half its amplitude: 64 in place of the 131 that its peak gives.
constexpr double kHalfPatch = 64.0 / 131;

// A note's amplitude on each side, as velocity, volume and expression scale it, and pan divides it.
struct Sides {
    double left;
    double right;
};
Sides level(int velocity, int volume, int expression, double patch = 1, int pan = 64) {
    const double both = kFull * velocity / 127 * volume / 90 * expression / 127 * patch;
    if (pan < 5) {
        return {both, 0};
    }
    if (pan >= 123) {
        return {0, both};
    }
    if (pan >= 60 && pan < 68) {
        return {both, both};
    }
    return pan < 64 ? Sides{both, both * (pan + 1) / 64} : Sides{both * (127 - pan) / 64, both};
}
constexpr Sides kSilent{0, 0};

// The notes of the chord that takes every voice: 24 held, and a 25th.
constexpr int kChordNotes = 25;
int chord_note(int k) {
    return 33 + 3 * k;
}

TEST_F(DosMidiScore, APlayersScoreIsHeardAsGeneralMidiHasIt) {
    Rig rig;
    machine_config.seek_sound = false;
    put_sine_bank(rig.dir);
    rig.dir.put("timidity.cfg", "bank 0\n0 sine\n1 sine amp=50\ndrumset 0\n36 sine note=81\n");
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_midi_score", "MIDISCOR"}}))) << screen_text();
    Listener listener(rig);
    const std::string answer = listener.run("MIDISCOR", 20);
    listener.frames(10);
    const Recording heard = listener.heard();

    EXPECT_EQ(number_after(answer, "EVENTS="), 20) << answer;
    EXPECT_EQ(number_after(answer, " BAD="), 0) << answer;
    const double start = heard.left.onset(0, heard.left.seconds(), 300);
    ASSERT_GT(start, 0) << "nothing sounded";

    const Sides sustained = level(127, 64, 127, 1, 32);
    const Sides right_only = level(100, 90, 64, kHalfPatch, 127);
    const struct {
        double from, to;  // seconds after the first note
        double hz;
        Sides expected;
        const char* what;
    } cases[] = {
        {0.1, 0.4, 440, level(127, 90, 127), "program 0"},
        {0.1, 0.4, note_hz(64), level(100, 90, 127, kHalfPatch), "program 1 of bank 8, velocity 100"},
        {0.1, 0.4, 880, level(127, 90, 127), "the drum by its note"},
        {0.6, 0.9, 440, level(127, 64, 127), "volume 64"},
        {0.6, 0.9, note_hz(64), level(100, 90, 64, kHalfPatch), "expression 64"},
        {0.6, 0.9, 880, kSilent, "the drum has played out"},
        {1.1, 1.4, 440, sustained, "pan 32"},
        {1.1, 1.4, note_hz(64), right_only, "pan 127"},
        {1.7, 1.95, 440, sustained, "held by the pedal"},
        {1.7, 1.95, note_hz(64), kSilent, "released without it"},
        {2.1, 2.25, 440, kSilent, "the pedal let go"},
        {2.4, 2.65, note_hz(75), level(127, 64, 127), "bent up half of a range of 12"},
        {2.4, 2.65, 440, kSilent, "not at the unbent pitch"},
        {2.8, 3.05, note_hz(63), level(127, 64, 127), "bent down, modulated"},
        {3.2, 3.45, 440, level(127, 64, 127), "the controllers reset, and the volume kept"},
        {3.55, 3.68, 440, kSilent, "all notes off"},
        {3.75, 3.88, 440, level(127, 64, 127), "program 0 again"},
        {3.75, 3.88, note_hz(71), kSilent, "a program without a patch"},
        {3.75, 3.88, note_hz(64), right_only, "the other channel"},
        {3.92, 3.99, 440, kSilent, "all sound off"},
        {3.92, 3.99, note_hz(64), right_only, "on its channel alone"},
        {4.3, 4.75, note_hz(chord_note(kChordNotes - 1)), kSilent, "the 25th key"},
        {4.9, 5.35, note_hz(chord_note(0)), kSilent, "the key let go"},
        {4.9, 5.35, note_hz(108), level(12, 64, 127), "took its voice"},
        {4.9, 5.35, note_hz(111), kSilent, "and no other"},
        {5.7, 5.95, 440, level(127, 90, 127), "after the GS reset"},
        {5.7, 5.95, note_hz(64), level(127, 90, 127), "program 0 and the centre again"},
    };
    const auto expect_level = [&](double from, double to, double hz, Sides expected,
                                  const std::string& what) {
        SCOPED_TRACE(what + " at " + std::to_string(from));
        const double a = start + from;
        const double b = start + to;
        EXPECT_NEAR(heard.left.part(a, b).level_at(hz), expected.left, 30 + expected.left / 50);
        EXPECT_NEAR(heard.right.part(a, b).level_at(hz), expected.right, 30 + expected.right / 50);
    };
    for (const auto& [from, to, hz, expected, what] : cases) {
        expect_level(from, to, hz, expected, what);
    }
    for (int k = 0; k + 1 < kChordNotes; ++k) {
        expect_level(4.3, 4.75, note_hz(chord_note(k)), level(12, 64, 127), "key " + std::to_string(k));
        if (k != 0) {
            expect_level(4.9, 5.35, note_hz(chord_note(k)), level(12, 64, 127), "still " + std::to_string(k));
        }
    }
    // The resets silence at once.
    for (const double from : {5.41, 6.01}) {
        SCOPED_TRACE(from);
        EXPECT_LT(heard.left.part(start + from, start + from + 0.15).peak(), 30);
        EXPECT_LT(heard.right.part(start + from, start + from + 0.15).peak(), 30);
    }
}

// The board is busy for as long as the bytes written take on the wire, 320 us each, whether a message
// brings its status byte or runs on the last one.
TEST_F(DosMidiScore, RunningStatusTakesTheBoardOnlyForTheBytesSent) {
    Rig rig;
    put_sine_bank(rig.dir);
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_midi_rate", "MIDIRATE"}}))) << screen_text();
    const std::string answer = run_command(rig, "MIDIRATE");
    constexpr double kByteMs = 1000.0 / 3125;
    const double full = number_after(answer, "FULL=");
    const double run = number_after(answer, " RUN=");
    // The processor's own time between the bytes adds a little to both.
    EXPECT_GE(full, 900 * kByteMs) << answer;
    EXPECT_LT(full, 900 * kByteMs * 1.08) << answer;
    EXPECT_NEAR(run / full, 601.0 / 900, 0.02) << answer;
    EXPECT_EQ(number_after(answer, " BAD="), 0) << answer;
}

}  // namespace
}  // namespace mge::test
