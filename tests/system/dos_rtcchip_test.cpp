// A program that drives the calendar chip itself under a real DOS, below the BIOS: it reads the time bit by
// bit with the chip's own commands and with serial ones, slowly across the seconds, shifts in a new time,
// holds the counter with "time set" and lets it go; the BIOS and DOS show what the chip was given.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosCalendarChip : public DosTest {};

TEST_F(DosCalendarChip, ReadSetAndHeldThroughThePort) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_rtcchip", "RTCCHIP"}}))) << screen_text();
    EXPECT_THAT(run_command(rig, "RTCCHIP", 30), HasSubstr("\nGOOD=9 DONE\n")) << screen_text();
    // DOS's own commands see the date that the chip was given and the clock ran on into.
    type_line(rig, "DATE");
    EXPECT_TRUE(rig.run_until([] { return screen_text().find("new date") != std::string::npos; }, 10))
        << screen_text();
    EXPECT_THAT(screen_text(), HasSubstr("date is 2000-02-27")) << screen_text();
    type_line(rig, "");
    EXPECT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
}

}  // namespace
}  // namespace mge::test
