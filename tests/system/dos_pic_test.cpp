// The interrupt controller pair as music drivers, communication programs and resident multitaskers use it
// under a real DOS: handlers that let interrupts in and are interrupted by more urgent levels, on the master
// and on the slave, ends of interrupt by level and by rank, the request and in-service registers, the poll,
// the special mask mode, the priority set, and requests that stand, or come and go, behind a mask.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosPic : public DosTest {};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What the 8259A pair of the machine gives each scenario of tests/guest/dos_picnest.asm: each entry a letter,
// then mostly the master's and the slave's in-service registers as the code at that point read them.
TEST_F(DosPic, NestedHandlersSeeTheControllersAsTheMachineHasThem) {
    const struct {
        const char* what;
        const char* log;
    } scenarios[] = {
        // The slave's request stands on the master's input 7 and so in its request register; a poll takes
        // the most urgent request into service and blocks the lower ones behind it.
        {"interrupts off: the registers and the poll", "I8120 J0080 P8000 P8785 Q8020 q0000"},
        {"one instruction after STI", "V0400 K0001"},
        {"a vsync standing behind its mask", "V0400 U0001"},
        {"a masked timer request that goes", "G0100"},
        {"the timer into the vsync's handler", "V0400 T0500 v0400"},
        {"the special mask mode lets the vsync in", "T0100 W0400 V0500 w0100"},
        {"two requests, level 0 first", "T0100 V0400"},
        {"two requests, level 2 first", "V0400 T0100"},
        {"the timer into the mouse's handler", "M8020 T8120 m8020"},
        {"the board into the mouse's handler", "M8020 S8030 s8020 m8020 E0000"},
        {"requests behind the slave's mask and the master's", "R1000 B0000 X0001"},
    };
    const DosMachine machines[] = {{kBaseClock2_5MHz, 4, false}, {kBaseClock2MHz, 2, true}};
    for (const DosMachine& machine : machines) {
        SCOPED_TRACE(describe(machine));
        Rig rig;
        ASSERT_TRUE(boot_dos(rig, machine, {{"dos_picnest", "PICNEST"}})) << screen_text();
        const std::string answer = run_command(rig, "PICNEST", 20);
        ASSERT_THAT(answer, HasSubstr("DONE")) << screen_text();
        const std::vector<std::string> lines = lines_of(answer);
        for (std::size_t i = 0; i < std::size(scenarios); ++i) {
            SCOPED_TRACE(scenarios[i].what);
            ASSERT_LT(i + 1, lines.size()) << answer;
            EXPECT_EQ(lines[i + 1], scenarios[i].log) << answer;
        }
        // DOS goes on as before.
        EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    }
}

}  // namespace
}  // namespace mge::test
