// The whole machine as a music player: PCM streamed through the 86 board's FIFO, ADPCM from the OPNA's
// memory, the OPN timers as the tempo and MIDI at the full rate, all at once and for many seconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "machine/statefile/state_file.h"
#include "sound/boards/mpu98.h"
#include "sound/boards/sound_board.h"
#include "sound/generators/pcm86.h"
#include "support/audio.h"
#include "support/patches.h"
#include "support/rig.h"
#include "support/wav.h"

namespace mge::test {
namespace {

constexpr double kPcmHz = 11025.0 / 45;  // 245 Hz on the left
constexpr double kAdpcmHz = 1000;        // on the right
constexpr double kSynthHz = 440;         // on both
constexpr u32 kAdpcmRate = 8000;
constexpr u32 kWave = 0x20000;

void opna_bank1(u8 reg, u8 value) {
    ioport_write8(0x18C, reg);
    ioport_write8(0x18E, value);
}

// A loop of a hundred periods from address 0, on the right only.
void start_adpcm() {
    const Bytes data = encode_adpcm(sine_wave(kAdpcmHz, 12000, kAdpcmRate, kAdpcmRate / 10));
    const int stop = static_cast<int>(data.size()) / 4 - 1;
    ioport_write8(0xA460, 1);
    for (const auto& [reg, value] : {std::pair{0x10, 0x00},
                                     {0x00, 0x60},
                                     {0x01, 0x40},
                                     {0x02, 0},
                                     {0x03, 0},
                                     {0x04, stop & 0xFF},
                                     {0x05, stop >> 8}}) {
        opna_bank1(reg, value);
    }
    ioport_write8(0x18C, 8);
    for (const u8 byte : data) {
        ioport_write8(0x18E, byte);
    }
    const int delta_n = std::lround(kAdpcmRate / 55466.0 * 65536);
    for (const auto& [reg, value] :
         {std::pair{0x10, 0x80}, {0x09, delta_n & 0xFF}, {0x0A, delta_n >> 8}, {0x0B, 255}, {0x00, 0xB0}}) {
        opna_bank1(reg, value);
    }
}

class MusicPlayer : public testing::Test {
protected:
    explicit MusicPlayer(u32 multiple = 8) {
        machine_config.sound_board = static_cast<u8>(SoundBoardType::Board86Adpcm);
        machine_config.board86_jumpers = 0x7F;  // 188h, interrupt 12
        machine_config.latency_ms = 100;
        machine_config.multiple = multiple;
        put_sine_bank(rig.dir);
        rig.power_on();
        rig.boot_to_disk_request();
        start_adpcm();
        rig.start_guest("music_player");
        start = rig.seconds();
        const auto wave = sine_wave(kPcmHz, 12000, 11025, 900);
        for (std::size_t i = 0; i < wave.size(); ++i) {
            guest_memory[kWave + i] = high_byte(wave[i]);
        }
    }

    Rig rig;
    double start = 0;
};

// Each tone at a steady level through every tenth of a second.
void expect_steady(const Signal& heard, double hz, const char* what) {
    std::vector<double> levels;
    for (double t = 0; t + 0.1 <= heard.samples.size() / static_cast<double>(heard.rate); t += 0.1) {
        levels.push_back(heard.part(t, t + 0.1).level_at(hz));
    }
    ASSERT_FALSE(levels.empty());
    std::vector<double> sorted = levels;
    std::ranges::sort(sorted);
    const double median = sorted[sorted.size() / 2];
    EXPECT_GT(median, 1000) << what;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_NEAR(levels[i], median, median / 10) << what << " at " << i * 0.1 << " s";
    }
}

TEST_F(MusicPlayer, EveryInterruptComesOnceAndEveryToneSoundsWithoutAGap) {
    constexpr double kSeconds = 8;
    rig.run_seconds(0.5);
    const Recording heard = record_audio(rig, kSeconds);
    const double seconds = rig.seconds() - start;
    EXPECT_NEAR(rig.result16(0), (seconds * 11025 - 3072) / 2048, 2) << "PCM interrupts";
    EXPECT_NEAR(rig.result16(2), seconds / (512 * 18e-6), 3) << "timer A";
    EXPECT_NEAR(rig.result16(4), seconds / (56 * 288e-6), 3) << "timer B";
    EXPECT_EQ(rig.result16(6), 0) << "board interrupts that found no flag";
    EXPECT_EQ(rig.result16(8), 0) << "times the FIFO ran dry";
    EXPECT_NEAR(rig.result16(10), seconds * 3125 / 3, seconds * 3125 / 30) << "MIDI messages";
    EXPECT_EQ(rig.result16(12), 1) << "MIDI interrupts";
    EXPECT_EQ(rig.result16(14), 1) << "bytes from the MIDI interface";
    EXPECT_EQ(rig.result8(16), 0xFE);
    expect_steady(heard.left, kPcmHz, "PCM");
    expect_steady(heard.right, kAdpcmHz, "ADPCM");
    expect_steady(heard.left, kSynthHz, "synthesizer");
    EXPECT_LT(heard.right.level_at(kPcmHz), 100);
    EXPECT_LT(heard.left.level_at(kAdpcmHz), 100);
}

// Saved and loaded in the middle, it plays on: the guest's counts go on at their rates, and the PCM and the
// ADPCM sound on without a gap. The notes that sound on the synthesizer are not saved.
TEST_F(MusicPlayer, ResumedInTheMiddleItPlaysOn) {
    rig.run_seconds(2);
    const std::string path = internal_path(rig.dir / "player.sav");
    ASSERT_TRUE(snap_save(path));
    const double saved_at = rig.seconds() - start;
    const u16 pcm_before = rig.result16(0);
    const u16 timer_a_before = rig.result16(2);
    rig.power_on();
    ASSERT_EQ(snap_load(path), kSnapOk);
    const Recording heard = record_audio(rig, 4);
    const double seconds = rig.seconds();
    EXPECT_NEAR(rig.result16(0) - pcm_before, seconds * 11025 / 2048, 2) << "PCM interrupts";
    EXPECT_NEAR(rig.result16(2) - timer_a_before, seconds / (512 * 18e-6), 3) << "timer A";
    EXPECT_NEAR(rig.result16(2), (saved_at + seconds) / (512 * 18e-6), 3) << "timer A";
    EXPECT_EQ(rig.result16(6), 0) << "board interrupts that found no flag";
    EXPECT_EQ(rig.result16(8), 0) << "times the FIFO ran dry";
    expect_steady(heard.left, kPcmHz, "PCM");
    expect_steady(heard.right, kAdpcmHz, "ADPCM");
}

// A guest that found the MIDI interface goes on sending to it after a resume on a host where there is no
// tone bank, or no audio device, to play it: waiting for the interface to take each byte, it must not wait
// for ever.
TEST_F(MusicPlayer, ResumedWithoutItsToneBankItPlaysOnWithoutTheSynthesizer) {
    rig.run_seconds(1);
    const std::string path = internal_path(rig.dir / "player.sav");
    ASSERT_TRUE(snap_save(path));
    std::filesystem::remove(rig.dir / "timidity.cfg");
    rig.power_on();
    ASSERT_EQ(snap_load(path), kSnapOk);
    const u16 midi_before = rig.result16(10);
    rig.run_seconds(1);
    EXPECT_NEAR(rig.result16(10) - midi_before, 3125 / 3, 3125 / 30) << "MIDI messages";
    EXPECT_EQ(rig.result16(8), 0) << "times the FIFO ran dry";

    // Resumed again where the synthesizer is back, the channels are as they were first saved.
    const auto channels = [] {
        CommStateBlock block;
        EXPECT_TRUE(mpu_device->message(CommMessage::GetState, &block));
        return Bytes(block.payload.begin(), block.payload.begin() + 512);
    };
    const Bytes before = channels();
    ASSERT_TRUE(snap_save(path));
    put_sine_bank(rig.dir);
    rig.power_on();
    ASSERT_EQ(snap_load(path), kSnapOk);
    EXPECT_EQ(mpu_device->kind(), CommKind::MidiOut);
    EXPECT_EQ(channels(), before);
}

// At the fastest clock the processor's count of clocks comes round in less than a minute.
class MusicPlayerAtTheFastestClock : public MusicPlayer {
protected:
    MusicPlayerAtTheFastestClock() : MusicPlayer(kMaxMultiple) {}
};

TEST_F(MusicPlayerAtTheFastestClock, SavedJustBeforeTheClockCountComesRoundItPlaysOnPastIt) {
    const double wrap_seconds = 4294967296.0 / machine_settings.real_clock;
    rig.run_seconds(wrap_seconds - 1 - rig.seconds());
    const std::string path = internal_path(rig.dir / "player.sav");
    ASSERT_TRUE(snap_save(path));
    const u16 pcm_before = rig.result16(0);
    const u16 timer_a_before = rig.result16(2);
    rig.power_on();
    ASSERT_EQ(snap_load(path), kSnapOk);
    ASSERT_GT(cpu.total_clocks, 0xFFFF'FFFFU - 2 * machine_settings.real_clock) << "the count is in the file";
    const Recording heard = record_audio(rig, 3);
    const double seconds = rig.seconds();
    ASSERT_LT(cpu.total_clocks, 3U * machine_settings.real_clock) << "the count came round";
    EXPECT_NEAR(rig.result16(0) - pcm_before, seconds * 11025 / 2048, 2) << "PCM interrupts";
    EXPECT_NEAR(rig.result16(2) - timer_a_before, seconds / (512 * 18e-6), 3) << "timer A";
    EXPECT_EQ(rig.result16(6), 0) << "board interrupts that found no flag";
    EXPECT_EQ(rig.result16(8), 0) << "times the FIFO ran dry";
    expect_steady(heard.left, kPcmHz, "PCM");
    expect_steady(heard.right, kAdpcmHz, "ADPCM");
}

// The 86 board's PCM, 8-bit at 11025 Hz with its interrupt on, its FIFO holding 200 bytes: play (B4h) asks
// for more at once.
void fill_pcm_fifo() {
    ioport_write8(0xA46A, 0x60);  // 8-bit, left
    ioport_write8(0xA468, 0x24);  // interrupt on, 11025 Hz
    ioport_write8(0xA46A, 0);     // level 128
    for (int i = 0; i < 200; ++i) {
        ioport_write8(0xA46C, 0);
    }
}

// The 86 board at 188h on interrupt 12, beside a guest that does nothing with interrupts off.
class BoardRequest : public testing::Test {
protected:
    void SetUp() override {
        machine_config.sound_board = static_cast<u8>(SoundBoardType::Board86);
        machine_config.board86_jumpers = 0x7F;
        rig.power_on();
        rig.start_code(Bytes{0xEB, 0xFE});
    }

    static bool requested() { return (pic.slave.irr & pic_bit(12)) != 0; }

    Rig rig;
};

// The board's request line is the timers' and the PCM's together. A driver that polls the FIFO with the
// request masked, and takes its flag back, leaves nothing to come when it unmasks it.
TEST_F(BoardRequest, TakingThePcmFlagBackWithdrawsTheRequestWhenNoTimerFlagStands) {
    for (const bool timer_flag : {false, true}) {
        SCOPED_TRACE(timer_flag);
        fill_pcm_fifo();
        ioport_write8(0x188, 0x24);
        ioport_write8(0x18A, 0xFF);  // timer A as short as it goes
        ioport_write8(0x188, 0x27);
        ioport_write8(0x18A, timer_flag ? 0x15 : 0x30);
        ioport_write8(0xA468, 0xB4);  // play
        rig.run_frames(2);
        ASSERT_NE(pcm86_state.irq_flag, 0);
        ASSERT_TRUE(requested());
        ASSERT_EQ((ioport_read8(0x188) & 1) != 0, timer_flag);
        ioport_write8(0xA468, 0xA4);  // the flag taken back, as a driver that polls does
        EXPECT_EQ(requested(), timer_flag);
        ioport_write8(0x188, 0x27);
        ioport_write8(0x18A, 0x30);  // and the timer's, with the timer stopped
        EXPECT_FALSE(requested());
        ioport_write8(0xA468, 0x08);  // FIFO reset, stopped
    }
}

// The PCM unit's request is its own: a driver that stops both timers while the FIFO asks for more must not
// lose that request, or it waits for ever for an interrupt that never comes.
TEST_F(BoardRequest, StoppingTheTimersLeavesThePcmRequest) {
    fill_pcm_fifo();
    ioport_write8(0xA468, 0xB4);  // play
    rig.run_frames(2);
    ASSERT_NE(pcm86_state.irq_flag, 0);
    ASSERT_TRUE(requested());
    ioport_write8(0x188, 0x27);
    ioport_write8(0x18A, 0x30);  // both timers stopped, their flags cleared
    EXPECT_TRUE(requested());
    ioport_write8(0xA468, 0xA4);  // the PCM flag taken back
    EXPECT_FALSE(requested());
}

}  // namespace
}  // namespace mge::test
