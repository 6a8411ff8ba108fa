// Digital sound under a real DOS: a resident player keeps the 86 board's PCM FIFO fed from its interrupt
// while DOS lists, types and copies a large file, and every frame that it fed is heard once, in order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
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

// Where the signal rises through zero after it has been well below: by the sample.
std::vector<std::size_t> rises(const Signal& signal, int level) {
    std::vector<std::size_t> at;
    bool was_low = false;
    for (std::size_t i = 0; i < signal.samples.size(); ++i) {
        was_low = was_low || signal.samples[i] < -level;
        if (was_low && signal.samples[i] > level) {
            at.push_back(i);
            was_low = false;
        }
    }
    return at;
}

// The periods of a square wave of `period` frames at `rate`, heard at the output rate: how many, and how
// many of them are not of their length to within half a sample.
struct Periods {
    std::size_t count;
    int wrong;
    std::string first_wrong;
};
Periods periods(const Signal& signal, double period_samples) {
    const std::vector<std::size_t> at = rises(signal, 1000);
    Periods found{at.size(), 0, {}};
    for (std::size_t i = 1; i < at.size(); ++i) {
        const double length = static_cast<double>(at[i] - at[i - 1]);
        if (std::abs(length - period_samples) > 0.5) {
            if (found.wrong++ == 0) {
                found.first_wrong =
                    std::to_string(length) + " at " + std::to_string(at[i] / double(signal.rate));
            }
        }
    }
    return found;
}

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
        EXPECT_NEAR(heard.left.duration(1000), fed / c.rate, 0.003);
        EXPECT_NEAR(heard.right.duration(1000), fed / c.rate, 0.003);
        const double stretch = kOutputRate / c.rate;
        const Periods left = periods(heard.left, kLeftPeriod * stretch);
        const Periods right = periods(heard.right, kRightPeriod * stretch);
        EXPECT_NEAR(static_cast<double>(left.count), fed / kLeftPeriod, 1);
        EXPECT_NEAR(static_cast<double>(right.count), fed / kRightPeriod, 1);
        EXPECT_EQ(left.wrong, 0) << "first " << left.first_wrong;
        EXPECT_EQ(right.wrong, 0) << "first " << right.first_wrong;
        // 2000h at full volume, and volume_P at 64 of 128.
        EXPECT_NEAR(heard.left.peak(), 0x2000 * 16 * 15 * 64 / 16384, 300);
        EXPECT_THAT(listener.run("PCMOFF"), HasSubstr("NOTHING RESIDENT"));
        EXPECT_TRUE(disk_work_copied(rig));
    }
}

}  // namespace
}  // namespace mge::test
