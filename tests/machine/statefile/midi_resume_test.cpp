// A guest that drives the synthesizer through the MIDI interface in UART mode hears the same after a resume
// as it would have without one: what it set before the save, and what it had begun to send when it was taken.

#include <gtest/gtest.h>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/settings/settings.h"
#include "state_rig.h"
#include "support/audio.h"
#include "support/port_script.h"

namespace mge::test {
namespace {

constexpr Port kMidiData = 0xE0D0;
constexpr Port kMidiCommand = 0xE0D2;
constexpr u8 kUartMode = 0x3F;

struct Scenario {
    const char* what;
    Bytes before;  // sent before the save
    Bytes after;   // and after it, or after the load
};

// The bank has program 0 and drum 69, both a sine wave whose root is 440 Hz.
const Scenario kScenarios[] = {
    {"volume, expression and pan", {0xB1, 7, 50, 11, 100, 10, 20}, {0x91, 69, 127}},
    {"a bend two semitones down", {0xE1, 0, 0}, {0x91, 69, 127}},
    {"a bend range of 12", {0xB1, 101, 0, 100, 0, 6, 12, 0xE1, 0, 0}, {0x91, 69, 127}},
    {"a program with no instrument", {0xC1, 5}, {0x91, 69, 127}},
    {"the drum channel", {0xB9, 7, 60}, {0x99, 69, 127, 0x99, 60, 127}},
    {"the pedal down", {0xB1, 64, 127}, {0x91, 69, 127, 0x81, 69, 0}},
    {"a GS master volume",
     {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x20, 0x1C, 0xF7},
     {0x91, 69, 127}},
    {"a GS program", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x01, 0x05, 0x28, 0xF7}, {0x91, 69, 127}},
    {"a GS drum part", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x18, 0xF7}, {0x91, 60, 127}},
    {"GS takes the drums off channel 9",
     {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, 0x00, 0x1B, 0xF7},
     {0x99, 60, 127}},
    {"mono mode", {0xB1, 126, 1}, {0x91, 69, 127, 0x91, 72, 127}},
    {"all notes off keeps the expression", {0xB1, 11, 32, 123, 0}, {0x91, 69, 127}},
    {"all notes off keeps the bend", {0xE1, 0, 0, 0xB1, 123, 0}, {0x91, 69, 127}},
    {"an NRPN takes the data entry", {0xB1, 99, 1, 98, 8}, {0xB1, 6, 12, 0xE1, 0, 0, 0x91, 69, 127}},
    {"the null RPN takes the data entry",
     {0xB1, 101, 0, 100, 0, 6, 12, 101, 127, 100, 127},
     {0xB1, 6, 2, 0xE1, 0, 0, 0x91, 69, 127}},
    {"running status", {0x91, 69, 0}, {72, 127}},
    {"a status byte without its data", {0x91}, {69, 127}},
    {"inside an exclusive message",
     {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00},
     {0x04, 0x20, 0x1C, 0xF7, 0x91, 69, 127}},
};

struct Heard {
    double left_rms, right_rms, pitch;
};

Heard hear(StateRig& rig, const Scenario& scenario, bool resumed) {
    rig.power_on();
    PortScript().out(kMidiCommand, kUartMode).in(kMidiData).out(kMidiData, scenario.before).run(rig);
    rig.save();
    if (resumed) {
        rig.power_on();
        EXPECT_EQ(rig.load(), kSnapOk);
    }
    PortScript().out(kMidiData, scenario.after).run(rig);
    const Recording heard = record_audio(rig, 0.3);
    const Signal left = heard.left.part(0.05, 0.3);
    return {left.rms(), heard.right.part(0.05, 0.3).rms(), left.pitch()};
}

TEST(ResumedMidi, EverySettingAndEveryHalfSentMessageIsHeardAsWithoutTheResume) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.what);
        StateRig rig;
        const Heard expected = hear(rig, scenario, false);
        const Heard resumed = hear(rig, scenario, true);
        EXPECT_NEAR(resumed.left_rms, expected.left_rms, 2 + expected.left_rms / 50);
        EXPECT_NEAR(resumed.right_rms, expected.right_rms, 2 + expected.right_rms / 50);
        if (expected.left_rms > 100) {
            EXPECT_NEAR(resumed.pitch, expected.pitch, 1);
        }
    }
}

// In its intelligent mode the board keeps what it has to say across the file: the acknowledge and the answer
// to a request, and the mode it is in.
TEST(ResumedMidi, TheBoardsAnswersWaitingAreReadAfterTheResume) {
    constexpr u8 kVersionRequest = 0xAC;
    StateRig rig;
    rig.power_on();
    PortScript().out(kMidiCommand, kVersionRequest).run(rig);
    rig.save();
    rig.power_on();
    ASSERT_EQ(rig.load(), kSnapOk);
    EXPECT_EQ(PortScript().in(kMidiData).in(kMidiData).in(kMidiCommand).run(rig), (Bytes{0xFE, 0x01, 0x80}));
    // Still intelligent: a command is acknowledged.
    EXPECT_EQ(PortScript().out(kMidiCommand, kUartMode).in(kMidiData).run(rig), Bytes{0xFE});
}

// The board ticks 24 times a beat once it is told to leave its timebase out (at the default 100 beats a
// minute, 40 times a second), from that command on, whether or not the machine was saved and loaded since.
TEST(ResumedMidi, TheTicksFollowTheTimebaseSwitchAtOnce) {
    constexpr u8 kIgnoreTimebase = 0x93;
    constexpr u8 kSetHostClockRate = 0xE7;
    constexpr u8 kEveryTick = 4;  // in quarters of a tick
    constexpr u8 kClockToHost = 0x95;
    constexpr u8 kHostClock = 0xFD;
    constexpr u8 kNoData = 0x80;
    constexpr double kTicksPerSecond = 24 * 100 / 60.0;
    StateRig rig;
    const auto ticks_per_second = [&rig](bool resume) {
        rig.power_on();
        rig.start_code(Bytes{0xFA, 0xEB, 0xFE});
        PortScript()
            .out(kMidiCommand, kSetHostClockRate)
            .in(kMidiData)
            .out(kMidiData, kEveryTick)
            .out(kMidiCommand, kIgnoreTimebase)
            .in(kMidiData)
            .run(rig);
        if (resume) {
            rig.save();
            rig.power_on();
            EXPECT_EQ(rig.load(), kSnapOk);
        }
        ioport_write8(kMidiCommand, kClockToHost);
        ioport_read8(kMidiData);
        const u32 start = cpu_now();
        int ticks = 0;
        for (int frame = 0; frame < 60; ++frame) {
            rig.run_frames(1);
            while ((ioport_read8(kMidiCommand) & kNoData) == 0) {
                ticks += ioport_read8(kMidiData) == kHostClock ? 1 : 0;
            }
        }
        return ticks * static_cast<double>(machine_settings.real_clock) / (cpu_now() - start);
    };
    EXPECT_NEAR(ticks_per_second(false), kTicksPerSecond, 1.5);
    EXPECT_NEAR(ticks_per_second(true), kTicksPerSecond, 1.5);
}

}  // namespace
}  // namespace mge::test
