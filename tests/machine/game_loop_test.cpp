// The whole machine under the load of a game's main loop: several interrupts at once, for many seconds.

#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "sound/boards/sound_board.h"
#include "support/rig.h"

namespace mge::test {
namespace {

class GameLoop : public testing::Test {
protected:
    // The rig member is built before this body runs, so the settings go in after its construction
    // and before power_on. Each test gets a fresh fixture, and so its own boot and guest.
    GameLoop() {
        machine_config.sound_board = static_cast<u8>(SoundBoardType::Board86);
        machine_config.board86_jumpers = 0x7F;  // 188h, interrupt 12
        machine_config.charger_level = 3;
        rig.power_on();
        rig.boot_to_disk_request();
        rig.start_guest("game_loop");
    }

    Rig rig;
};

TEST_F(GameLoop, EveryInterruptKeepsItsRate) {
    constexpr double kSeconds = 10;
    rig.run_seconds(kSeconds);
    const double frame_hz = 2631575.0 / 106 / 440;  // 400 lines: 106 words a line, 440 lines
    // 2631575 / 106 / 440 is about 56.4 Hz, so ten seconds give about 564 frames.
    EXPECT_NEAR(rig.result16(0), kSeconds * frame_hz, 2) << "frames";
    // A period of 9.216 ms gives about 1085 interrupts.
    EXPECT_NEAR(rig.result16(2), kSeconds / (512 * 18e-6), 2) << "timer A";
    EXPECT_NEAR(rig.result16(4), kSeconds / (56 * 288e-6), 2) << "timer B";
    // 2457600 / 0x6000 is 100 a second, so 1000 ticks.
    EXPECT_NEAR(rig.result16(6), kSeconds * 2457600 / 0x6000, 2) << "ticks";
    EXPECT_EQ(rig.result16(8), 0) << "music interrupts with no flag";
    EXPECT_EQ(rig.result16(10), 0) << "fine time that went back";
    EXPECT_EQ(rig.result16(12), 0) << "lines copied wrongly";
    EXPECT_NEAR(rig.result16(14), rig.result16(0), 2) << "frames drawn";
    // The mask leaves the top two bits out of the comparison.
    EXPECT_EQ(rig.result8(17) & 0x3F, 0x3F) << "joystick at rest";
}

TEST_F(GameLoop, KeysReachTheLoop) {
    rig.run_seconds(0.5);
    const u8 before = rig.result8(18);
    rig.key_down('A');
    rig.run_seconds(0.2);
    EXPECT_EQ(rig.result8(16), 0x20);
    rig.key_up('A');
    rig.run_seconds(0.2);
    EXPECT_EQ(rig.result8(16), 0x00);
    // The counter is a byte and the subtraction is done in int, so the cast keeps the difference
    // right across a wrap: from 255 to 1 gives -254, which becomes 2, one for the press and one
    // for the release.
    EXPECT_EQ(static_cast<u8>(rig.result8(18) - before), 2) << "keyboard interrupts";
}

}  // namespace
}  // namespace mge::test
