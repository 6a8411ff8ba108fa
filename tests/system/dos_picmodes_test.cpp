// The interrupt controller pair as drivers and games set it up under a real DOS: initialised again while
// requests stand, in the automatic end of interrupt on both units, and behind a mask while a program polls
// the floppy controller.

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

class DosPicModes : public DosTest {};

// The lines of the answer that begin with a scene's letter and a blank, without the blanks at their ends.
std::vector<std::string> scene_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(" \r") + 1);
        if (line.size() > 2 && line[1] == ' ') {
            lines.push_back(line);
        }
    }
    return lines;
}

// What tests/guest/dos_picmodes.asm finds, scene by scene, as the 8259A pair and the floppy controller of
// the machine have it.
TEST_F(DosPicModes, InitialisationAutomaticEndAndPolledRequestsAsTheChipsHaveThem) {
    const std::vector<std::string> expected = {
        // The recalibration's request falls with SENSE INTERRUPT STATUS, so none comes once unmasked.
        "F 00 00",
        // ICW1 forgets the timer's standing request and clears the mask; the timer interrupts again later.
        "R 01 00 00 00 01",
        // The same on the slave, for the mouse's request.
        "S 20 00 00",
        // Nothing stays in service, on either unit, and the ticks go on.
        "A 00 00 00",
        "I 00 00",
    };
    const DosMachine machines[] = {{kBaseClock2_5MHz, 4, false}, {kBaseClock2MHz, 2, true}};
    for (const DosMachine& machine : machines) {
        SCOPED_TRACE(describe(machine));
        Rig rig;
        ASSERT_TRUE(boot_dos(rig, machine, {{"dos_picmodes", "PICMODES"}})) << screen_text();
        const std::string answer = run_command(rig, "PICMODES", 15);
        ASSERT_THAT(answer, HasSubstr("DONE")) << screen_text();
        EXPECT_EQ(scene_lines(answer), expected) << answer;
        // DOS reads its floppy as before.
        EXPECT_THAT(run_command(rig, "DIR"), HasSubstr("PICMODES")) << screen_text();
    }
}

}  // namespace
}  // namespace mge::test
