// What sounds without a board: the beeper, the printer-port DAC and the floppy drives.

#include "core/scheduler/scheduler.h"
#include "machine/machine.h"
#include "sound/generators/beeper.h"
#include "sound/sound_rig.h"
#include "storage/seek_sound.h"

namespace mge::test {
namespace {

constexpr Port kBeepCount = 0x73;
constexpr Port kTimerControl = 0x77;
constexpr Port kSystemControl = 0x37;
constexpr u8 kBeepOn = 0x06;
constexpr u8 kBeepOff = 0x07;

PortScript beep(u16 count, u8 control = 0x76) {
    PortScript script;
    script.out(kTimerControl, control).out(kBeepCount, {low_byte(count), high_byte(count)});
    return script.out(kSystemControl, kBeepOn);
}

// The AMD-98's timer as a sample clock: its script runs 1000 times a second.
PortScript each_millisecond(PortScript script) {
    return script.out(0xDE, 0x34).out(0xDC, {low_byte(1997), high_byte(1997)});
}

TEST(Beeper, ItSoundsThePitchOfCounterOne) {
    SoundRig rig;
    for (const u16 rate : kAllRates) {
        machine_config.base_clock = rate == 22050 ? kBaseClock2MHz : kBaseClock2_5MHz;
        machine_config.beep_volume = rate / 11025 % 3 + 1;
        rig.install(Board::None, rate);
        const Recording heard = rig.hear_after(beep(2000));
        expect_tone(heard, Side::Both, machine_config.base_clock / 2000.0, 2);
        EXPECT_EQ(heard.left.peak(), 1024 * machine_config.beep_volume);
        EXPECT_EQ(rig.hear_after(PortScript().out(kSystemControl, kBeepOff), 0.1).left.peak(), 0);
    }
    PortScript().out(kSystemControl, kBeepOn).run(rig);
    buzz_set_volume(0);
    EXPECT_EQ(record_audio(rig, 0.1).left.peak(), 0);
    // A guest's set-up menu turns it up and down through the software switches, which carry the volume in
    // bits 2-3 (switch 2's bit 4 kept, odd parity): volume 3, then 1.
    PortScript().out(0x871E, 0x2C).run(rig);
    EXPECT_EQ(record_audio(rig, 0.1).left.peak(), 1024 * 3);
    PortScript().out(0x871E, 0xA4).run(rig);
    EXPECT_EQ(record_audio(rig, 0.1).left.peak(), 1024);
}

// Modes 6 and 7 of the counter are modes 2 and 3 under other names: a program that sets either sounds its
// tone.
TEST(Beeper, ItSoundsInTheOtherNamesOfTheToneModes) {
    SoundRig rig;
    for (const u8 control : {0x7C, 0x7E}) {
        SCOPED_TRACE(int{control});
        rig.install(Board::None);
        expect_tone(rig.hear_after(beep(2000, control)), Side::Both, machine_config.base_clock / 2000.0, 2);
    }
}

// Low notes are in tune too, down to a count of 0, which stands for 65536.
TEST(Beeper, ItsLowNotesAreInTune) {
    SoundRig rig;
    for (const u32 base_clock : {kBaseClock2MHz, kBaseClock2_5MHz}) {
        machine_config.base_clock = base_clock;
        for (const u32 count : {0x10000U, 30000U, 18788U, 9394U}) {
            SCOPED_TRACE(::testing::Message() << "base clock " << base_clock << ", count " << count);
            rig.install(Board::None);
            const double hz = static_cast<double>(base_clock) / count;
            expect_tone(rig.hear_after(beep(static_cast<u16>(count)), 1.0), Side::Both, hz, hz * 0.002);
        }
    }
}

// Whatever a tone left before, a machine started afresh plays the same tone sample for sample. Here the
// speaker is on when the log starts afresh, as when the stream starts behind the firmware's beep, so that
// the tone's first cycle comes from the reset's phase, not from a change in the log.
TEST(Beeper, AFreshMachineKeepsNothingOfTheToneBefore) {
    SoundRig rig;
    const auto tone_after_start = [&rig] {
        rig.install(Board::None);
        PortScript().out(kSystemControl, kBeepOn).run(rig);
        buzz_restart_log();
        PortScript count;
        count.out(kTimerControl, 0x76).out(kBeepCount, {low_byte(2458), high_byte(2458)});
        return rig.hear_after(count, 2.0).left.samples;
    };
    const auto first = tone_after_start();
    for (const double seconds : {0.1337, 0.2711}) {
        rig.install(Board::None);
        static_cast<void>(rig.hear_after(beep(777), seconds));
        EXPECT_TRUE(tone_after_start() == first) << seconds;
    }
}

// A tone starts on its low half, in whatever part of a frame the gate opens: a first frame on the other side
// would be heard as a click.
TEST(Beeper, AToneStartsOnItsLowHalfFromTheFirstFrame) {
    SoundRig rig;
    for (const u16 count : {2000, 613}) {
        rig.install(Board::None);
        const std::vector<s16> heard = rig.hear(beep(count), 0.01).left.samples;
        const auto first = std::ranges::find_if(heard, [](s16 sample) { return sample != 0; });
        ASSERT_GT(std::distance(first, heard.end()), 1) << count;
        EXPECT_LT(first[0], 0) << count;
        EXPECT_LT(first[1], 0) << count;
    }
}

TEST(Beeper, TheFirmwareLeavesItReadyToBeep) {
    SoundRig rig;
    rig.install(Board::Board86);
    rig.boot_to_disk_request();
    expect_tone(rig.hear_after(PortScript().out(kSystemControl, kBeepOn)), Side::Both, 2000, 3);
}

TEST(Beeper, OneShotsPlayAsPulsesOfTheirExactWidth) {
    SoundRig rig;
    machine_config.multiple = 16;
    rig.install(Board::Amd98);
    // A quarter of each millisecond: 11.02 frames.
    const PortScript pulse = PortScript().out(kBeepCount, {low_byte(614), high_byte(614)});
    const Signal heard = rig.hear(each_millisecond(beep(3, 0x70)), 0.5, pulse).left.part(0.1, 0.5);
    EXPECT_NEAR(heard.pitch(), 1000, 0.5);
    EXPECT_EQ(heard.peak(), 3072);
    EXPECT_NEAR(heard.level_at(0) / 2, 3072 / 4, 8);
}

// The log of changes keeps their time at any processor speed: a pulse a millisecond comes every 44.1 frames,
// however far it falls from the stream's last sync point.
TEST(Beeper, PulsesKeepTheirSpacingAtEveryProcessorSpeed) {
    SoundRig rig;
    for (const u32 multiple : {1U, 4U, 16U, 20U, 32U}) {
        SCOPED_TRACE(multiple);
        machine_config.multiple = multiple;
        rig.install(Board::Amd98);
        const PortScript pulse = PortScript().out(kBeepCount, {low_byte(614), high_byte(614)});
        const Signal heard = rig.hear(each_millisecond(beep(3, 0x70)), 0.5, pulse).left.part(0.1, 0.5);
        std::vector<double> rises;
        for (std::size_t i = 1; i < heard.samples.size(); ++i) {
            if (heard.samples[i - 1] == 0 && heard.samples[i] != 0) {
                // The part of the frame before the edge.
                rises.push_back(static_cast<double>(i) + 1.0 - heard.samples[i] / 3072.0);
            }
        }
        ASSERT_GT(rises.size(), 300U);
        for (std::size_t i = 1; i < rises.size(); ++i) {
            ASSERT_NEAR(rises[i] - rises[i - 1], 44.1, 0.2) << "pulse " << i;
        }
    }
}

TEST(Beeper, AFloodOfChangesIsHeardWholeAndOverflowsNothing) {
    SoundRig rig;
    PortScript flood = beep(0xFFFF, 0x70);
    for (int i = 0; i < 1000; ++i) {
        flood.out(kSystemControl, {kBeepOff, kBeepOn});
    }
    rig.install(Board::None, 0);
    flood.run(rig);
    EXPECT_TRUE(is_loadable(beep_state));

    machine_config.multiple = 8;
    rig.install(Board::None);
    const Signal heard = rig.hear(flood.out(kSystemControl, kBeepOff), 0.1).left;
    const double seconds = heard.duration();
    EXPECT_GT(seconds, 0.002);
    EXPECT_NEAR(heard.part(0.0005, seconds).rms(), 3072 / 2, 120);
}

TEST(PrinterDac, BytesBecomeLevelsAtTheirTime) {
    SoundRig rig;
    machine_config.multiple = 16;
    host_config.printer_sound = true;
    rig.install(Board::Amd98);
    // More bytes to a frame than the log holds.
    const PortScript burst = PortScript().out(0x40, Bytes(100, 0xFF)).out(0x40, 0x00);
    const Recording heard = rig.hear(each_millisecond({}), 0.3, burst);
    expect_tone(heard, Side::Both, 1000, 0.5);
    EXPECT_EQ(heard.left.peak(), 255 * 32);

    EXPECT_THAT(rig.hear_after(PortScript().out(0xDE, 0x30).out(0x40, 0x10), 0.1).left.samples,
                testing::Each(512));
    machine_reset();
    EXPECT_EQ(rig.hear_after({}, 0.1).left.peak(), 0);
}

TEST(SeekSound, AStepClicksAndALongSeekRattles) {
    SoundRig rig;
    for (const u16 rate : kAllRates) {
        SCOPED_TRACE(rate);
        rig.install(Board::None, rate);
        PortScript().run(rig);
        seeksnd_seek(0, 42, 0);
        EXPECT_EQ(record_audio(rig, 0.1).left.peak(), 0);

        seeksnd_seek(0, 43, 0);
        const Signal step = record_audio(rig, 0.2).left;
        EXPECT_GT(step.part(0, 0.005).peak(), 3000);
        EXPECT_LT(step.part(0.06, 0.2).peak(), 100);
        EXPECT_LE(step.duration(), 0.081);

        // It buzzes at the rate of the steps, for 15 ms a cylinder.
        seeksnd_seek(1, 2, 0);
        const Signal rattle = record_audio(rig, 1).right;
        EXPECT_NEAR(rattle.duration(), 0.6, 0.02);
        EXPECT_GT(rattle.part(0.1, 0.5).level_at(2 * 3 * 44100.0 / 773), 500);
    }
}

TEST(SeekSound, ASeekKeepsTheDriveBusy) {
    constexpr int kMs = 2 * 2457600 / 1000;
    const struct {
        bool sound;
        u8 volume, cylinder;
        u32 bytes;
        int clocks;
    } cases[] = {{true, 80, 2, 4096, 249 * kMs},
                 {true, 0, 11, 1024, 20 * kMs},
                 {true, 80, 41, 0, 0},
                 {false, 80, 0, 1024, 2048},
                 {false, 80, 0, 0, 0}};
    SoundRig rig;
    for (const auto& [sound, volume, cylinder, bytes, clocks] : cases) {
        machine_config.seek_sound = sound;
        machine_config.seek_volume = volume;
        rig.install(Board::None);
        PortScript().run(rig);
        seeksnd_seek(2, cylinder, bytes);
        EXPECT_EQ(seeksnd_is_busy(), clocks != 0);
        EXPECT_EQ(std::max(sched_time_left(EventId::FloppySeek), 0), clocks);
        EXPECT_EQ(record_audio(rig, 0.3).left.peak() != 0, sound && volume != 0);
        EXPECT_FALSE(seeksnd_is_busy());
    }
}

}  // namespace
}  // namespace mge::test
