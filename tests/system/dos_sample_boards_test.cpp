// Digital sound under a real DOS on the boards other than the 86's PCM: resident players that keep the 118's
// codec and the OPNA's ADPCM unit going while DOS lists, types and copies a large file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::AllOf;
using testing::Ge;
using testing::HasSubstr;
using testing::Le;

class DosSampleBoards : public DosTest {};

constexpr int kOutputRate = 44100;
constexpr int kLeftPeriod = 100;  // frames, as the players make their square waves
constexpr int kRightPeriod = 147;

void set_up_machine(u8 board, const char* model, u32 base_clock) {
    machine_config.sound_board = board;
    machine_config.model.assign(model);
    machine_config.base_clock = base_clock;
    machine_config.sample_rate = kOutputRate;
    machine_config.seek_sound = false;
}

// As tests/guest/dos_codec_tsr.asm plays it: a buffer of 8192 bytes, refilled by the half.
constexpr int kCodecBuffer = 8192;

TEST_F(DosSampleBoards, CodecPlaysALoopingBufferRefilledByTheHalfThroughDiskWork) {
    const struct {
        const char* argument;
        double rate;
        int frame_bytes;
        const char* model;
        u32 base_clock;
    } cases[] = {{"0", 44100, 4, "VX", kBaseClock2_5MHz}, {"1", 22050, 2, "VM", kBaseClock2MHz}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz on " + c.model);
        Rig rig;
        set_up_machine(8, c.model, c.base_clock);
        const Bytes floppy =
            dos_floppy_for_disk_work({{"dos_codec_tsr", "CODECTSR"}, {"dos_codec_off", "CODECOFF"}});
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();

        Listener listener(rig);
        EXPECT_THAT(listener.run(std::string("CODECTSR ") + c.argument), HasSubstr("PLAYING"))
            << screen_text();
        do_disk_work(listener);
        const std::string answer = listener.run("CODECOFF");
        listener.frames(60);
        const Recording heard = listener.heard();

        const int chunks = number_after(answer, "CHUNKS=");
        ASSERT_GT(chunks, 0) << answer;
        EXPECT_EQ(number_after(answer, " FOREIGN="), 0) << answer;
        EXPECT_EQ(number_after(answer, " LATE="), 0) << answer;
        // The codec holds a few hundred bytes ahead of what it plays, no more.
        EXPECT_THAT(number_after(answer, " LEAD="), AllOf(Ge(0), Le(600))) << answer;
        const double fed = (2.0 + chunks) * kCodecBuffer / 2 / c.frame_bytes;
        expect_square_waves(heard, c.rate, fed, kLeftPeriod, kRightPeriod);
        EXPECT_NEAR(heard.left.peak(), 0x2000, 300);
        EXPECT_NEAR(heard.right.peak(), 0x2000, 300);
        EXPECT_THAT(listener.run("CODECOFF"), HasSubstr("NOTHING RESIDENT"));
        EXPECT_TRUE(disk_work_copied(rig));
    }
}

// As tests/guest/dos_adpcm_tsr.asm plays it: a square wave of 40 nibbles, 8000 nibbles a pass, at delta-N
// 26062 and level 128.
constexpr int kAdpcmPeriod = 40;
constexpr int kAdpcmPass = 8000;
constexpr double kAdpcmRate = 55466.0 * 26062 / 65536;

TEST_F(DosSampleBoards, AdpcmPlaysItsMemoryOverAndOverThroughDiskWork) {
    for (const char* layout : {"0", "1"}) {
        SCOPED_TRACE(std::string("layout ") + layout);
        Rig rig;
        set_up_machine(0x14, "VX", kBaseClock2_5MHz);
        machine_config.board86_jumpers = 0x7F;  // 188h, interrupt 12
        const Bytes floppy =
            dos_floppy_for_disk_work({{"dos_adpcm_tsr", "ADPCMTSR"}, {"dos_adpcm_off", "ADPCMOFF"}});
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();

        Listener listener(rig);
        EXPECT_THAT(listener.run(std::string("ADPCMTSR ") + layout), HasSubstr("PLAYING BAD=0"))
            << screen_text();
        do_disk_work(listener);
        const std::string answer = listener.run("ADPCMOFF");
        listener.frames(60);
        const Recording heard = listener.heard();

        const int passes = number_after(answer, "PASSES=");
        ASSERT_GT(passes, 0) << answer;
        EXPECT_EQ(number_after(answer, " BAD="), 0) << answer;
        const double played = static_cast<double>(passes) * kAdpcmPass / kAdpcmRate;
        EXPECT_NEAR(heard.left.duration(1000), played, 0.002 + played / 1000);
        const double period = kAdpcmPeriod * kOutputRate / kAdpcmRate;
        const Periods left = periods(heard.left, period);
        EXPECT_NEAR(static_cast<double>(left.count), passes * kAdpcmPass / kAdpcmPeriod, 1);
        EXPECT_EQ(left.wrong, 0) << "first " << left.first_wrong;
        // The full scale at level 128 of 256 and volume_A 64, and half of each sample heard again with the
        // next.
        EXPECT_NEAR(heard.left.peak(), 1.5 * (64 * 128 / 16) * 32767 / 2048, 400);
        EXPECT_EQ(heard.left.samples, heard.right.samples);
        EXPECT_THAT(listener.run("ADPCMOFF"), HasSubstr("NOTHING RESIDENT"));
        EXPECT_TRUE(disk_work_copied(rig));
    }
}

// A driver's test of the ADPCM memory, which leaves the flag control as the reset left it and waits for BRDY
// after each byte it writes: all 256 KB hold what was written, in either layout.
TEST_F(DosSampleBoards, ADriversMemoryTestFindsTheWholeAdpcmMemory) {
    const struct {
        u8 board;
        const char* what;
    } cases[] = {{0x14, "the 86 with ADPCM"}, {0x20, "the Speak board"}};
    Rig rig;
    bool powered = false;
    for (const auto& [board, what] : cases) {
        SCOPED_TRACE(what);
        set_up_machine(board, "VX", kBaseClock2_5MHz);
        machine_config.board86_jumpers = 0x7F;  // 188h
        machine_config.speak_jumpers = 0xD1;    // 188h
        ASSERT_TRUE(boot_or_reset_dos(rig, powered, {{"dos_adpcm_ram", "ADPCMRAM"}})) << screen_text();
        const std::string answer = run_command(rig, "ADPCMRAM", 30);
        EXPECT_EQ(line_of(answer, "LAYOUT=00"), "LAYOUT=00 NOREADY=0 EOS=04 BAD=0") << answer;
        EXPECT_EQ(line_of(answer, "LAYOUT=02"), "LAYOUT=02 NOREADY=0 EOS=04 BAD=0") << answer;
    }
}

}  // namespace
}  // namespace mge::test
