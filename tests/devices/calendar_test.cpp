// The calendar chip at port 20h: the time and date shifted out and in bit by bit, with its basic and its
// extended commands, the carry into the date, and where its time comes from.

#include "devices/calendar.h"

#include "device_test.h"

namespace mge::test {
namespace {

constexpr BcdTime kTime{0x99, 0xC5, 0x31, 0x23, 0x59, 0x57};  // Friday, 31 December 1999

class Calendar : public PoweredDeviceTest {
protected:
    static void pulse(u8 lines, u8 line) { out(0x20, {lines, static_cast<u8>(lines | line), lines}); }

    static void strobe(u8 command, bool extended) {
        for (int bit = 0; extended && bit < 4; ++bit) {
            pulse(7 | (command >> bit & 1) << 5, 0x10);
        }
        pulse(extended ? 7 : command, 0x08);
    }

    static u64 read_chip(int bits, bool extended) {
        strobe(3, extended);
        strobe(1, extended);
        u64 value = 0;
        for (int bit = 0; bit < bits; ++bit) {
            value |= u64{in(0x33) & 1U} << bit;
            pulse(extended ? 7 : 1, 0x10);
        }
        return value;
    }

    static void frames(int count) {
        for (int i = 0; i < count; ++i) {
            calendar_tick();
        }
    }
};

TEST_F(Calendar, TheChipShiftsOutTheTimeWhereverTheLastReadStopped) {
    calendar_set_bcd(kTime);
    for (const bool extended : {false, true}) {
        for (int bits = 0; bits < 64; ++bits) {
            read_chip(bits, extended);
            EXPECT_EQ(read_chip(64, extended), 0x01'99C5'3123'5957) << "after " << bits << " bits";
        }
    }
}

// A system that keeps its own time (not through the BIOS) shifts the new time in, the second's lowest bit
// first, and strobes "time set". Forty bits, as for a chip without a year, leave the year alone.
TEST_F(Calendar, TheChipTakesATimeShiftedIn) {
    constexpr u64 kNewTime = 0x25'24'27'08'30'45;  // Thursday, 27 February 2025, 08:30:45
    for (const bool extended : {false, true}) {
        for (const int bits : {48, 40}) {
            calendar_set_bcd(kTime);
            strobe(1, extended);
            for (int bit = 0; bit < bits; ++bit) {
                pulse((extended ? 7 : 1) | (kNewTime >> bit & 1) << 5, 0x10);
            }
            strobe(2, extended);
            const BcdTime expected{static_cast<u8>(bits == 48 ? 0x25 : 0x99), 0x24, 0x27, 0x08, 0x30, 0x45};
            EXPECT_EQ(calendar_get_bcd(), expected) << extended << " " << bits;
        }
    }
}

// "Time set and counter hold" stops the clock, its divider reset, until the next command: the first second
// after that comes a whole second later.
TEST_F(Calendar, TheCounterHoldsFromTimeSetToTheNextCommand) {
    for (const bool extended : {false, true}) {
        calendar_set_bcd(kTime);
        frames(30);
        strobe(3, extended);  // the time read is set again as it stands
        strobe(2, extended);
        frames(1000);
        EXPECT_EQ(calendar_get_bcd(), kTime) << extended;
        strobe(0, extended);
        frames(56);
        EXPECT_EQ(calendar_get_bcd(), kTime) << extended;
        frames(1);
        EXPECT_EQ(calendar_get_bcd()[5], 0x58) << extended;
    }
}

TEST_F(Calendar, TenSecondsCarryIntoTheDate) {
    const std::pair<BcdTime, BcdTime> cases[] = {
        {kTime, {0x00, 0x16, 0x01, 0x00, 0x00, 0x07}},
        {{0x24, 0x23, 0x28, 0x23, 0x59, 0x50}, {0x24, 0x24, 0x29, 0x00, 0x00, 0x00}},
        {{0x26, 0x26, 0x28, 0x23, 0x59, 0x50}, {0x26, 0x30, 0x01, 0x00, 0x00, 0x00}},
        {{0x80, 0x43, 0x30, 0x09, 0x59, 0x49}, {0x80, 0x43, 0x30, 0x09, 0x59, 0x59}},
        {{0x80, 0x00, 0x30, 0x23, 0x59, 0x50}, {0x80, 0x11, 0x01, 0x00, 0x00, 0x00}},
        {{0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x81, 0x12, 0x01, 0x00, 0x00, 0x09}},
    };
    for (const auto& [before, after] : cases) {
        calendar_set_bcd(before);
        frames(564);
        EXPECT_EQ(calendar_get_bcd(), after);
    }
}

TEST_F(Calendar, StartsFromTheHostAndFollowsItOnlyWhenAsked) {
    platform::memory::set_local_time({2031, 11, 4, 2, 13, 14, 15});
    restart();
    platform::memory::set_local_time({2031, 11, 4, 2, 20, 21, 22});
    EXPECT_EQ(calendar_get_bcd(), (BcdTime{0x31, 0xB2, 0x04, 0x13, 0x14, 0x15}));

    machine_config.calendar = true;
    calendar_set_bcd(kTime);
    EXPECT_EQ(calendar_get_bcd()[5], 0x22);
    platform::memory::set_local_time({2031, 11, 4, 2, 20, 21, 23});
    EXPECT_EQ(calendar_get_bcd()[5], 0x22);
    frames(1);
    EXPECT_EQ(calendar_get_bcd()[5], 0x23);
}

}  // namespace
}  // namespace mge::test
