// A debugger's view of the processor under a real DOS: single steps through INT 1 in a program's own code,
// with interrupts on and off and while the timer interrupts, and through the code of the BIOS and of DOS; the
// exceptions that programs meet, and a breakpoint that a debugger takes out, steps over and puts back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosTrace : public DosTest {};

// Every trap in the program's own code lands where its table says, with interrupts off as well: 22 in the
// walk through its code (none between a load of SS and the instruction behind it, none while DOS runs an
// INT 21h), 5 behind a CLI, 1 + 2 x 3000 round a loop. The calls made into the BIOS and DOS with TF set are
// stepped through their own code and answer as they do untraced; the timer's handler runs untraced between
// the steps, and interrupts only stepped code.
TEST_F(DosTrace, SingleStepsLandOnEveryInstruction) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_step", "STEP"}}))) << screen_text();
    const std::string answer = run_command(rig, "STEP", 20);
    ASSERT_THAT(answer, HasSubstr("\nSTEP done\n")) << screen_text();
    const struct {
        const char* part;
        int steps;
    } parts[] = {{"WALK", 22}, {"QUIET", 5}, {"LOOP", 6001}, {"CRT", 6}, {"DISK", 6}, {"DOS", 9}};
    for (const auto& part : parts) {
        const std::string line = "\n" + std::string(part.part) + " STEPS=";
        EXPECT_EQ(number_after(answer, line), part.steps) << part.part << "\n" << screen_text();
        EXPECT_THAT(answer, HasSubstr(line + std::to_string(part.steps) + " MISSES=0 ")) << screen_text();
    }
    EXPECT_GT(number_after(answer, "\nCRT STEPS=6 MISSES=0 FOREIGN="), 0) << screen_text();
    EXPECT_GT(number_after(answer, "\nDISK STEPS=6 MISSES=0 FOREIGN="), 0) << screen_text();
    EXPECT_GT(number_after(answer, "\nDOS STEPS=9 MISSES=0 FOREIGN="), 100) << screen_text();
    EXPECT_THAT(answer, HasSubstr("\nSTEPPED THROUGH DOS\n")) << screen_text();
    EXPECT_THAT(answer, HasSubstr("\nTFBAD=0 SHADOWBAD=0 SSLOADS=")) << screen_text();
    EXPECT_THAT(answer, HasSubstr(" PUSHED=0100\n")) << screen_text();  // PUSHF keeps TF, bits 12-15 clear
    EXPECT_GT(number_after(answer, "\nTICKS="), 100) << screen_text();
    EXPECT_EQ(number_after(answer, " TRACEDTICKS="), number_after(answer, "\nTICKS=")) << screen_text();
    EXPECT_THAT(answer, HasSubstr(" TIMERTF=0 COUNT=3000\n")) << screen_text();
    EXPECT_THAT(answer, HasSubstr("\nVERSION SAME CRT SAME DISK 0000 SAME\n")) << screen_text();
}

// Faults push the address of the instruction's first byte, prefixes included (BOUND too, on the 80286), traps
// the address behind it; the program prints only the cases that differ. The breakpoint is hit, stepped over
// and put back on each of five rounds.
TEST_F(DosTrace, FaultsAndBreakpoints) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_faults", "FAULTS"}}))) << screen_text();
    const std::string answer = run_command(rig, "FAULTS", 20);
    EXPECT_EQ(answer, "\nBREAKS=5 REARMS=5 BODY=5 WRONG=0\nFAULTS done\n") << screen_text();
    EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
}

}  // namespace
}  // namespace mge::test
