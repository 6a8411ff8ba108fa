// The disk of a first run, which uses the disk BIOS, both screens, the FM board and the keyboard at once.

#include <gtest/gtest.h>

#include <set>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "support/audio.h"
#include "support/rig.h"

namespace mge::test {
namespace {

u16 cell(int row, int column) {
    return mem_read16(kTextVram + (row * 80 + column) * 2);
}

TEST(SampleDiskInBothPrograms, ShowsPlaysAndEchoes) {
    Rig rig;
    machine_config.hard_disks[0].assign(rig.dir.put("sample.thd", read_file(MGE_BUILD_DIR "/sample.thd")));
    rig.power_on();
    ASSERT_TRUE(rig.run_until([] { return cell(3, 4) == 0x6804; }));  // "よ", JIS 2468h

    // The tune opens with two A4 and a B4, three quarters of a second apart.
    const Signal heard = record_audio(rig, 2.2).left;
    EXPECT_GT(heard.part(0.1, 0.6).level_at(440), 10 * heard.part(0.1, 0.6).level_at(466));
    EXPECT_GT(heard.part(1.6, 2.1).level_at(494), 10 * heard.part(1.6, 2.1).level_at(466));

    const Picture picture = rig.picture();
    const std::set<u16> colours(picture.pixels.begin(), picture.pixels.begin() + 640 * 400);
    EXPECT_EQ(colours.size(), 16 + 3);  // the picture's and the text's

    for (const u8 key : {'O', 'X', '\b', 'K'}) {
        rig.key_down(key);
        rig.key_up(key);
        rig.run_frames(3);
    }
    EXPECT_EQ(cell(23, 29), 'o');
    EXPECT_EQ(cell(23, 30), 'k');
}

}  // namespace
}  // namespace mge::test
