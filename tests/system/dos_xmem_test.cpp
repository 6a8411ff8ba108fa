// Memory above the first megabyte as programs under the real DOS reach it: the size that the BIOS reports
// against what a probe finds, the gate of address line 20 and the 64 KB behind it, the memory windows over
// extended memory, and a file copied into extended memory and back through the BIOS block move while the
// timer's own handler moves too and keys are typed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosXmem : public DosTest {};

// The BIOS counts extended memory in 128 KB; the probe finds as much, and no more, whatever was asked for
// beyond the largest size, and both follow the setting from one reset of the machine to the next. Line 20
// off wraps FFFF:040Ch onto vector FFh; on, it reaches the 64 KB above 1 MB, which the block move reaches
// too, and which it leaves closed again. The windows show extended memory where the bank and page say, and
// their own memory again with bank 0.
TEST_F(DosXmem, TheBiosSizeTheProbeTheGateAndTheWindowsAgree) {
    const struct {
        u8 ext_mb;
        const char* model;
        bool v30;
        int megabytes;
    } cases[] = {
        {4, "VX", false, 4},      {0, "VX", false, 0}, {13, "VX", false, 13}, {1, "VX", false, 1},
        {20, "EPSON", false, 13}, {7, "VM", false, 7}, {4, "VM", true, 0},    {3, "VM", false, 3},
    };
    Rig rig;
    bool powered = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ext_mb) + " MB on " + c.model + (c.v30 ? " with a V30" : ""));
        machine_config.model.assign(c.model);
        machine_config.ext_mb = c.ext_mb;
        machine_config.dip[2] =
            static_cast<u8>(c.v30 ? machine_config.dip[2] | kDip3V30 : machine_config.dip[2] & ~kDip3V30);
        ASSERT_TRUE(boot_or_reset_dos(rig, powered, {{"dos_xmem_probe", "XPROBE"}})) << screen_text();
        const std::string answer = run_command(rig, "XPROBE", 20);
        const std::string units = std::to_string(c.megabytes * 8);
        EXPECT_THAT(answer, HasSubstr("\nEXT=" + units + " FOUND=" + units + "\n")) << screen_text();
        // Without extended memory, or with a V30, nothing should answer above 1 MB; that is not asked here.
        if (c.megabytes != 0) {
            EXPECT_THAT(answer, HasSubstr("\nGATE=FF 1111 FE 1111 2222 2222 FF 1111 1111 3333\n"))
                << screen_text();
        }
        EXPECT_THAT(answer,
                    HasSubstr(c.megabytes != 0 ? "\nWINDOW=00 5741 4E44 6B6F OWN\n" : "\nWINDOW=FF\n"))
            << screen_text();
    }
    EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
}

// 180,000 bytes go up in pieces of 3000 and come down in pieces of 4097 into a new file that equals the
// old; the timer's handler fetches its own bytes at every tick and finds them whole; line 20 is off after
// every move; and what was typed meanwhile reaches DOS at the prompt.
TEST_F(DosXmem, AFileMakesTheRoundTripThroughExtendedMemoryUnderTheTimer) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_for_disk_work({{"dos_xmem_copy", "XMCOPY"}}))) << screen_text();
    const double start = rig.seconds();
    type_line(rig, "XMCOPY");
    type_line(rig, "VER");
    ASSERT_TRUE(rig.run_until([] { return screen_text().find("XMCOPY done") != std::string::npos; }, 60))
        << screen_text();
    const double seconds = rig.seconds() - start;
    ASSERT_TRUE(
        rig.run_until([] { return screen_text().find("FreeCom version 0.87") != std::string::npos; }, 10))
        << screen_text();
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();

    const std::string answer = answer_to("XMCOPY");
    EXPECT_THAT(answer, HasSubstr("\nBYTES=0002BF20 TICKS=")) << screen_text();
    EXPECT_THAT(answer, HasSubstr(" BAD=0 GATE=0\nXMCOPY done\n")) << screen_text();
    const int ticks = number_after(answer, "TICKS=");
    EXPECT_GT(ticks, 0) << screen_text();
    EXPECT_LE(ticks, static_cast<int>(seconds * 500) + 10) << screen_text();
    EXPECT_EQ(fat12_root_file(read_file(rig.dir / kDosFloppy), "BIG3.DAT"), big_file());
}

}  // namespace
}  // namespace mge::test
