// What the BIOS services leave behind besides their answers, as programs under a real DOS rely on without
// saying so: every register and flag that a call does not answer in, the carry that it does, whether it lets
// a waiting interrupt in, how much of the caller's stack it takes, and the keyboard served from inside the
// timer's handler.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::AllOf;
using testing::Ge;
using testing::HasSubstr;
using testing::Le;

class DosRegisters : public DosTest {};

// REGS makes each call of its table twice, under both patterns of the flags, and prints each difference on
// a line of its own. The keyboard, screen, RS-232C, printer, floppy, hard-disk, calendar, block-move and LIO
// services, each with sentinels everywhere else.
TEST_F(DosRegisters, ServicesKeepWhatTheyDoNotAnswerIn) {
    constexpr int kCalls = 53;
    Rig rig;
    attach_hard_disk(rig, kDosHardDisks[1]);
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_regs", "REGS"}}))) << screen_text();
    type_line(rig, "REGS");
    ASSERT_TRUE(rig.run_until([] { return screen_shows("PRESS KEYS"); }, 20)) << screen_text();
    const std::string table = screen_text();
    EXPECT_EQ(number_after(table, "CALLS="), 2 * kCalls) << table;
    EXPECT_EQ(number_after(table, " DIFFS="), 0) << table;
    // The call's own return address and flags, and a single step or the timer's interrupt on top.
    EXPECT_THAT(number_after(table, " STACK="), AllOf(Ge(0), Le(24))) << table;
    EXPECT_GT(number_after(table, " TRACES="), 0) << table;

    // The timer's handler reads a sector, senses the first key, reads it, and waits there for the second.
    rig.run_frames(10);
    press(rig, {'A', false});
    rig.run_frames(20);
    press(rig, {'B', false});
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    const std::string keys = answer_to("REGS");
    EXPECT_THAT(keys, HasSubstr("\nKEYS=1D61 2D62 DISK=000 BAD=0 SENSED=")) << keys;
    EXPECT_GT(number_after(keys, " SENSED="), 100) << keys;
}

}  // namespace
}  // namespace mge::test
