// Where interrupts may land under a real DOS: a program runs the timer at 20 kHz over the sequences that no
// interrupt may split (a stack switched by MOV SS or POP SS and MOV SP; STI before HLT, RET and CLI) and over
// long repeated string instructions, divisions, traps and a traced loop, which must come back whole from as
// many interrupts as land in them; then the vertical sync, whose level the program ends only later while the
// timer goes on. Its handler counts each interrupt at the place that it returns to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

class DosInterruptWindows : public DosTest {};

// Each scenario: nothing went wrong, and at least `hits` interrupts landed where they should. Each repeated
// string instruction runs for some 15 ms in each of four rounds, and the timer must get in among its elements
// as often as it ticks meanwhile, hundreds of times a round, and resume it from its first prefix.
TEST_F(DosInterruptWindows, InterruptsLandOnlyWhereTheProcessorLetsThem) {
    const struct {
        const char* machine;
        u32 base_clock;
        u32 multiple;
    } machines[] = {{"VX", kBaseClock2_5MHz, 4}, {"VM", kBaseClock2MHz, 4}};
    for (const auto& machine : machines) {
        SCOPED_TRACE(std::string(machine.machine) + " x" + std::to_string(machine.multiple));
        Rig rig;
        machine_config.model.assign(machine.machine);
        machine_config.base_clock = machine.base_clock;
        machine_config.multiple = machine.multiple;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_intwin", "INTWIN"}}))) << screen_text();
        const std::string answer = run_command(rig, "INTWIN", 40);
        const struct {
            const char* name;
            int hits;
        } scenarios[] = {
            {"STACK", 200},         {"MOVSS", 200},       {"POPSS", 300},       {"STIHLT", 3000},
            {"STIRET", 2000},       {"STICLI", 2000},     {"DIVMUL", 500},      {"TRAPS", 1000},
            {"TRACE", 1000},        {"ESREPMOVSB", 1000}, {"REPESMOVSB", 1000}, {"ESREPECMPSB", 1000},
            {"CSREPNESCASW", 1000}, {"REPESLODSB", 1000}, {"CXZERO", 0},        {"VSYNC", 30},
        };
        for (const auto& scenario : scenarios) {
            const std::string line = line_of(answer, std::string(scenario.name) + " BAD=");
            SCOPED_TRACE(scenario.name);
            EXPECT_EQ(number_after(line, " BAD="), 0) << answer;
            EXPECT_GE(number_after(line, " HITS="), scenario.hits) << screen_text();
        }
        EXPECT_THAT(run_command(rig, "VER"), testing::HasSubstr("\nFreeCom version 0.87")) << screen_text();
    }
}

}  // namespace
}  // namespace mge::test
