// Keys as a program under the real DOS reads them: through DOS's console functions and through the BIOS,
// typed on the host's keyboard.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

// A key, with the modifiers held around it.
struct Chord {
    std::vector<u8> modifiers;
    u8 key;
    bool extended = false;
};

void play(Rig& rig, const Chord& chord) {
    for (const u8 modifier : chord.modifiers) {
        rig.key_down(modifier);
    }
    rig.key_down(chord.key, chord.extended);
    rig.run_frames(kFramesDown);
    rig.key_up(chord.key, chord.extended);
    for (const u8 modifier : chord.modifiers) {
        rig.key_up(modifier);
    }
    rig.run_frames(kFramesUp);
}

class DosKeys : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_keys", "KEYS"}}))) << screen_text();
    }

    // Starts the program, and waits for it to say that it runs.
    void start(std::string_view mode) {
        command = "KEYS " + std::string(mode);
        type_line(rig, command);
        ASSERT_TRUE(rig.run_until([] { return screen_text().find("\n[") != std::string::npos; }, 5))
            << screen_text();
        rig.run_frames(5);
    }

    // What the program printed between its brackets, once it has ended.
    std::string output() {
        EXPECT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        const std::string answer = answer_to(command);
        const std::size_t open = answer.find('[');
        const std::size_t close = answer.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            ADD_FAILURE() << screen_text();
            return {};
        }
        return answer.substr(open + 1, close - open - 1);
    }

    void signal(u8 value) {
        mem_write8(kSignal, value);
        rig.run_frames(10);
    }

    Rig rig;
    std::string command;
};

// What the BIOS gives for a key, in each shift state that changes it, read with INT 18h AH=00h.
TEST_F(DosKeys, TheBiosGivesEachKeyItsCodeAndCharacter) {
    start("B");
    for (const Chord& chord : std::vector<Chord>{
             {{}, 'A'},
             {{kVirtualShift}, 'A'},
             {{kVirtualCtrl}, 'A'},
             {{}, kVirtualF1},
             {{kVirtualShift}, kVirtualF1},
             {{kVirtualCtrl}, kVirtualF1},
             {{}, kVirtualHome, true},
             {{kVirtualShift}, kVirtualHome, true},  // CLR
             {{}, 'Z'},
         }) {
        play(rig, chord);
    }
    EXPECT_EQ(output(), "1D61 1D41 1D01 6200 8200 9200 3E00 AE00 297A ");
}

// DOS's console functions hand on the characters; the function keys come as DOS's own sequences.
TEST_F(DosKeys, DosReadsTheKeysThroughEachOfItsFunctions) {
    for (const char* mode : {"8", "7", "6"}) {
        SCOPED_TRACE(mode);
        start(mode);
        for (const Chord& chord : std::vector<Chord>{{{}, 'A'},
                                                     {{kVirtualShift}, 'A'},
                                                     {{kVirtualCtrl}, 'A'},
                                                     {{}, kVirtualF1},
                                                     {{}, kVirtualEscape},
                                                     {{}, 'Z'}}) {
            play(rig, chord);
        }
        EXPECT_EQ(output(), "61 41 01 1B 53 1B 7A ");
    }
    start("A");
    type_line(rig, "abc");
    EXPECT_EQ(output(), "abc\n03 61 62 63 ");
}

// While a program reads nothing, the BIOS keeps sixteen keys and loses the rest; DOS sees them waiting,
// and flushing drops them.
TEST_F(DosKeys, TheBiosKeepsSixteenKeysForAProgramThatReadsNone) {
    start("W");
    for (int i = 0; i < 20; ++i) {
        play(rig, {{}, static_cast<u8>('A' + i)});
    }
    signal(1);
    EXPECT_EQ(output(),
              "10 01 1D61 FF: 1D61 2D62 2B63 1F64 1265 2066 2167 2268 1769 236A 246B 256C 2F6D\n"
              " 2E6E 186F 1970 : 00");
}

// The shift state and the key groups follow the keys while they are down; CAPS and KANA lock.
TEST_F(DosKeys, TheShiftStateAndKeyGroupsFollowTheKeys) {
    start("S");
    std::string expected = "\n";
    const auto state = [](u8 shift, u8 group_14, u8 group_3 = 0) {
        char line[64];
        std::snprintf(line, sizeof line, "%02X: 000000%02X00000000000000000000%02X00\n", shift, group_3,
                      group_14);
        return std::string(line);
    };
    struct Step {
        u8 key;
        u8 while_down;
        u8 after;  // the shift state
    };
    for (const Step& step :
         {Step{kVirtualShift, 0x01, 0x00}, Step{kVirtualCtrl, 0x10, 0x00}, Step{kVirtualAlt, 0x08, 0x00},
          Step{kVirtualCaps, 0x02, 0x02}, Step{kVirtualKana, 0x06, 0x06}}) {
        rig.key_down(step.key);
        rig.run_frames(3);
        signal(1);
        expected += state(step.while_down, step.while_down);
        rig.key_up(step.key);
        rig.run_frames(3);
        signal(1);
        expected += state(step.after, step.after);
    }
    rig.key_down('A');
    rig.run_frames(3);
    signal(1);
    expected += state(0x06, 0x06, 0x20);
    rig.key_up('A');
    signal(0xFF);
    EXPECT_EQ(output(), expected.substr(0, expected.size() - 1));
}

}  // namespace
}  // namespace mge::test
