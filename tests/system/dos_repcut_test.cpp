// Repeated string instructions cut short under a real DOS: a program runs the interval timer at 20 kHz over
// long ones against things that count each element (the 86 board's PCM FIFO, the timer's own counter read
// byte by byte, text VRAM against a copy, graphics VRAM through the GRCG's compare), and checks that each
// ends where it must though the interrupts came back to its first prefix hundreds of times.

#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

class DosRepeatCut : public DosTest {};

TEST_F(DosRepeatCut, EveryElementOnceThoughInterruptsComeInBetween) {
    const struct {
        const char* machine;
        u32 base_clock;
        u32 multiple;
    } machines[] = {{"VX", kBaseClock2_5MHz, 4}, {"VM", kBaseClock2MHz, 4}};
    for (const auto& machine : machines) {
        SCOPED_TRACE(std::string(machine.machine));
        Rig rig;
        machine_config.model.assign(machine.machine);
        machine_config.base_clock = machine.base_clock;
        machine_config.multiple = machine.multiple;
        machine_config.sound_board = 4;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_repcut", "REPCUT"}}))) << screen_text();
        const std::string answer = run_command(rig, "REPCUT", 15);
        const struct {
            const char* name;
            int hits;  // interrupts back at the first prefix, at least
        } scenarios[] = {{"PCMUP", 100},  {"PCMDOWN", 100}, {"INSUP", 50},
                         {"INSDOWN", 50}, {"TEXT", 50},     {"GRCG", 100}};
        for (const auto& scenario : scenarios) {
            SCOPED_TRACE(scenario.name);
            const std::string line = line_of(answer, std::string(scenario.name) + " BAD=");
            EXPECT_EQ(number_after(line, " BAD="), 0) << answer;
            EXPECT_GE(number_after(line, " HITS="), scenario.hits) << answer;
        }
    }
}

}  // namespace
}  // namespace mge::test
