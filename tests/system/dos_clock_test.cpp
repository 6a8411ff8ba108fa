// The date and time under a real DOS: what it sets it reads back, through itself and the BIOS, the clock runs
// over the ends of days, months and years, keeps time with the emulated machine, goes on from a state file,
// follows the host when asked, and stamps the files DOS writes; the timer BIOS's delays last what was asked.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "machine/statefile/state_file.h"
#include "platform/memory/host.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosClock : public DosTest {};

TEST_F(DosClock, SetReadRollOverAndStamp) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_clock", "DCLOCK"}}))) << screen_text();
    EXPECT_THAT(run_command(rig, "DCLOCK", 40), HasSubstr("\nGOOD=11 DONE\n")) << screen_text();

    const auto stamp = fat12_root_stamp(read_file(rig.dir / kDosFloppy), "STAMP.TXT");
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->year, 2001);
    EXPECT_EQ(stamp->month, 2);
    EXPECT_EQ(stamp->day, 3);
    EXPECT_EQ(stamp->hour, 4);
    EXPECT_EQ(stamp->minute, 5);
    EXPECT_THAT(stamp->second, testing::AnyOf(6, 8));
}

// The clock keeps the machine's seconds, however fast the processor runs and whatever monitor the display
// drives: the chip counts its own crystal, not the frames.
struct ClockMachine {
    u32 multiple;
    bool monitor_200;
};

class DosClockMachines : public DosTest, public testing::WithParamInterface<ClockMachine> {};

TEST_P(DosClockMachines, DosTimeKeepsTheMachinesSeconds) {
    Rig rig;
    machine_config.multiple = GetParam().multiple;
    if (GetParam().monitor_200) {
        machine_config.dip[0] |= kDip1Lines200;
    }
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({}))) << screen_text();
    const double dos_before = dos_time(rig);
    const double before = rig.seconds();
    rig.run_seconds(20);
    const double dos_after = dos_time(rig);
    EXPECT_NEAR(dos_after - dos_before, rig.seconds() - before, 1.1) << screen_text();
}

INSTANTIATE_TEST_SUITE_P(AtEveryMultipleAndMonitor, DosClockMachines,
                         testing::Values(ClockMachine{1, false}, ClockMachine{2, false},
                                         ClockMachine{8, false}, ClockMachine{20, false},
                                         ClockMachine{2, true}, ClockMachine{8, true}),
                         [](const testing::TestParamInfo<ClockMachine>& info) {
                             return "X" + std::to_string(info.param.multiple) +
                                    (info.param.monitor_200 ? "Monitor200" : "");
                         });

// DOS's date as DATE shows it; Return keeps it.
std::string dos_date(Rig& rig) {
    type_line(rig, "DATE");
    EXPECT_TRUE(rig.run_until([] { return screen_text().find("new date") != std::string::npos; }, 10))
        << screen_text();
    const std::string text = screen_text();
    const std::size_t at = text.rfind("date is ");
    type_line(rig, "");
    EXPECT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    return at == std::string::npos ? std::string() : text.substr(at + 8, 16);
}

// What DOS set goes on from where a state file left it, in a machine started afresh.
TEST_F(DosClock, ContinuesFromAStateFile) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({}))) << screen_text();
    run_command(rig, "DATE 2001-02-03");
    run_command(rig, "TIME 04:05:06");
    rig.run_seconds(3);
    const double saved_time = dos_time(rig);
    const std::string state = internal_path(rig.dir / "clock.sav");
    ASSERT_TRUE(snap_save(state));
    rig.power_off();

    rig.power_on();
    ASSERT_EQ(snap_load(state), kSnapOk);
    rig.run_frames(10);
    EXPECT_EQ(dos_date(rig), "2001-02-03 (Sat)") << screen_text();
    EXPECT_NEAR(dos_time(rig), saved_time, 3) << screen_text();
}

// Delays from the timer BIOS last what they were asked for, on either clock family, and a routine that
// the end of one calls can start the next.
TEST_F(DosClock, TimerBiosIntervalsUnderDos) {
    for (const u32 base_clock : {kBaseClock2_5MHz, kBaseClock2MHz}) {
        SCOPED_TRACE(base_clock);
        Rig rig;
        machine_config.model.assign("VM");
        machine_config.base_clock = base_clock;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_interval", "INTERVAL"}}))) << screen_text();
        type_line(rig, "INTERVAL");
        ASSERT_TRUE(rig.run_until([] { return screen_text().find("START") != std::string::npos; }, 10));
        const double started = rig.seconds();
        ASSERT_TRUE(rig.run_until([] { return screen_text().find("FIRED=3") != std::string::npos; }, 10))
            << screen_text();
        EXPECT_NEAR(rig.seconds() - started, 3.0, 0.1);
        ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    }
}

// With the calendar set to follow the host, DOS reads the host's date and stamps its files with it.
TEST_F(DosClock, FollowsTheHostWhenAsked) {
    platform::memory::set_local_time({2026, 12, 31, 4, 1, 2, 4});
    Rig rig;
    machine_config.calendar = true;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({}))) << screen_text();
    EXPECT_EQ(dos_date(rig), "2026-12-31 (Thu)") << screen_text();
    run_command(rig, "ECHO stamped > A:\\S.TXT");
    EXPECT_EQ(fat12_root_stamp(read_file(rig.dir / kDosFloppy), "S.TXT"),
              (Fat12Stamp{2026, 12, 31, 1, 2, 4}));
    platform::memory::set_local_time({1998, 12, 24, 4, 12, 34, 56});
}

}  // namespace
}  // namespace mge::test
