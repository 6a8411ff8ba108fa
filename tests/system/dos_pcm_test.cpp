// Digital sound under a real DOS: a resident player keeps the 86 board's PCM FIFO fed from its interrupt
// while DOS lists, types and copies a large file, and every frame that it fed is heard once, in order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosPcm : public DosTest {};

// As tests/guest/dos_pcm_tsr.asm plays it.
constexpr int kPrefill = 4096;
constexpr int kChunk = 2048;
constexpr int kLeftPeriod = 100;
constexpr int kRightPeriod = 147;
constexpr int kOutputRate = 44100;

TEST_F(DosPcm, ResidentPlayerIsHeardWholeThroughDiskWork) {
    const struct {
        int index;
        double rate;
        const char* model;
        u32 base_clock;
    } cases[] = {{0, 44100, "VX", kBaseClock2_5MHz}, {4, 11025, "VM", kBaseClock2MHz}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz on " + c.model);
        Rig rig;
        machine_config.sound_board = 4;
        machine_config.board86_jumpers = 0x7F;  // 188h, interrupt 12
        machine_config.model.assign(c.model);
        machine_config.base_clock = c.base_clock;
        machine_config.sample_rate = kOutputRate;
        machine_config.seek_sound = false;
        const Bytes floppy = dos_floppy_for_disk_work({{"dos_pcm_tsr", "PCMTSR"}, {"dos_pcm_off", "PCMOFF"}});
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();

        Listener listener(rig);
        EXPECT_THAT(listener.run("PCMTSR " + std::to_string(c.index)), HasSubstr("PLAYING")) << screen_text();
        do_disk_work(listener);
        const std::string answer = listener.run("PCMOFF");
        listener.frames(60);
        const Recording heard = listener.heard();

        const int chunks = number_after(answer, "CHUNKS=");
        ASSERT_GT(chunks, 0) << answer;
        EXPECT_EQ(number_after(answer, " FOREIGN="), 0) << answer;
        const double fed = kPrefill + static_cast<double>(chunks) * kChunk;
        expect_square_waves(heard, c.rate, fed, kLeftPeriod, kRightPeriod);
        // 2000h at full volume, and volume_P at 64 of 128.
        EXPECT_NEAR(heard.left.peak(), 0x2000 * 16 * 15 * 64 / 16384, 300);
        EXPECT_THAT(listener.run("PCMOFF"), HasSubstr("NOTHING RESIDENT"));
        EXPECT_TRUE(disk_work_copied(rig));
    }
}

}  // namespace
}  // namespace mge::test
