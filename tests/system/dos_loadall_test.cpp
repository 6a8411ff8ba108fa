// Extended memory as the memory managers and RAM disks of the 80286 reach it under the real DOS: LOADALL
// with segment bases above 1 MB, copies by REP MOVSW through them with interrupts off and on, the gate of
// address line 20, the 16 MB wrap of the address bus, and what LOADALL costs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr int kLoadAllClocks = 195;
constexpr int kClockLoops = 300;   // as the program times them
constexpr int kCopyWords = 16383;  // of the copies under the timer

class DosLoadAll : public DosTest {};

// The program checks itself: every field of the table where the 80286 takes it; 256 KB each way between
// LOADALL's copies and the BIOS block move, across 64 KB lines; a handler that loads no segment finds ES's
// base above 1 MB, and one that pushes and pops ES sends the rest of the copy to ES's own memory from that
// word on; line 20 on and off under a DS base of 100000h; the bus wrapping at 16 MB. The interval timer's
// counter 2 counts what LOADALL costs, and DOS goes on afterwards.
TEST_F(DosLoadAll, RamDiskThroughLoadAllAgreesWithTheBlockMove) {
    const struct {
        const char* model;
        u32 base_clock;
        u32 multiple;
    } machines[] = {{"VX", kBaseClock2_5MHz, 2}, {"VM", kBaseClock2MHz, 4}};
    for (const auto& machine : machines) {
        SCOPED_TRACE(machine.model);
        Rig rig;
        machine_config.model.assign(machine.model);
        machine_config.base_clock = machine.base_clock;
        machine_config.multiple = machine.multiple;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_loadall", "LDALL"}}))) << screen_text();
        const std::string answer = run_command(rig, "LDALL", 20);
        EXPECT_THAT(answer, HasSubstr("\nREGS BAD=0\n")) << screen_text();
        EXPECT_NEAR(number_after(answer, "CLOCKS="),
                    kClockLoops * kLoadAllClocks / static_cast<double>(machine.multiple), 2)
            << screen_text();
        EXPECT_THAT(answer, HasSubstr("\nRAMDISK OUT=0 IN=0 SCRATCH=0\n")) << screen_text();
        EXPECT_GT(number_after(answer, "IRQ TICKS="), 10) << screen_text();
        EXPECT_THAT(answer, HasSubstr(" SEEN=0 BAD=0 SCRATCH=0\n")) << screen_text();
        const int split = number_after(answer, "RELOAD SPLIT=");
        EXPECT_GT(split, 0) << screen_text();
        EXPECT_LT(split, kCopyWords) << screen_text();
        EXPECT_THAT(answer, HasSubstr("\nA20 ON=0 OFF=0\nWRAP BAD=0\nLDALL done\n")) << screen_text();
        EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    }
}

}  // namespace
}  // namespace mge::test
