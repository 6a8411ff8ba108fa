// The interval timer: the modes of the system timer's and the beeper's counters, counts and latches read
// byte by byte, and the timer's and the mouse's interrupts as a guest counts them in a second.

#include "devices/pit.h"

#include "device_test.h"
#include "firmware/ports.h"
#include "sound/generators/beeper.h"

namespace mge::test {
namespace {

using port::kBaudCounter;
using port::kBeepCounter;
using port::kSystemCounter;
using port::kTimerControl;

class Pit : public PoweredDeviceTest {
protected:
    static void program(Port counter_port, u8 control, u16 count) {
        out(kTimerControl, control);
        out(counter_port, {low_byte(count), high_byte(count)});
    }

    static u16 read_word(Port port) {
        const u8 low = in(port);
        return make_word(low, in(port));
    }
};

TEST(InterruptRates, AGuestCounts100TimerAnd120MouseInterruptsInASecond) {
    for (const u32 multiple : {1, 2, 20}) {
        Rig rig;
        machine_config.multiple = multiple;
        rig.power_on();
        rig.start_guest("interrupt_rates");
        ASSERT_TRUE(rig.run_until_done());
        EXPECT_EQ(rig.result16(0), 100) << multiple;
        EXPECT_EQ(rig.result16(2), 120) << multiple;
        EXPECT_NEAR(rig.seconds(), 1.0, 0.03);
    }
}

TEST_F(Pit, TheSystemTimerInterruptsByItsMode) {
    const struct {
        u8 control;
        u16 count;
        s32 ticks;
        bool repeats;
    } cases[] = {
        {0x36, 0x1000, 0x1000, true},  {0x34, 9, 9, true},
        {0x36, 8, 65536, true},        {0x36, 0, 65536, true},
        {0x30, 0x1000, 0x1000, false}, {0x38, 0x1000, 0x1000, false},
        {0x3C, 0x1000, 0x1000, true},  {0x3E, 0x1000, 0x1000, true},  // modes 6 and 7: 2 and 3
    };
    out(0x02, 0x00);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "control " << int{c.control} << ", count " << c.count);
        program(kSystemCounter, c.control, c.count);
        EXPECT_TRUE(request_comes_after(kIrqTimer, c.ticks * 4));
        EXPECT_EQ(request_comes_after(kIrqTimer, c.ticks * 4), c.repeats);
        pass_clocks(65536 * 4);
        EXPECT_EQ(take_request(kIrqTimer), c.repeats);
    }
}

TEST_F(Pit, AnIncompleteOrUngatedCountLeavesTheTimerRunning) {
    program(kSystemCounter, 0x36, 1000);
    out(kSystemCounter, 0x10);
    out(kTimerControl, 0xFE);  // the 8254's read-back command
    program(kSystemCounter, 0x32, 50);
    EXPECT_TRUE(request_comes_after(kIrqTimer, 4000));
}

TEST_F(Pit, ALatchedCountHoldsForBothOfItsBytes) {
    // The ports repeat at 3FD9h-3FDFh, and counter 0 answers at 79h too.
    program(0x3FD9, 0x34, 0x1234);
    pass_clocks(0x30 * 4);
    out(0x3FDF, 0x00);
    pass_clocks(0x100 * 4);
    EXPECT_EQ(in(kSystemCounter), 0x04);
    pass_clocks(0x100 * 4);
    EXPECT_EQ(in(0x79), 0x12);
    EXPECT_EQ(read_word(0x3FD9), 0x1004);

    out(kTimerControl, 0x24);  // high byte only
    out(kSystemCounter, 0x50);
    pass_clocks(4);
    EXPECT_EQ(read_word(kSystemCounter), 0x4F4F);
    EXPECT_EQ(in(kTimerControl), 0xFF);
}

TEST_F(Pit, TheBeepCounterPulsesOnceOrKeepsCounting) {
    program(kBeepCounter, 0x70, 100);
    pass_clocks(399);
    EXPECT_EQ(beep_state.timer_output, 1);
    pass_clocks(1);
    EXPECT_EQ(beep_state.timer_output, 0);
    EXPECT_EQ(read_word(kBeepCounter), 0);

    program(kBeepCounter, 0x76, 1000);
    pass_clocks((5000 * 1000 + 300) * 4);
    EXPECT_EQ(read_word(kBeepCounter), 400);  // 300 ticks into the period, at two a tick
    EXPECT_EQ(beep_state.timer_output, 1);
}

// In mode 3 a counter steps by two from its count made even, through two halves of the period.
TEST_F(Pit, ASquareWaveCountsDownByTwoInEachHalf) {
    const struct {
        Port port;
        u16 count;
        s32 ticks;
        u16 expected;
    } cases[] = {
        {kSystemCounter, 1000, 0, 1000},   {kSystemCounter, 1000, 100, 800},  {kSystemCounter, 1000, 499, 2},
        {kSystemCounter, 1000, 500, 1000}, {kSystemCounter, 1000, 600, 800},  {kSystemCounter, 1001, 0, 1000},
        {kSystemCounter, 1001, 500, 0},    {kSystemCounter, 1001, 501, 1000}, {kSystemCounter, 1001, 999, 4},
        {kSystemCounter, 1000, 1100, 800}, {kBeepCounter, 1000, 100, 800},    {kBeepCounter, 1000, 2600, 800},
        {kBaudCounter, 1000, 100, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "port " << c.port << ", count " << c.count << ", after " << c.ticks);
        program(c.port, 0x36 | (c.port >> 1 & 3) << 6, c.count);
        pass_clocks(c.ticks * 4);
        out(kTimerControl, (c.port >> 1 & 3) << 6);
        EXPECT_EQ(read_word(c.port), c.expected);
    }
}

// A new count without a control word waits for the end of the period that is running.
TEST_F(Pit, ARateGeneratorTakesANewCountAtItsNextReload) {
    out(0x02, 0x00);
    program(kSystemCounter, 0x34, 0x1000);
    pass_clocks(0x800 * 4);
    out(kSystemCounter, {0x00, 0x20});
    EXPECT_TRUE(request_comes_after(kIrqTimer, 0x800 * 4));
    EXPECT_TRUE(request_comes_after(kIrqTimer, 0x2000 * 4));
}

// A second latch before the first was read is ignored.
TEST_F(Pit, ALatchHoldsUntilItIsRead) {
    program(kSystemCounter, 0x34, 0x1234);
    pass_clocks(0x34 * 4);
    out(kTimerControl, 0x00);
    pass_clocks(0x100 * 4);
    out(kTimerControl, 0x00);
    EXPECT_EQ(read_word(kSystemCounter), 0x1200);

    // A second latch is ignored between the two bytes of a latched count as well.
    out(kTimerControl, 0x00);
    EXPECT_EQ(in(kSystemCounter), 0x00);
    pass_clocks(0x100 * 4);
    out(kTimerControl, 0x00);
    EXPECT_EQ(in(kSystemCounter), 0x11);

    // A control word drops a latched count, and a latch takes back no request that the counter raised.
    out(0x02, 0x00);
    out(kTimerControl, 0x00);
    program(kSystemCounter, 0x30, 100);
    EXPECT_EQ(read_word(kSystemCounter), 100);
    pass_clocks(200 * 4);
    out(kTimerControl, 0x00);
    EXPECT_TRUE(take_request(kIrqTimer));
}

}  // namespace
}  // namespace mge::test
