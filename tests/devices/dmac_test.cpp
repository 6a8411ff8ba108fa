// The DMA controller as the port bus drives it: counts, banks and the bus at the top of a bank, its pace
// against the processor, masks and terminal counts, auto-initialisation, master clear, and which device a
// channel serves.

#include "devices/dmac.h"

#include <string>

#include "core/memory/memory.h"
#include "device_test.h"
#include "sound/generators/codec.h"
#include "storage/fdc.h"

namespace mge::test {
namespace {

constexpr u8 kVerify = 0x00;
constexpr u8 kToMemory = 0x04;
constexpr u8 kFromMemory = 0x08;
constexpr u8 kAutoInitialise = 0x10;
constexpr u8 kDecrement = 0x20;

// The pace of a transfer, whatever the processor does.
constexpr s32 kClocksPerByte = 8;

// A device on channel 1 that sends "abc...". Its log holds every byte moved, and "(" for the start, "!"
// for the terminal count and ")" for the stop.
std::string device_log;
char next_byte;
bool accepts;

class Dmac : public PoweredDeviceTest {
protected:
    static DmaChannel& channel() { return dmac.channels[1]; }

    void SetUp() override {
        PoweredDeviceTest::SetUp();
        accepts = true;
        channel().to_device = [](u8 value) { device_log += static_cast<char>(value); };
        channel().from_device = []() -> u8 {
            device_log += next_byte;
            return next_byte++;
        };
        channel().event = [](DmaEvent event) {
            device_log += "(!)"[static_cast<int>(event)];
            return accepts;
        };
        channel().ready = 1;
    }

    static void program(u8 mode, u32 address, u16 count) {
        out(0x15, 0x05);
        device_log.clear();
        next_byte = 'a';
        out(0x19, 0);
        out(0x17, mode | 1);
        out(0x05, {low_byte(address), high_byte(address)});
        out(0x21, address >> 16);
        out(0x07, {low_byte(count), high_byte(count)});
    }

    // Unmasks the channel and gives it time for more bytes than any case moves.
    static void transfer() {
        out(0x15, 0x01);
        pass_clocks(100 * kClocksPerByte);
    }

    static std::string memory(u32 address, u32 size) {
        const std::span bytes = guest_area(address, size);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(Dmac, MovesOneByteMoreThanTheCountAcrossBanks) {
    const struct {
        u8 mode;
        u32 address;
        u16 count;
        std::string log;
        std::string memory;  // from 1FFFDh
    } cases[] = {
        {kToMemory, 0x1FFFE, 3, "(abc!d", "UabcdZ"},
        {kToMemory, 0x1FFFE, 0, "(!a", "UaWXYZ"},
        {kToMemory | kDecrement, 0x20001, 3, "(abc!d", "UdcbaZ"},
        {kFromMemory, 0x1FFFF, 2, "(WX!Y", "UVWXYZ"},
        {kVerify, 0x1FFFE, 1, "(a!b", "UVWXYZ"},
    };
    for (const auto& c : cases) {
        mem_write_linear_block(0x1FFFD, bytes_of_text("UVWXYZ"));
        program(c.mode, c.address, c.count);
        EXPECT_EQ(in(0x11), 0x00);
        transfer();
        EXPECT_EQ(device_log, c.log);
        EXPECT_EQ(memory(0x1FFFD, 6), c.memory);
        EXPECT_EQ(in(0x11), 0x02);
        EXPECT_EQ(in(0x07) & in(0x07), 0xFF);
        EXPECT_EQ(channel().address >> 16, c.address >> 16) << "the bank stays as it was written";
    }
}

TEST_F(Dmac, ATransferDownThroughAddressZeroDoesNotMisleadTheNext) {
    program(kVerify | kDecrement, 0, 0);
    transfer();
    program(kToMemory, 0x30000, 1);
    EXPECT_EQ(channel().address, 0x30000);
    transfer();
    EXPECT_EQ(memory(0x30000, 2), "ab");
}

// The bank is a latch of its own: a transfer that ends at the top of a 64 KB bank leaves it as it was
// written, so that a loader that sets it once for its buffer fills the same bank again next time.
TEST_F(Dmac, ATransferThatEndsAtTheTopOfABankLeavesTheBankAsWritten) {
    mem_write_linear_block(0x2FFFE, bytes_of_text("UV"));
    mem_write_linear_block(0x30000, bytes_of_text("WXYZ"));
    program(kToMemory, 0x2FFFE, 1);
    transfer();
    EXPECT_EQ(memory(0x2FFFE, 2), "ab");
    out(0x15, 0x05);
    out(0x19, 0);
    out(0x05, {0x00, 0x00});  // the next part of the buffer, at the bottom of the same bank
    out(0x07, {1, 0});
    device_log.clear();
    next_byte = 'c';
    transfer();
    EXPECT_EQ(memory(0x20000, 2), "cd");
    EXPECT_EQ(memory(0x30000, 4), "WXYZ");
}

TEST_F(Dmac, MovesAByteEveryEightClocksFromItsStart) {
    program(kToMemory, 0x30000, 2);
    pass_clocks(5);
    out(0x15, 0x01);
    EXPECT_LE(cpu.remaining_clocks, kClocksPerByte) << "the slice ends in time for the first byte";
    for (const char* log : {"(", "(a", "(ab"}) {
        EXPECT_EQ(device_log, log);
        pass_clocks(kClocksPerByte - 1);
        EXPECT_EQ(device_log, log);
        pass_clocks(1);
    }
    EXPECT_EQ(device_log, "(ab!c");
    EXPECT_FALSE(sched_is_armed(EventId::Dma));
    EXPECT_EQ(memory(0x30000, 3), "abc");
}

TEST_F(Dmac, KeepsItsPaceWhenTheProcessorOverrunsIt) {
    program(kToMemory, 0x30000, 9);
    out(0x15, 0x01);
    ASSERT_EQ(cpu.remaining_clocks, kClocksPerByte);
    cpu.remaining_clocks -= 3 * kClocksPerByte + 5;  // an instruction that goes 21 clocks past the first byte
    sched_advance();
    EXPECT_EQ(device_log, "(a");
    pass_clocks(1);
    EXPECT_EQ(device_log, "(abc") << "the bytes that are due come before the processor runs on";
    pass_clocks(1);
    EXPECT_EQ(device_log, "(abc");
    pass_clocks(1);
    EXPECT_EQ(device_log, "(abcd");
}

TEST_F(Dmac, MasksStartAndStopAChannel) {
    program(kToMemory, 0x30000, 9);
    out(0x1F, 0x0D);
    pass_clocks(kClocksPerByte);
    out(0x1F, 0x0F);
    EXPECT_FALSE(sched_is_armed(EventId::Dma));
    pass_clocks(10 * kClocksPerByte);
    EXPECT_EQ(device_log, "(a)");

    program(kToMemory, 0x30000, 9);
    out(0x1D, 0);  // clears the mask register, which unmasks every channel
    EXPECT_EQ(dmac.mask, 0);
    pass_clocks(kClocksPerByte);
    EXPECT_EQ(device_log, "(a");

    program(kToMemory, 0x30000, 9);
    accepts = false;
    EXPECT_FALSE(ends_slice([] { out(0x15, 0x01); }));
    accepts = true;
    transfer();
    EXPECT_EQ(device_log, "(") << "a device that declined is not asked again";
}

// A device that asks again after the terminal count finds the channel masked, until the guest unmasks it.
TEST_F(Dmac, TheTerminalCountMasksAChannelThatIsNotAutoInitialised) {
    program(kToMemory, 0x30000, 1);
    transfer();
    channel().ready = 0;
    dmac_arbitrate();
    channel().ready = 1;
    dmac_arbitrate();
    pass_clocks(10 * kClocksPerByte);
    EXPECT_EQ(device_log, "(a!b)");
    EXPECT_EQ(memory(0x30000, 3), std::string("ab\0", 3));
}

// An auto-initialised channel takes its address, bank and count again from what the guest wrote, stays
// unmasked and goes on, even when a pass carries into the next bank.
TEST_F(Dmac, AnAutoInitialisedChannelStartsEachPassAfresh) {
    const struct {
        u8 mode;
        u32 address;
        std::string memory;  // from 1FFFDh
    } cases[] = {
        {kToMemory | kAutoInitialise, 0x1FFFE, "UdefYZ"},
        {kToMemory | kAutoInitialise | kDecrement, 0x20001, "UVfedZ"},
    };
    for (const auto& c : cases) {
        mem_write_linear_block(0x1FFFD, bytes_of_text("UVWXYZ"));
        program(c.mode, c.address, 2);
        out(0x15, 0x01);
        pass_clocks(6 * kClocksPerByte);
        EXPECT_EQ(device_log, "(ab!cde!f");
        EXPECT_EQ(memory(0x1FFFD, 6), c.memory);
        EXPECT_EQ(in(0x11), 0x02);
        EXPECT_EQ(channel().address, c.address);
        EXPECT_EQ(channel().count, 2);
        EXPECT_EQ(dmac.mask & 0x02, 0);
        pass_clocks(kClocksPerByte);
        EXPECT_EQ(device_log, "(ab!cde!fg") << "the third pass follows";
    }
}

TEST_F(Dmac, ABlockReadRunsOnThroughTheNextPassesOfAnAutoInitialisedChannel) {
    mem_write_linear_block(0x2FFFE, bytes_of_text("123"));
    program(kFromMemory | kAutoInitialise, 0x2FFFE, 2);
    out(0x15, 0x01);
    std::array<u8, 8> buffer{};
    EXPECT_EQ(dmac_read_block(channel(), buffer), 8);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "12312312");
    EXPECT_EQ(device_log, "(!!");
    EXPECT_EQ(channel().address, 0x30000);
    EXPECT_EQ(channel().count, 0);
    EXPECT_EQ(in(0x11), 0x02);
    EXPECT_EQ(dmac.mask & 0x02, 0);

    // A read that begins after the pass crossed into the next bank still starts the next pass in the first.
    std::array<u8, 1> last{};
    EXPECT_EQ(dmac_read_block(channel(), last), 1);
    EXPECT_EQ(last[0], '3');
    EXPECT_EQ(channel().address, 0x2FFFE);
    EXPECT_EQ(channel().count, 2);
}

// Master clear resets the chip as its reset line does: the flip-flop and the status go too, so that the guest
// may write the low byte next whatever it wrote before.
TEST_F(Dmac, MasterClearStartsTheFlipFlopAndTheStatusAfresh) {
    program(kToMemory, 0x30000, 1);
    transfer();
    EXPECT_EQ(in(0x11), 0x02);
    out(0x05, 0x34);
    out(0x1B, 0);
    EXPECT_EQ(in(0x11), 0x00);
    out(0x05, {0x00, 0x40});
    EXPECT_EQ(channel().address, 0x34000);
}

// Master clear masks every channel as the reset line does, so that a driver that uses it to stop a transfer
// finds no more bytes moved, and its device is started afresh when the channel is unmasked again.
TEST_F(Dmac, AMasterClearStopsATransferAtOnce) {
    program(kToMemory, 0x30000, 9);
    out(0x15, 0x01);
    pass_clocks(2 * kClocksPerByte);
    out(0x1B, 0);
    EXPECT_EQ(device_log, "(ab)");
    pass_clocks(10 * kClocksPerByte);
    EXPECT_EQ(device_log, "(ab)");
    EXPECT_EQ(memory(0x30000, 3), std::string("ab\0", 3));
    EXPECT_FALSE(sched_is_armed(EventId::Dma));

    out(0x05, {0x10, 0x00});
    out(0x07, {2, 0});
    out(0x15, 0x01);
    pass_clocks(10 * kClocksPerByte);
    EXPECT_EQ(device_log, "(ab)(cd!e") << "the device was started again";
    EXPECT_EQ(memory(0x30010, 3), "cde");
}

// A count register of N gives N + 1 bytes, as a byte at a time; the terminal count shows in the status and
// masks the channel.
TEST_F(Dmac, ABlockReadMovesExactlyTheCount) {
    mem_write_linear_block(0x30000, bytes_of_text("12345"));
    program(kDecrement, 0x30004, 4);
    out(0x15, 0x01);
    std::array<u8, 3> buffer{};
    EXPECT_EQ(dmac_read_block(channel(), buffer), 3);
    EXPECT_EQ(device_log, "(");
    EXPECT_EQ(in(0x11), 0x00);
    EXPECT_EQ(dmac_read_block(channel(), buffer), 2);
    EXPECT_EQ(dmac_read_block(channel(), buffer), 0);
    EXPECT_THAT(buffer, ::testing::ElementsAre('2', '1', '3'));
    EXPECT_EQ(device_log, "(!)") << "the device is told that the channel stopped";
    EXPECT_EQ(in(0x11), 0x02);
    EXPECT_EQ(dmac.mask & 0x02, 0x02);
}

TEST_F(Dmac, AChannelReturnsToItsEarlierDevice) {
    dmac_assign(DmaDeviceKind::Codec, 3);
    EXPECT_EQ(dmac.channels[3].event, &codec_on_dma);
    dmac_assign(DmaDeviceKind::Codec, 0);
    EXPECT_EQ(dmac.channels[3].event, &fdc_dma_ext);
    dmac_unassign(DmaDeviceKind::Floppy640K);
    EXPECT_EQ(dmac.channels[3].event, &dma_null_event);
    dmac_unassign(DmaDeviceKind::Codec);
    EXPECT_EQ(dmac.channels[0].event, &dma_null_event);
}

}  // namespace
}  // namespace mge::test
