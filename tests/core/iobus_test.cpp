/*
 * Checks how the port bus picks a handler for an address and how it carries out word accesses. The
 * fixture builds the port tables before each test, which then attaches small handlers whose
 * answers or records show what was reached. The second test also sets cpu.ax and
 * cpu.remaining_clocks, as its expected values depend on them.
 */
#include "core/iobus/iobus.h"

#include <gmock/gmock.h>

#include "core/cpu/cpu.h"

namespace mge {
namespace {

// The write handler is a lambda without captures, so it records here; each case clears the list
// first.
std::vector<std::pair<Port, u8>> written;

template <u8 Value>
u8 answer(Port /*port*/) {
    return Value;
}

class PortBus : public testing::Test {
protected:
    PortBus() {
        ioport_build_classes();
        ioport_build_pages();
    }
};

TEST_F(PortBus, DecodesTenTwelveOrSixteenBitsAndTheLaterAttachWins) {
    // Attached first, so the row below replaces it and 0x0142 answers 2, not 9.
    ioport_set_reader(0x0142, answer<9>);
    // The four handlers repeat along the row at even ports: 0x4E is 0x48 + 6 and gets the fourth.
    // The empty third one reads as 0xFF.
    ioport_attach_readers_10bit(0x40, kPortRowMask,
                                std::array{answer<1>, answer<2>, IoReadHandler{}, answer<4>});
    ioport_set_reader(0x0240, answer<5>);
    ioport_set_reader_12bit(0x0C0D, answer<6>);
    ioport_attach_readers_all(0x91, 0xFF, std::array{answer<7>});

    const std::pair<Port, u8> cases[] = {
        {0x0040, 1}, {0xF348, 1}, {0x0142, 2}, {0x0044, 0xFF}, {0x004E, 4},    {0x0440, 0xFF}, {0x0240, 5},
        {0x1240, 1}, {0x0242, 2}, {0x0C0D, 6}, {0xFC0D, 6},    {0x0D0D, 0xFF}, {0x0091, 7},    {0x4C91, 7},
    };
    for (const auto& [port, value] : cases) {
        EXPECT_EQ(ioport_read8(port), value) << std::hex << port;
    }
}

TEST_F(PortBus, WordAccessesFollowThePortsClassAndCostOneWait) {
    ioport_attach_readers_all(0, 0, std::array<IoReadHandler, 1>{[](Port port) -> u8 { return port + 1; }});
    ioport_attach_writers_all(
        0, 0, std::array<IoWriteHandler, 1>{[](Port port, u8 value) { written.emplace_back(port, value); }});
    ioport_set_wait(4);
    cpu.ax() = 0x7700;

    const struct {
        Port port;
        u16 read;
        std::vector<std::pair<Port, u8>> writes;
    } cases[] = {
        {0x0001, 0x2588, {}},
        {0x00F2, 0x2588, {}},  // a word written to line 20's gate opens nothing
        {0x00D0, 0x77D1, {{0x00D0, 0x34}}},
        {0x0030, 0xFF31, {{0x0030, 0x34}}},
        {0x1060, 0x0061, {{0x1060, 0x34}}},
        {0x0020, 0x0821, {{0x0020, 0x34}}},
        {0x0C60, 0x6261, {{0x0C60, 0x34}, {0x0C61, 0x12}}},
        {0xFFFF, 0x0100, {{0xFFFF, 0x34}, {0x0000, 0x12}}},
    };
    // A split word joins two ports: 0x0C60 gives 0x61 and 0x0C61 gives 0x62, hence 0x6261. After
    // 0xFFFF the second port wraps to 0.
    for (const auto& c : cases) {
        written.clear();
        cpu.remaining_clocks = 100;
        EXPECT_EQ(ioport_read16(c.port), c.read) << std::hex << c.port;
        ioport_write16(c.port, 0x1234);
        EXPECT_EQ(written, c.writes) << std::hex << c.port;
        // One read and one write at a wait of 4 take 8 clocks, split or not.
        EXPECT_EQ(cpu.remaining_clocks, 92);
    }
}

}  // namespace
}  // namespace mge
