// A program of our own under the real DOS stays a while in protected mode, writing above 1 MB, and ends it
// with the reset through port F0h, after which DOS goes on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/cpu/cpu.h"
#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr const char* kModels[] = {"VX", "VM", "EPSON"};

class DosMemory : public DosTest {};

// Twice, with DIR between: the prompt, the disk and the clock are as before.
TEST_F(DosMemory, ProtectedModeAndBackThroughTheResetThenDosGoesOn) {
    for (const std::string model : kModels) {
        SCOPED_TRACE(model);
        Rig rig;
        machine_config.model.assign(model);
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_pmode", "PMODE"}}))) << screen_text();
        for (int run = 0; run < 2; ++run) {
            const std::string answer = run_command(rig, "PMODE", 20);
            EXPECT_THAT(answer, HasSubstr("\nPMODE done\n")) << screen_text();
            EXPECT_THAT(answer, testing::MatchesRegex("\nbefore [0-9:]+ after [0-9:]+\nPMODE done\n"))
                << screen_text();
            EXPECT_THAT(run_command(rig, "DIR"), HasSubstr(" 5 file(s) ")) << screen_text();
        }
    }
}

// A key struck while the program is in protected mode with interrupts off is not lost: DOS reads it at the
// prompt once the program has come back through the reset.
TEST_F(DosMemory, AKeyStruckInProtectedModeReachesDosAfterTheReturn) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_pmode", "PMODE"}}))) << screen_text();
    type_line(rig, "PMODE");
    ASSERT_TRUE(rig.run_until([] { return (cpu.msw & kMswProtected) != 0; }, 5));
    press(rig, strokes_for("V").front());
    ASSERT_TRUE((cpu.msw & kMswProtected) != 0) << "left protected mode before the key was up";
    ASSERT_TRUE(
        rig.run_until([] { return screen_text().find("PMODE done\nA:\\>") != std::string::npos; }, 20))
        << screen_text();
    rig.run_frames(10);
    EXPECT_THAT(screen_text(), HasSubstr("PMODE done\nA:\\>V\n")) << screen_text();
    type_line(rig, "ER");
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    EXPECT_THAT(answer_to("VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
}

}  // namespace
}  // namespace mge::test
