// The RS-232C's 8251 at ports 30h and 32h with the timer's counter 2 as its baud clock, against a device that
// sends back what it is sent: its mode and command words, its interrupts; and the printer port's status and
// its back end.

#include <string_view>

#include "core/host.h"
#include "device_test.h"
#include "devices/printer.h"
#include "devices/rs232c.h"
#include "firmware/ports.h"

namespace mge::test {
namespace {

using port::kBaudCounter;
using port::kPrinterData;
using port::kPrinterStatus;
using port::kSerialControl;
using port::kSerialData;
using port::kSystemControl;
using port::kTimerControl;

// The system port's port C, whose bits 0-2 enable the RS-232C's interrupts: received, transmitter empty and
// transmitter ready.
constexpr Port kSystemPortC = 0x35;
constexpr u8 kRs232cEnables = 0x07;

// Sends back what it is sent.
class Loopback : public CommDevice {
public:
    Loopback() : CommDevice(CommKind::MidiOut) {}

    u32 write(u8 byte) override {
        bytes_.push_back(byte);
        return 1;
    }

    std::optional<u8> read() override {
        return taken_ < bytes_.size() ? std::optional(bytes_[taken_++]) : std::nullopt;
    }

    u8 status() override { return 0; }

private:
    Bytes bytes_;
    std::size_t taken_ = 0;
};

// A character of mode 4Eh (start bit, 8 bits, 1 stop bit, x16) at a divisor of 16, in processor clocks, four
// to a tick of the timer.
constexpr s32 kCharacter = 10 * 16 * 16 * 4;

class Rs232c : public PoweredDeviceTest {
protected:
    static void set_up(u8 mode, u8 command, u8 timer_control, u16 divisor) {
        out(kSerialControl, {0x00, 0x02, 0x00, 0x40, mode, command});
        out(kTimerControl, timer_control);
        out(kBaudCounter, {low_byte(divisor), high_byte(divisor)});
    }
};

TEST_F(Rs232c, ReceivesOneByteInEachCharactersTime) {
    const struct {
        u8 mode;
        u16 divisor;
        s32 ticks;
    } cases[] = {
        {0x4E, 16, 10 * 16 * 16},  // start bit, 8 bits, 1 stop bit, x16
        {0xFB, 10, 11 * 64 * 10},  // start bit, 7 bits, parity, 2 stop bits, x64
        {0x81, 100, 7 * 100},      // start bit, 5 bits, 1.5 stop bits, x1
        {0x82, 10, 15 * 8 * 10},   // start bit, 5 bits, 1.5 stop bits, x16
        {0x0C, 3, 160 * 3},        // synchronous
        {0x41, 1, 7 * 65536},      // too small a divisor
    };
    rs232c_device = std::make_unique<Loopback>();
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.mode});
        set_up(c.mode, 0x01, 0xB6, c.divisor);
        out(kSerialData, {'a', 'b', 'c'});
        for (const u8 byte : {'a', 'b', 'c'}) {
            EXPECT_TRUE(request_comes_after(kIrqRs232c, c.ticks * 4));
            EXPECT_EQ(in(kSerialControl)&0x82, 0x82) << "received, with DSR";
            EXPECT_EQ(in(kSerialData), byte);
        }
        EXPECT_FALSE(request_comes_after(kIrqRs232c, c.ticks * 4));
        EXPECT_EQ(in(kSerialControl), 0x85);
    }
}

// Modes 6 and 7 of the 8253 are modes 2 and 3 under other names: the baud clock runs in all four.
TEST_F(Rs232c, TheBaudClockRunsInEveryPeriodicModeOfTheTimer) {
    rs232c_device = std::make_unique<Loopback>();
    for (const u8 timer_control : {0xB4, 0xB6, 0xBC, 0xBE}) {
        SCOPED_TRACE(int{timer_control});
        set_up(0x4E, 0x01, timer_control, 16);
        out(kSerialData, {'a', 'b', 'c'});
        for (const u8 byte : {'a', 'b', 'c'}) {
            EXPECT_TRUE(request_comes_after(kIrqRs232c, kCharacter));
            EXPECT_EQ(in(kSerialData), byte);
        }
        EXPECT_EQ(in(kSerialControl)&0x05, 0x05) << "all sent";
    }
}

TEST_F(Rs232c, AOneShotBaudClockTicksOnce) {
    rs232c_device = std::make_unique<Loopback>();
    set_up(0x41, 0x01, 0xB0, 10);
    out(kSerialData, {'a', 'b'});
    pass_clocks(3 * 65536 * 6 * 4);
    EXPECT_EQ(in(kSerialData), 'a');
}

TEST_F(Rs232c, TheTransmitterInterruptsOnceForEachCause) {
    set_up(0x4E, 0x00, 0xB6, 16);
    out(kSerialControl, 0x37);  // only the first command word counts
    out(kSerialData, 'a');
    EXPECT_FALSE(request_comes_after(kIrqRs232c, kCharacter));
    out(kSystemControl, 0x05);
    EXPECT_TRUE(take_request(kIrqRs232c)) << "the transmitter has room";
    out(kSystemPortC, in(kSystemPortC));
    EXPECT_FALSE(request_comes_after(kIrqRs232c, kCharacter));
    out(kSystemControl, 0x05);
    EXPECT_TRUE(take_request(kIrqRs232c));
    EXPECT_FALSE(request_comes_after(kIrqRs232c, kCharacter));
    out(kSerialData, 'b');
    EXPECT_TRUE(take_request(kIrqRs232c));
    EXPECT_EQ(in(kSerialControl), 0x01) << "nothing is connected, and the byte is on the line";
    pass_clocks(kCharacter);
    EXPECT_EQ(in(kSerialControl), 0x05) << "the byte has gone";
}

// An 8251 that takes commands resets itself at any command with bit 6 set, and takes the next byte as a mode.
TEST_F(Rs232c, AnInternalResetAloneMakesTheNextByteAMode) {
    rs232c_device = std::make_unique<Loopback>();
    set_up(0x4E, 0x01, 0xB6, 10);
    out(kSerialControl, {0x40, 0xFB, 0x01});
    out(kTimerControl, 0xB6);
    out(kBaudCounter, {10, 0});
    out(kSerialData, 'a');
    EXPECT_TRUE(request_comes_after(kIrqRs232c, 11 * 64 * 10 * 4)) << "7 bits, parity, 2 stop bits, x64";
}

// A polling program sees a received byte until it reads it, however long it takes, and then no more.
TEST_F(Rs232c, AReceivedByteIsReadyUntilItIsRead) {
    rs232c_device = std::make_unique<Loopback>();
    set_up(0x4E, 0x37, 0xB6, 16);
    out(kSystemPortC, in(kSystemPortC) & ~kRs232cEnables);
    out(kSerialData, 'a');
    pass_clocks(kCharacter);
    EXPECT_EQ(in(kSerialControl), 0x87);
    EXPECT_FALSE(take_request(kIrqRs232c)) << "its interrupt is not enabled";
    pass_clocks(5 * kCharacter);
    EXPECT_EQ(in(kSerialControl), 0x87) << "nothing else has come, and the byte waits";
    EXPECT_EQ(in(kSerialData), 'a');
    EXPECT_EQ(in(kSerialControl), 0x85) << "the byte has been taken";
}

// The enable of the transmitter-empty interrupt: the transmitter is empty until a byte is written, and again
// once it has gone.
TEST_F(Rs232c, TheTransmitterEmptyInterruptHasItsOwnEnable) {
    set_up(0x4E, 0x00, 0xB6, 16);
    out(kSystemPortC, in(kSystemPortC) & ~kRs232cEnables);
    pass_clocks(2 * kCharacter);
    EXPECT_FALSE(take_request(kIrqRs232c));
    out(kSystemControl, 0x03);
    pass_clocks(kCharacter);
    EXPECT_TRUE(take_request(kIrqRs232c)) << "enabled while empty";
    out(kSerialData, 'a');
    EXPECT_FALSE(take_request(kIrqRs232c)) << "the byte is on the line";
    pass_clocks(kCharacter);
    EXPECT_TRUE(take_request(kIrqRs232c)) << "the byte has gone";
    out(kSystemControl, 0x02);
    out(kSerialData, 'b');
    pass_clocks(2 * kCharacter);
    EXPECT_FALSE(take_request(kIrqRs232c));
}

// The 8251's command word (transmitter, DTR, receiver) is no business of the system port: its interrupt
// enables stay as the program set them.
TEST_F(Rs232c, TheCommandWordLeavesTheInterruptEnablesAlone) {
    out(kSystemPortC, (in(kSystemPortC) & ~kRs232cEnables) | 0x01);
    set_up(0x4E, 0x37, 0xB6, 16);
    EXPECT_EQ(in(kSystemPortC)&kRs232cEnables, 0x01);
    out(kSerialData, 'a');
    pass_clocks(2 * kCharacter);
    EXPECT_FALSE(take_request(kIrqRs232c)) << "only the receiver may interrupt";

    out(kSystemPortC, in(kSystemPortC) & ~kRs232cEnables);
    out(kSerialControl, {0x40, 0x4E, 0x05});
    EXPECT_EQ(in(kSystemPortC)&kRs232cEnables, 0x00);
}

// The byte after the mode word is already a command, and the reset bit resets the chip there too.
TEST_F(Rs232c, AnInternalResetRightAfterTheModeMakesTheNextByteAMode) {
    rs232c_device = std::make_unique<Loopback>();
    out(kSerialControl, {0x00, 0x02, 0x00, 0x40, 0x4E, 0x40, 0xFB, 0x01});
    out(kTimerControl, 0xB6);
    out(kBaudCounter, {10, 0});
    out(kSerialData, 'a');
    EXPECT_TRUE(request_comes_after(kIrqRs232c, 11 * 64 * 10 * 4)) << "7 bits, parity, 2 stop bits, x64";
}

// The 8251's ready and empty lines stay up while the transmitter has room, so a program that turns their
// enable on in port C, to have its handler send the first byte of a block, is interrupted at once: whether
// the baud clock runs or not, and in whichever way it sets the bit.
TEST_F(Rs232c, EnablingTheTransmitterInterruptWhileItHasRoomRequestsAtOnce) {
    const struct {
        const char* what;
        bool clock;
        Port port;
        u8 value;  // turns an enable on
    } cases[] = {
        {"ready, set by its bit", true, kSystemControl, 0x05},
        {"empty, set by its bit", true, kSystemControl, 0x03},
        {"ready, set with port C", true, kSystemPortC, 0x04},
        {"ready, no baud clock", false, kSystemControl, 0x05},
        {"empty, no baud clock", false, kSystemControl, 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        out(kSystemPortC, in(kSystemPortC) & ~kRs232cEnables);
        if (c.clock) {
            set_up(0x4E, 0x37, 0xB6, 16);
        } else {
            out(kSerialControl, {0x00, 0x00, 0x00, 0x40, 0x4E, 0x37});
        }
        pass_clocks(2 * kCharacter);
        ASSERT_EQ(in(kSerialControl)&0x05, 0x05) << "ready and empty";
        EXPECT_FALSE(take_request(kIrqRs232c));
        out(c.port, c.port == kSystemPortC ? (in(kSystemPortC) & ~kRs232cEnables) | c.value : c.value);
        EXPECT_TRUE(take_request(kIrqRs232c));
        pass_clocks(2 * kCharacter);
        EXPECT_FALSE(take_request(kIrqRs232c)) << "once for the enable";
    }
}

using Printer = DeviceTest;

TEST_F(Printer, TheStatusDescribesTheMachine) {
    const struct {
        u32 base_clock;
        std::array<u8, 3> dip;
        u8 status;
    } cases[] = {
        {kBaseClock2_5MHz, {0x00, 0x73, 0x7B}, 0x84},
        {kBaseClock2MHz, {0x04, 0x73, 0x7B}, 0xB4},
        {kBaseClock2_5MHz, {0x80, 0x73, 0xFB}, 0x8E},
    };
    for (const auto& c : cases) {
        machine_config.base_clock = c.base_clock;
        machine_config.dip = c.dip;
        power_on();
        EXPECT_EQ(in(kPrinterStatus), c.status);
        rig.power_off();
    }
}

// The V30 bit is what the processor switch was at the reset, but the EPSON model reads the switch itself: a
// change through the software switch port shows there at once and elsewhere only after the next reset.
TEST_F(Printer, OnlyTheEpsonModelShowsAProcessorSwitchChangedSinceTheReset) {
    for (const char* model : {"VX", "VM", "EPSON"}) {
        SCOPED_TRACE(model);
        const bool live = std::string_view(model) == "EPSON";
        machine_config.model.assign(model);
        machine_config.dip = {0x00, 0x73, 0x7B};
        power_on();
        ASSERT_EQ(in(kPrinterStatus), 0x84);
        out(0x8E1E, 0x10);  // DIP switch 3-8 on: the V30
        EXPECT_EQ(in(kPrinterStatus), live ? 0x86 : 0x84);
        restart();
        EXPECT_EQ(in(kPrinterStatus), 0x86);
        out(0x8E1E, 0x01);  // and off again
        EXPECT_EQ(in(kPrinterStatus), live ? 0x84 : 0x86);
        rig.power_off();
    }
}

TEST_F(Printer, TheBackEndIsChosenAtTheFirstByteAfterAReset) {
    power_on();
    out(kPrinterData, 'a');
    host_config.printer_sound = true;
    out(kPrinterData, 'b');
    EXPECT_EQ(printer_device->kind(), CommKind::Null);
    restart();
    out(0x48, 'c');
    EXPECT_EQ(printer_device->kind(), CommKind::PrinterDac);
    EXPECT_EQ(cdev_create(CommPortId::Rs232c)->kind(), CommKind::Null);
}

}  // namespace
}  // namespace mge::test
