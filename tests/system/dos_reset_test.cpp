// The machine restarted while DOS programs keep it busy: by the guest through port F0h with the system port
// saying a cold start. DOS must come up as it does from power-on, with nothing of the old state left over
// that it or the next program would meet.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/settings/config.h"
#include "devices/system_port.h"
#include "storage/fdc.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"
#include "video/crtc.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosReset : public DosTest {};

// What the devices keep across a processor reset unless the firmware sets it, as DOS has it at its prompt:
// port C of the system port holds the beeper's gate.
struct Kept {
    u8 system_port_c;
    u8 grcg_mode;
    u8 mode2;
    FdcPhase fdc_phase;
    u8 fdc_main_status;

    bool operator==(const Kept&) const = default;
};

Kept kept() {
    return {sysport_port_c, grcg.mode, gdc.mode2, fdc.phase, fdc.main_status};
}

std::string describe(const Kept& k) {
    char text[160];
    std::snprintf(text, sizeof text, "port C %02X, GRCG %02X, mode2 %02X, FDC phase %u status %02X",
                  k.system_port_c, k.grcg_mode, k.mode2, static_cast<unsigned>(k.fdc_phase),
                  k.fdc_main_status);
    return text;
}

TEST_F(DosReset, AColdRestartThroughPortF0hBootsDosAsFromPowerOn) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_reset", "RESETME"}}))) << screen_text();
    const Kept at_power_on = kept();

    type_line(rig, "RESETME");
    // The program prints and restarts the machine within a frame: the prompt comes back on a screen that
    // no longer shows the command.
    ASSERT_TRUE(
        rig.run_until([] { return screen_text().find("RESETME") == std::string::npos && at_prompt(); }, 15))
        << screen_text();
    EXPECT_THAT(screen_text(), HasSubstr("AUTOEXEC reached")) << screen_text();

    EXPECT_EQ(describe(kept()), describe(at_power_on));

    EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    run_command(rig, "ECHO after > A:\\R.TXT");
    const auto written = fat12_root_file(read_file(rig.dir / kDosFloppy), "R.TXT");
    ASSERT_TRUE(written.has_value()) << screen_text();
    EXPECT_EQ(std::string(written->begin(), written->end()), "after \r\n");
}

}  // namespace
}  // namespace mge::test
