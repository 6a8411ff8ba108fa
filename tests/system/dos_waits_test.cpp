// What a program under a real DOS measures when it times its own code with the interval timer: loops over
// registers, main memory, text and graphics VRAM, the wait port and string moves, in the display period and
// in the vertical blanking, at the processor's clocks. Every count is held against the processor's clock
// table and the VRAM wait states of each period.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "support/stylus.h"

namespace mge::test {
namespace {

class DosWaits : public DosTest {};

// A body of WAITS.COM by its letter: its clocks without waits (the DEC BP and JNZ of its loop, 9, included),
// its accesses to text VRAM that pay the text wait, to plain graphics VRAM, through the GRCG, and its OUTs
// to the wait port, which cost the port's 20 and the bus's wait of a clock multiple besides OUT's 3.
struct Body {
    char letter;
    int clocks;
    int text;
    int graphics;
    int grcg;
    int wait_port;
};

constexpr int kLoop = 2 + 7;
constexpr int kMoveEight = 3 * 2 + 5 + 8 * 4;  // SI, DI and CX set, REP MOVS of eight
constexpr Body kBodies[] = {
    {'A', 4 * 2 + kLoop, 0, 0, 0, 0},              // ADD AX,BX
    {'B', 4 * 5 + kLoop, 0, 0, 0, 0},              // MOV AX,[SI] in main memory
    {'C', 4 * 5 + kLoop, 0, 0, 0, 0},              // MOV [DI],AX in main memory
    {'D', 4 * 5 + kLoop, 0, 0, 0, 0},              // text VRAM reads as memory does
    {'E', 4 * 5 + kLoop, 4, 0, 0, 0},              // text VRAM writes
    {'F', 4 * 5 + kLoop, 0, 4, 0, 0},              // graphics reads
    {'G', 4 * 5 + kLoop, 0, 4, 0, 0},              // graphics writes
    {'H', 4 * 5 + kLoop, 0, 0, 4, 0},              // GRCG TDW writes
    {'I', 4 * 5 + kLoop, 0, 0, 4, 0},              // GRCG TCR reads
    {'J', 4 * 5 + kLoop, 0, 0, 4, 0},              // GRCG RMW writes
    {'K', 4 * 5 + kLoop, 0, 4, 0, 0},              // RMW reads the plane plainly
    {'L', 4 * 3 + kLoop, 0, 0, 0, 4},              // OUT 5Fh,AL
    {'M', kMoveEight + kLoop, 0, 0, 0, 0},         // REP MOVSW in main memory
    {'N', kMoveEight + kLoop, 0, 0, 0, 0},         // from text VRAM
    {'O', kMoveEight + kLoop, 8, 0, 0, 0},         // to text VRAM
    {'P', kMoveEight + kLoop, 0, 8, 0, 0},         // from graphics VRAM
    {'Q', kMoveEight + kLoop, 0, 8, 0, 0},         // to graphics VRAM
    {'R', kMoveEight + kLoop, 0, 16, 0, 0},        // plane B to plane R
    {'S', kMoveEight + kLoop, 8, 0, 0, 0},         // REP MOVSB within text VRAM
    {'T', 2 * 2 + 4 + 8 * 3 + kLoop, 0, 8, 0, 0},  // REP STOSW of eight into graphics
    {'U', 2 * 2 + 4 + 8 * 3 + kLoop, 8, 0, 0, 0},  // into text VRAM
    {'V', 2 * 2 + 4 + 8 * 3 + kLoop, 0, 0, 8, 0},  // through the GRCG
    {'W', 2 * 2 + 5 + 8 * 4 + kLoop, 0, 8, 0, 0},  // REP LODSW of eight from graphics
};

struct Waits {
    int text;
    int graphics;
    int grcg;
};

// The ticks that n runs of the body take in a period with these waits.
double expected_ticks(const Body& body, const Waits& waits, const DosMachine& machine, int n) {
    const int port = static_cast<int>(machine.multiple) + 20;
    const int clocks = body.clocks + body.text * waits.text + body.graphics * waits.graphics +
                       body.grcg * waits.grcg + body.wait_port * port;
    return double(n) * clocks / machine.multiple;
}

// Runs WAITS and holds each count against the clock table with the waits that "VRAMwait" gives the display
// period (bytes 0, 2, 4) and the blanking (1, 3, 5).
void expect_waits(Rig& rig, const DosMachine& machine, const std::array<u8, 6>& waits) {
    const int n = 8 * static_cast<int>(machine.multiple);
    const std::string answer = run_command(rig, "WAITS " + std::to_string(n), 20);
    // A tick either way at each end, and a string instruction that gives way at the end of a slice pays its
    // start again: twice at most.
    const double slack = 2 + 2 * 5.0 / machine.multiple;
    const Waits display{waits[0], waits[2], waits[4]};
    const Waits blanking{waits[1], waits[3], waits[5]};
    for (const Body& body : kBodies) {
        SCOPED_TRACE(std::string(1, body.letter));
        const std::string upper = std::string(1, body.letter) + "=";
        const std::string lower = std::string(1, static_cast<char>(body.letter | 0x20)) + "=";
        EXPECT_NEAR(number_after(answer, upper), expected_ticks(body, display, machine, n), slack) << answer;
        EXPECT_NEAR(number_after(answer, lower), expected_ticks(body, blanking, machine, n), slack) << answer;
    }
}

// A frame of the 400-line display is 440 lines of 106 words at 2.631575 MHz, one of the 200-line display
// 260 lines of 112 words at 1.789772 MHz; the lines of the display period last whole processor clocks, those
// of the frame shared out among its lines, and the vertical blanking has the rest. FRAMECLK times a frame,
// its blanking and a hundred lines by the timer, which runs at the base clock, and counts the 16-clock
// passes of a loop between two vertical-sync interrupts, less the handler's clocks: the entry's 20, PUSH 3,
// MOV byte 3, MOV AL 2, two OUTs of 3 and the bus's wait, POP 5 and IRET 31.
void expect_frame(Rig& rig, const DosMachine& machine) {
    const u32 word_clock = machine.monitor_200 ? 1789772 : 2631575;
    const u32 line_words = machine.monitor_200 ? 112 : 106;
    const u32 lines = machine.monitor_200 ? 260 : 440;
    const double frame_ticks = double(machine.base_clock) * lines * line_words / word_clock;
    const u32 frame_clocks = machine.base_clock * lines / (word_clock / line_words) * machine.multiple;
    const double line_ticks = double(frame_clocks / lines) / machine.multiple;
    const std::string answer = run_command(rig, "FRAMECLK");
    EXPECT_NEAR(number_after(answer, "FRAME="), frame_ticks, 2) << answer;
    const u32 display_clocks = frame_clocks / lines * (machine.monitor_200 ? 200 : 400);
    EXPECT_NEAR(number_after(answer, "BLANKING="), double(frame_clocks - display_clocks) / machine.multiple,
                2)
        << answer;
    // Each end is found by a poll of 16 clocks and the bus's wait.
    EXPECT_NEAR(number_after(answer, "LINES="), 100 * line_ticks,
                2 + (16.0 + machine.multiple) / machine.multiple)
        << answer;
    const double handler = 20 + 3 + 3 + 2 + 2 * (3 + machine.multiple) + 5 + 31;
    EXPECT_NEAR(number_after(answer, "PASSES="), (frame_ticks * machine.multiple - handler) / 16, 2)
        << answer;
}

// At the default waits and at others of the user's choosing, at the clocks of the 5, 8 and 10 MHz machines
// and beyond.
TEST_F(DosWaits, LoopsTimedByTheTimerInTheDisplayAndTheBlanking) {
    const struct {
        DosMachine machine;
        std::array<u8, 6> waits;
    } setups[] = {
        {{kBaseClock2_5MHz, 1, false}, {1, 1, 6, 1, 8, 1}},
        {{kBaseClock2_5MHz, 2, false}, {1, 1, 6, 1, 8, 1}},
        {{kBaseClock2MHz, 4, false}, {1, 1, 6, 1, 8, 1}},
        {{kBaseClock2_5MHz, 4, true}, {3, 0, 5, 2, 9, 4}},
        {{kBaseClock2MHz, 8, false}, {1, 1, 6, 1, 8, 1}},
        {{kBaseClock2_5MHz, 16, false}, {1, 1, 6, 1, 8, 1}},
    };
    for (const auto& setup : setups) {
        SCOPED_TRACE(describe(setup.machine));
        Rig rig;
        machine_config.vram_waits = setup.waits;
        ASSERT_TRUE(boot_dos(rig, setup.machine, {{"dos_waits", "WAITS"}, {"dos_frame_clocks", "FRAMECLK"}}))
            << screen_text();
        expect_waits(rig, setup.machine, setup.waits);
        expect_frame(rig, setup.machine);
    }
}

// The clock chosen while DOS runs comes with the next reset: until then every count is the old clock's, and
// after it the new one's.
TEST_F(DosWaits, AClockChosenWhileDosRunsCountsOnlyFromTheNextReset) {
    constexpr DosMachine kBefore{kBaseClock2_5MHz, 2, false};
    constexpr DosMachine kAfter{kBaseClock2MHz, 6, false};
    constexpr std::array<u8, 6> kWaits{1, 1, 6, 1, 8, 1};
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, kBefore, {{"dos_waits", "WAITS"}, {"dos_frame_clocks", "FRAMECLK"}}))
        << screen_text();
    machine_config.base_clock = kAfter.base_clock;
    machine_config.multiple = kAfter.multiple;
    {
        SCOPED_TRACE("before the reset");
        expect_frame(rig, kBefore);
    }
    choose_menu(rig, {"Emulate", "Reset"});
    ASSERT_TRUE(rig.run_until(
        [] { return screen_text().find("AUTOEXEC reached") != std::string::npos && at_prompt(); }, 20))
        << screen_text();
    SCOPED_TRACE("after the reset");
    expect_frame(rig, kAfter);
    expect_waits(rig, kAfter, kWaits);
}

}  // namespace
}  // namespace mge::test
