// The keyboard as a game drives it under the real DOS: a program that takes request 1 itself, reads the
// 8251 and sends the keyboard its commands, and the BIOS's view of the keys once it has them back.

#include <gtest/gtest.h>

#include <string>

#include "core/memory/memory.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

class DosKeyboardPort : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_kbdport", "KBDPORT"}}))) << screen_text();
        type_line(rig, "KBDPORT");
        ASSERT_TRUE(rig.run_until([] { return screen_text().find("\n[") != std::string::npos; }, 5))
            << screen_text();
        rig.run_frames(5);
    }

    void signal(u8 value) {
        mem_write8(kSignal, value);
        rig.run_frames(10);
    }

    void down(u8 key) {
        rig.key_down(key);
        rig.run_frames(2);
    }
    void up(u8 key) {
        rig.key_up(key);
        rig.run_frames(2);
    }

    // What the program printed between its brackets, once it has ended.
    std::string output() {
        EXPECT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        const std::string answer = answer_to("KBDPORT");
        const std::size_t open = answer.find("[\n");
        const std::size_t close = answer.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            ADD_FAILURE() << screen_text();
            return {};
        }
        return answer.substr(open + 2, close - open - 2);
    }

    Rig rig;
};

// Make and break codes come off the port one by one: a key that the host repeats goes up and down again,
// SHIFT and the function keys do not; keys struck while interrupts are off wait, in order; a keyboard reset
// sends the keys that are down; the commands are answered; and the BIOS, given the request back, learns the
// keys that are down from the next reset.
TEST_F(DosKeyboardPort, AProgramThatReadsThePortItselfGetsEveryCodeInOrder) {
    std::string expected;

    down('A');
    up('A');
    down(kVirtualShift);
    down('Z');
    up('Z');
    up(kVirtualShift);
    signal(1);
    expected += "1D 9D 70 29 A9 F0\n";

    // The host's repeats.
    down('A');
    down('A');
    down('A');
    up('A');
    down(kVirtualShift);
    down(kVirtualShift);
    up(kVirtualShift);
    down(kVirtualF1);
    down(kVirtualF1);
    up(kVirtualF1);
    signal(1);
    expected += "1D 9D 1D 9D 1D 9D 70 F0 62 E2\n";

    // Several keys at once, and keys struck while the program keeps interrupts off for a while.
    down('A');
    down('S');
    down('D');
    up('S');
    mem_write8(kSignal, 2);
    rig.run_frames(10);
    up('A');
    down('B');
    up('B');
    down('C');
    rig.run_frames(30);
    signal(3);
    up('C');
    up('D');
    signal(1);
    expected += "1D 1E 1F 9E 9D 2D AD 2B AB 9F\n";

    // A reset with X and SHIFT down.
    down(kVirtualShift);
    down('X');
    signal(5);
    up('X');
    up(kVirtualShift);
    signal(1);
    expected += "70 2A 2A 70 AA F0\n";

    // The lamps, the identification, the repeat rate and an unknown command.
    signal(4);
    signal(1);
    expected += "FA FA FA FA 74 FA A0 80 FA FA FC\n";

    // The BIOS has the request again; the guest's CAPS lamp and the SHIFT held come from the reset.
    down(kVirtualShift);
    down('Q');
    signal(0xFF);
    signal(7);
    up('Q');
    up(kVirtualShift);
    expected += "03: 00000100000000000000000000000300";
    EXPECT_EQ(output(), expected);
}

// SHIFT down, then a key that the host repeats for seconds while a program keeps interrupts off: the
// repeats wait for the program, and the releases are not lost behind them, so the BIOS, which has the
// request by then, sees both keys go up.
TEST_F(DosKeyboardPort, KeysHeldLongWhileInterruptsAreOffAreReleasedAfterwards) {
    signal(0xFF);
    down(kVirtualShift);
    mem_write8(kSignal, 2);
    rig.run_frames(10);
    for (int i = 0; i < 80; ++i) {  // at the host's 30 repeats a second
        down('A');
    }
    up('A');
    up(kVirtualShift);
    signal(3);
    rig.run_frames(30);
    signal(7);
    EXPECT_EQ(output(), "00: 00000000000000000000000000000000");
}

}  // namespace
}  // namespace mge::test
