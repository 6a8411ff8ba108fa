// The whole machine as DOS uses it: floppy sectors moving both through the BIOS and through a driver's own
// DMA, while the timer and the keyboard interrupt, for many seconds.

#include <gtest/gtest.h>

#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/rig.h"

namespace mge::test {
namespace {

// The guest runs freely while the host types twelve keys, and every check compares the guest's own
// 16-bit counters with the emulated time or with each other.
TEST(DiskUnderInterrupts, NothingIsLostAndEveryInterruptComesOnce) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    diskbind_insert_fdd(0, rig.dir.put("a.d88", make_d88(kFloppy2HD)));
    rig.run_seconds(0.1);
    rig.start_guest("disk_under_interrupts");
    // Taken after the guest starts, so boot and the disk insertion do not count towards the
    // expected ticks.
    const double start = rig.seconds();
    constexpr int kKeys = 12;
    // Each key takes 0.3 s, so twelve and the closing half second make about 4.1 s, or some 410
    // ticks at 100 a second.
    for (int key = 0; key < kKeys; ++key) {
        rig.run_seconds(0.25);
        rig.key_down('A' + key);
        rig.run_seconds(0.05);
        rig.key_up('A' + key);
    }
    rig.run_seconds(0.5);
    const double seconds = rig.seconds() - start;

    EXPECT_NEAR(rig.result16(0), seconds * 100, 2) << "ticks";
    // Press and release each interrupt, giving 24, but only the 12 presses count as keys read.
    EXPECT_EQ(rig.result16(2), 2 * kKeys) << "keyboard interrupts";
    EXPECT_EQ(rig.result16(20), kKeys) << "keys read";
    const u16 rounds = rig.result16(8);
    // Without this floor a guest that did no rounds would pass the checks below with all its
    // counters at zero.
    EXPECT_GT(rounds, 20);
    // The run can stop partway through a round, so the tolerance is one round's worth of
    // interrupts.
    EXPECT_NEAR(rig.result16(4), 4 * rounds, 4) << "the driver's: two seeks and two transfers a round";
    EXPECT_NEAR(rig.result16(6), 2 * rounds, 2) << "the BIOS's: a write and a read a round";
    EXPECT_EQ(rig.result16(10), 0) << "rounds whose driver read differed";
    EXPECT_EQ(rig.result16(12), 0) << "rounds whose BIOS read differed";
    EXPECT_EQ(rig.result16(14), 0) << "BIOS calls that failed";
    EXPECT_EQ(rig.result16(16), 0) << "driver results that were wrong, the first: "
                                   << testing::PrintToString(rig.results(32, 7));
    EXPECT_EQ(rig.result16(18), 0) << "transfers past the boundary";
    EXPECT_EQ(rig.result16(22), 0) << "transfers without a terminal count";
    EXPECT_EQ(rig.result16(24), 0) << "commands whose interrupt did not come once";
}

}  // namespace
}  // namespace mge::test
