// The bus mouse as a program under the real DOS reads it, moved by the keys that stand in for it: its
// counts latched in its interrupt or in a loop, its buttons, and its interrupt at the rate chosen, with disk
// work going on too.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "devices/key_state.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

// The counts that a direction gives in the frames that its key is held: one a frame at first, then two,
// three, and four from the nineteenth frame on.
int counts_for(int frames) {
    int total = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        total += frame <= 5 ? 1 : frame <= 16 ? 2 : frame <= 18 ? 3 : 4;
    }
    return total;
}

// The mode as the menu chooses it.
void choose_input_mode(InputMode mode) {
    machine_config.input_mode = mode;
    keys_release_stick_keys();
}

// Keys held together for a number of frames, then let go for some.
struct Hold {
    std::vector<u8> keys;
    int frames;
    int frames_after = 3;
};

void play(Rig& rig, const Hold& hold) {
    for (const u8 key : hold.keys) {
        rig.key_down(key, true);
    }
    rig.run_frames(hold.frames);
    for (const u8 key : hold.keys) {
        rig.key_up(key, true);
    }
    rig.run_frames(hold.frames_after);
}

class DosMouse : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_mouse", "MOUSE"}}))) << screen_text();
    }

    // Runs the program, holds the keys with the stick keys as the mouse, and gives what it printed.
    std::string read_mouse(const std::string& arguments, const std::vector<Hold>& holds) {
        return read_mouse_while(arguments, [&] {
            for (const Hold& hold : holds) {
                play(rig, hold);
            }
        });
    }

    // The same, with the test's own steps while the keys stand in for the mouse.
    std::string read_mouse_while(const std::string& arguments, const std::function<void()>& steps) {
        command = "MOUSE " + arguments;
        type_line(rig, command);
        EXPECT_TRUE(rig.run_until([] { return screen_text().find("READY") != std::string::npos; }, 5))
            << screen_text();
        choose_input_mode(InputMode::MouseKey);
        rig.run_frames(3);
        steps();
        choose_input_mode(InputMode::Keyboard);
        mem_write8(kSignal, 1);
        EXPECT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        return answer_to(command);
    }

    Rig rig;
    std::string command;
};

// Whoever reads them, and whatever DOS does meanwhile, the counts add up to what the keys asked for, and
// each press of a button is seen once.
TEST_F(DosMouse, CountsAndButtonsAddUpToWhatTheKeysAskedFor) {
    const std::vector<Hold> holds{
        {{kVirtualRight}, 10},    {{kVirtualUp, kVirtualLeft}, 25}, {{kVirtualDown}, 7},
        {{kVirtualReturn}, 5, 5},  // longer than the slowest interrupt's period
        {{kVirtualSpace}, 5, 5},  {{kVirtualReturn}, 5, 5},         {{kVirtualRight, kVirtualReturn}, 30},
    };
    const int x = counts_for(10) - counts_for(25) + counts_for(30);
    const int y = -counts_for(25) + counts_for(7);
    for (const char* arguments : {"I N 0", "P N 0", "I D 0", "P D 1", "I N 3"}) {
        SCOPED_TRACE(arguments);
        const std::string answer = read_mouse(arguments, holds);
        EXPECT_THAT(answer, testing::HasSubstr(" X=" + std::to_string(x) + " Y=" + std::to_string(y) +
                                               " LEFT=3 RIGHT=1 LINES=E0"))
            << answer;
        if (arguments[2] == 'D') {
            EXPECT_GT(number_after(answer, "DISK="), 0) << answer;
            EXPECT_EQ(number_after(answer, "ERRORS="), 0) << answer;
        }
    }
}

// The interrupt comes at 120, 60, 30 or 15 Hz, against the timer's 100, whether DOS is idle or writing.
TEST_F(DosMouse, TheInterruptComesAtTheRateChosen) {
    const std::vector<Hold> holds{{{kVirtualRight}, 120}};
    for (const char* arguments : {"P N 0", "P N 1", "P N 2", "P N 3", "P D 0", "I D 0"}) {
        SCOPED_TRACE(arguments);
        const std::string answer = read_mouse(arguments, holds);
        const int ticks = number_after(answer, "TICKS=");
        const int hz = 120 >> (arguments[4] - '0');
        ASSERT_GT(ticks, 200) << answer;
        EXPECT_NEAR(number_after(answer, "INTS="), ticks * hz / 100.0, 2 + ticks * hz / 10000.0) << answer;
    }
}

}  // namespace
}  // namespace mge::test
