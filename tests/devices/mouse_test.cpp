// The bus mouse at its 8255 (ports 7FD9h-7FDFh) and its interrupt timer, moved by keys: how fast it goes,
// how a frame's movement is spread, rapid fire, the interrupt's rate, and the 8255's mode word.

#include "devices/mouse.h"

#include "device_test.h"
#include "devices/key_state.h"

namespace mge::test {
namespace {

constexpr Port kPortA = 0x7FD9;
constexpr Port kPortC = 0x7FDD;
constexpr Port kControl = 0x7FDF;

constexpr u8 kCursorUp = 0x3A;
constexpr u8 kCursorLeft = 0x3B;
constexpr u8 kCursorRight = 0x3C;
constexpr u8 kCursorDown = 0x3D;
constexpr u8 kReturn = 0x1C;

// Drives the mouse through its ports as a guest would, with host keys supplying the movement;
// Counts is x then y, with right and down positive.
class Mouse : public PoweredDeviceTest {
protected:
    using Counts = std::pair<int, int>;

    static constexpr s32 kFrameClocks = 174'298;

    void SetUp() override {
        PoweredDeviceTest::SetUp();
        machine_config.input_mode = InputMode::MouseKey;
        mouse_sync_frame();
    }

    // A count arrives as two nibbles on port A: bit 5 of port C clear gives the low one, set the
    // high one. The shift and the cast push the button bits out, so E0h then EFh reads as F0h, or
    // -16.
    static s8 read_count(u8 port_c) {
        out(kPortC, port_c);
        const u8 low = in(kPortA)&0x0F;
        out(kPortC, port_c | 0x20);
        return static_cast<s8>(in(kPortA) << 4 | low);
    }

    // As a driver does it.
    static Counts latch() {
        // Bit 7 has to go from low to high to latch the counts and start them afresh; bit 6 then
        // picks y. Bit 4 stays set, which keeps the interrupt off.
        out(kPortC, 0x10);
        const s8 x = read_count(0x90);
        return {x, read_count(0xD0)};
    }

    static void frames(int count) {
        for (int i = 0; i < count; ++i) {
            mouse_sync_frame();
            pass_clocks(kFrameClocks);
        }
    }
};

TEST_F(Mouse, KeysMoveItEverFasterAndAfreshAfterARelease) {
    keys_host_key(kCursorRight);
    keys_host_key(kCursorUp);
    for (const int step : {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4}) {
        frames(1);
        ASSERT_EQ(latch(), Counts(step, -step));
    }
    // At 4 a frame this would be 300, so both counts stop at the ends of a signed byte.
    frames(75);
    EXPECT_EQ(latch(), Counts(127, -128));

    // Only x starts again at 1; y, still held, gains 4 in each of the two frames.
    keys_host_key(kCursorRight | kKeyBreak);
    frames(1);
    keys_host_key(kCursorRight);
    frames(1);
    EXPECT_EQ(latch(), Counts(1, -8));

    // The other way, each count stops at its other end.
    keys_host_key(kCursorRight | kKeyBreak);
    keys_host_key(kCursorUp | kKeyBreak);
    keys_host_key(kCursorLeft);
    keys_host_key(kCursorDown);
    frames(96);
    EXPECT_EQ(latch(), Counts(-128, 127));
}

TEST_F(Mouse, AFramesMovementIsSpreadOverItAndNoneIsLost) {
    keys_host_key(kCursorRight);
    frames(20);
    latch();
    mouse_sync_frame();
    // Bit 7 is low here, so the running count is read without clearing it.
    EXPECT_EQ(read_count(0x10), 0);
    pass_clocks(kFrameClocks / 2);
    EXPECT_EQ(read_count(0x10), 2);
    // This frame is cut short at half, so the sync delivers the remaining 2 of its 4 counts at
    // once.
    mouse_sync_frame();
    EXPECT_EQ(read_count(0x10), 4);
}

TEST_F(Mouse, RapidFireLiftsAHeldButtonAtEveryOtherUpdate) {
    out(kPortC, 0x10);
    EXPECT_EQ(in(kPortA), 0xE0);
    keys_host_key(kReturn);
    mouse_sync_frame();
    machine_config.mouse_rapid = true;
    // Bit 7 is low while the button is down: two reads down, two lifted, then down again.
    for (const u8 expected : {0x60, 0x60, 0xE0, 0xE0, 0x60}) {
        EXPECT_EQ(in(kPortA), expected);
        pass_clocks(1000);
    }
}

TEST_F(Mouse, InterruptsStartAtOnceAndFollowTheRate) {
    constexpr s32 kPeriod = 9'830'400 / 120;
    out(kControl, 0x93);  // a mode word clears port C
    EXPECT_TRUE(take_request(kIrqMouse));
    // The running period of 81,920 clocks finishes first; the new rate, 120 halved three times,
    // applies from the next one.
    out(0xBFDB, 3);
    out(kControl, {0x09, 0x08});  // off and on again within a period
    EXPECT_TRUE(request_comes_after(kIrqMouse, kPeriod));
    EXPECT_TRUE(request_comes_after(kIrqMouse, 8 * kPeriod));
    out(kControl, 0x09);
    pass_clocks(20 * kPeriod);
    EXPECT_FALSE(take_request(kIrqMouse));
}

TEST_F(Mouse, TheModeWordChoosesBetweenLinesAndLatches) {
    machine_config.dip = {0x20, 0x00, 0x80};
    out(kPortA, 0x12);
    out(0x7FDB, 0x34);
    EXPECT_EQ(in(0x7FDB), 0x40);
    EXPECT_EQ(in(kPortC), 0xFD);
    // Ports A and B become outputs and read back the bytes written earlier; port C is split, its
    // low half giving the written 6 and its high half still the lines.
    out(kControl, 0x88);
    out(kPortC, 0xF6);
    EXPECT_EQ((Bytes{in(kPortA), in(0x7FDB), in(kPortC)}), (Bytes{0x12, 0x34, 0x16}));
}

}  // namespace
}  // namespace mge::test
