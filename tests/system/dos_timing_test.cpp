// How programs under a real DOS measure and wait on time, as games and drivers do: the beam followed through
// the GDC's status, the ARTIC counter, the interval timer's counters read in a tight loop, delay loops
// calibrated against the timer tick, the wait port and the vertical-sync interrupt. Every answer is held
// against what the machine's crystals and the processor's clocks give.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

class DosTiming : public DosTest {};

constexpr double kArticHz = 307200;

// A frame of the 400-line display is 440 lines of 106 words at 2.631575 MHz; one of the 200-line display 260
// lines of 112 words at 1.789772 MHz. Every frame shows each of its lines' horizontal blanking once, and the
// vertical-sync interrupt comes where the status bit rises.
TEST_F(DosTiming, BeamFollowedByTheStatusAndTheInterrupt) {
    constexpr int kFrames = 4;
    const DosMachine machines[] = {{kBaseClock2_5MHz, 2, false},
                                   {kBaseClock2_5MHz, 4, false},
                                   {kBaseClock2MHz, 4, false},
                                   {kBaseClock2_5MHz, 4, true},
                                   {kBaseClock2MHz, 8, true}};
    for (const DosMachine& machine : machines) {
        SCOPED_TRACE(describe(machine));
        Rig rig;
        ASSERT_TRUE(boot_dos(rig, machine, {{"dos_lines", "LINES"}, {"dos_vsync_timing", "VSYNCTM"}}))
            << screen_text();
        const int lines = machine.monitor_200 ? 260 : 440;
        const double line_rate = machine.monitor_200 ? 1789772.0 / 112 : 2631575.0 / 106;
        const double frame_ticks = kArticHz * lines / line_rate;

        const std::string beam = run_command(rig, "LINES");
        EXPECT_THAT(beam, testing::HasSubstr("LINES=" + std::to_string(lines) + "-" + std::to_string(lines)))
            << screen_text();
        EXPECT_NEAR(number_after(beam, "TICKS="), kFrames * frame_ticks, 3) << screen_text();

        const std::string interrupts = run_command(rig, "VSYNCTM");
        EXPECT_THAT(interrupts, testing::HasSubstr("INTS=11 SEEN=11 ")) << screen_text();
        EXPECT_NEAR(number_after(interrupts, "SPAN="), 10 * frame_ticks, 3) << screen_text();
        EXPECT_THAT(number_after(interrupts, "LAG="),
                    testing::AllOf(testing::Ge(0), testing::Le(kArticHz / line_rate)))
            << screen_text();
    }
}

// The timer's counters run at the base clock whatever the processor's speed: read in a tight loop they go
// down in small steps, wrap at their count and keep pace with the ARTIC. A delay loop calibrated against the
// timer tick takes the processor's documented clocks, and the wait port at least its 0.6 us.
TEST_F(DosTiming, TheTimerCountsAtTheBaseClockAndDelaysTakeTheProcessorsClocks) {
    const DosMachine machines[] = {
        {kBaseClock2_5MHz, 2, false}, {kBaseClock2MHz, 4, false}, {kBaseClock2_5MHz, 8, false}};
    for (const DosMachine& machine : machines) {
        SCOPED_TRACE(describe(machine));
        Rig rig;
        ASSERT_TRUE(boot_dos(rig, machine, {{"dos_pitloop", "PITLOOP"}, {"dos_delay", "DELAY"}}))
            << screen_text();
        // CPU clocks of one ARTIC tick, and timer ticks of one.
        const double clocks_per_tick = double(machine.base_clock) * machine.multiple / kArticHz;
        const double timer_per_tick = double(machine.base_clock) / kArticHz;

        for (const char* counter_and_mode : {"02", "03", "22", "23"}) {
            SCOPED_TRACE(counter_and_mode);
            const std::string answer = run_command(rig, std::string("PITLOOP ") + counter_and_mode);
            const int down = number_after(answer, "DOWN=");
            const int most = number_after(answer, " MOST=");
            const int artic = number_after(answer, "ARTIC=");
            ASSERT_GT(down, 0) << screen_text();
            // Mode 3 counts down by two.
            const double per_tick = counter_and_mode[1] == '3' ? 2 : 1;
            EXPECT_NEAR(down, artic * timer_per_tick * per_tick, 2 * most + 2 * timer_per_tick * per_tick)
                << screen_text();
            EXPECT_LE(most, 2 * down / 500 + 4) << screen_text();
        }

        // 100 LOOPs and the rest of a pass: MOV CX 2, LOOP 8 taken and 4 not, INC 2, CMP with memory 6, JB 7.
        const double tick_clocks = double(machine.base_clock / 100) * machine.multiple;
        const double passes = 10 * tick_clocks / (2 + 99 * 8 + 4 + 2 + 6 + 7);
        const std::string answer = run_command(rig, "DELAY");
        EXPECT_NEAR(number_after(answer, "PASSES="), passes, passes / 200 + 1) << screen_text();
        // OUT 3 and the bus's wait of a clock multiple, the port's 20, LOOP 8.
        const int wait = number_after(answer, " WAIT=");
        EXPECT_NEAR(wait, 1000 * (3 + machine.multiple + 20 + 8) / clocks_per_tick, 2) << screen_text();
        EXPECT_GE(wait, 1000 * 0.6e-6 * kArticHz) << screen_text();
    }
}

}  // namespace
}  // namespace mge::test
