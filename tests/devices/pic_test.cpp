// The two 8259 interrupt controllers as a guest drives them: priorities and what is in service, the slave on
// the master's input 7, polls, initialisation, the special mask mode, and when a request ends the slice.

#include "devices/pic.h"

#include "core/memory/memory.h"
#include "device_test.h"
#include "firmware/ports.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

using port::kMasterCommand;
using port::kMasterMask;
using port::kSlaveCommand;
using port::kSlaveMask;

constexpr int kNothing = -1;
constexpr u8 kEndOfInterrupt = 0x20;

class Pic : public PoweredDeviceTest {
protected:
    // The vector that the processor enters: each one's handler lies at its own number.
    static int serve() {
        for (u16 vector = 0; vector < 256; ++vector) {
            mem_write16(vector * 4, vector);
        }
        cpu.ip = 0xFFFF;
        cpu.sp() = 0x8000;
        cpu.flags |= kFlagInterrupt;
        pic_service();
        return cpu.ip == 0xFFFF ? kNothing : cpu.ip;
    }

    static int raise_and_serve(unsigned irq) {
        pic_raise(irq);
        return serve();
    }
};

TEST_F(Pic, ALevelInServiceBlocksItselfAndLowerOnes) {
    out(kMasterMask, 0b1101'0101);
    EXPECT_EQ(raise_and_serve(3), 0x0B);
    EXPECT_EQ(raise_and_serve(5), kNothing);
    EXPECT_EQ(raise_and_serve(1), 0x09);
    EXPECT_EQ(raise_and_serve(1), kNothing);
    pic_lower(1);

    out(kMasterCommand, kEndOfInterrupt);  // ends level 1, the more urgent
    EXPECT_EQ(serve(), kNothing);
    out(kMasterCommand, 0x68);  // special mask mode
    out(kMasterCommand, 0x0B);  // which selecting the in-service register leaves on
    EXPECT_EQ(serve(), 0x0D);
    EXPECT_EQ(in(kMasterCommand), 0b0010'1000);
    out(kMasterCommand, 0x65);         // ends level 5 by name
    EXPECT_EQ(in(0x04), 0b0000'1000);  // the master's command port again, at 04h
}

TEST_F(Pic, SlaveRequestsPassThroughTheMastersLastInput) {
    EXPECT_EQ(raise_and_serve(10), 0x12);
    EXPECT_EQ(pic.master.isr, 0x80);
    EXPECT_EQ(pic.slave.isr, 0x04);
    EXPECT_EQ(raise_and_serve(11), kNothing);
    EXPECT_EQ(raise_and_serve(9), 0x11);

    out(kSlaveCommand, {kEndOfInterrupt, kEndOfInterrupt});
    out(kMasterCommand, kEndOfInterrupt);
    out(kMasterMask, 0xFF);
    EXPECT_EQ(serve(), kNothing);
    out(kMasterMask, 0x7F);
    EXPECT_EQ(serve(), 0x13);
}

TEST_F(Pic, PrioritiesRotate) {
    out(kMasterMask, 0x00);
    out(kMasterCommand, 0xC3);  // level 3 last
    for (const unsigned irq : {1, 3, 4}) {
        pic_raise(irq);
    }
    EXPECT_EQ(serve(), 0x0C);
    out(kMasterCommand, 0xA0);  // end it, and make it the last
    pic_raise(4);
    for (const int vector : {0x09, 0x0B, 0x0C}) {
        EXPECT_EQ(serve(), vector);
        out(kMasterCommand, kEndOfInterrupt);
    }
}

constexpr u8 kPoll = 0x0C;

TEST_F(Pic, APollIsAnAcknowledgeOnTheNextReadOfTheCommandPort) {
    pic_raise(1);
    pic_raise(3);
    out(kMasterMask, 0x00);
    out(kMasterCommand, kPoll | 0x03);  // and the in-service register for the reads after it
    EXPECT_EQ(in(kMasterMask), 0x00) << "the mask port does not answer the poll";
    EXPECT_EQ(in(kMasterCommand), 0x81);
    EXPECT_EQ(in(kMasterCommand), 0x02) << "only one read answers";
    EXPECT_EQ(pic.master.irr, 0x08);
    out(kMasterCommand, kPoll);
    EXPECT_EQ(in(kMasterCommand), 0x00) << "level 3 waits behind level 1";
    EXPECT_EQ(serve(), kNothing);

    // The master names the slave's input, and the slave the request.
    out(kMasterCommand, kEndOfInterrupt);
    pic_lower(3);
    pic_raise(10);
    pic_raise(9);
    out(kMasterCommand, kPoll);
    EXPECT_EQ(in(kMasterCommand), 0x87);
    EXPECT_EQ(pic.slave.isr, 0x00);
    out(kSlaveCommand, kPoll);
    EXPECT_EQ(in(kSlaveCommand), 0x81);
    out(kSlaveCommand, kPoll);
    EXPECT_EQ(in(kSlaveCommand), 0x00) << "the slave's level 1 is in service";
    out(kMasterCommand, kPoll);
    EXPECT_EQ(in(kMasterCommand), 0x00);
    EXPECT_EQ(pic.master.isr, 0x80);
    EXPECT_EQ(pic.slave.irr, 0x04);
}

TEST_F(Pic, APollFindsWhatAnInterruptWouldBring) {
    const struct {
        const char* what;
        u8 master_mask;
        u8 slave_mask;
        u8 master_in_service;
        u8 slave_in_service;
        std::initializer_list<unsigned> raised;
        u8 master_answer;
        u8 slave_answer;
    } cases[] = {
        {"nothing", 0x00, 0x00, 0, 0, {}, 0x00, 0x00},
        {"the timer, masked", 0x01, 0x00, 0, 0, {0}, 0x00, 0x00},
        {"a slave request, masked on the master", 0x80, 0x00, 0, 0, {8}, 0x00, 0x80},
        {"a slave request above its level in service", 0x00, 0x00, 0x80, 0x08, {10}, 0x87, 0x82},
        {"a less urgent one", 0x00, 0x00, 0x80, 0x08, {12}, 0x00, 0x00},
        {"a rotated priority", 0x00, 0x00, 0, 0, {2, 5}, 0x85, 0x00},
        // Level 7 ranks above level 0 here, and is in service for the slave, which has nothing to ask.
        {"a request behind the slave's input in service", 0x00, 0x00, 0x80, 0x00, {0}, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        out(kMasterMask, c.master_mask);
        out(kSlaveMask, c.slave_mask);
        out(kMasterCommand, 0xC4);
        pic.master.isr = c.master_in_service;
        pic.slave.isr = c.slave_in_service;
        for (const unsigned irq : c.raised) {
            pic_raise(irq);
        }
        out(kSlaveCommand, kPoll);
        out(kMasterCommand, kPoll);
        EXPECT_EQ(in(kMasterCommand), c.master_answer);
        EXPECT_EQ(in(kSlaveCommand), c.slave_answer);
    }
}

TEST_F(Pic, InitialisationTakesAFourthWordOnlyWhenAsked) {
    pic_raise(1);
    out(kMasterCommand, 0x10);
    out(kMasterMask, {0x47, 0x80, 0xFD});
    EXPECT_EQ(in(kMasterMask), 0xFD);
    EXPECT_EQ(serve(), kNothing) << "older requests are forgotten";
    EXPECT_EQ(raise_and_serve(1), 0x41);

    out(kSlaveCommand, 0x11);
    out(kSlaveMask, {0x70, 0x07, 0x09});
    EXPECT_EQ(in(kSlaveMask), 0x00);
}

TEST_F(Pic, EndsTheSliceOnlyWhenARequestMayHaveBecomeDeliverable) {
    pic_raise(3);
    cpu.flags &= ~kFlagInterrupt;
    EXPECT_FALSE(ends_slice([] { out(kMasterMask, {0x00, 0xFF}); }));
    cpu.flags |= kFlagInterrupt;
    EXPECT_FALSE(ends_slice([] { out(kMasterMask, 0x08); }));
    EXPECT_TRUE(ends_slice([] { out(kMasterMask, 0x00); }));
    EXPECT_FALSE(ends_slice([] { out(kMasterCommand, kEndOfInterrupt); }));
    serve();
    EXPECT_TRUE(ends_slice([] { out(kMasterCommand, kEndOfInterrupt); }));
}

TEST_F(Pic, AMaskedTimerRequestLastsAQuarterOfThePeriod) {
    pass_clocks(65536 * 4 + 65536 - 1);
    EXPECT_EQ(in(kMasterCommand), 0x01);
    pass_clocks(1);
    EXPECT_EQ(in(kMasterCommand), 0x00);
}

TEST_F(Pic, AVerticalSyncDuringItsOwnHandlerWaitsForTheNextFrame) {
    out(kMasterMask, 0xFB);
    EXPECT_EQ(raise_and_serve(kIrqVsync), 0x0A);
    gdc.vsync_irq_armed = 0;
    pic_raise(kIrqVsync);
    EXPECT_EQ(in(kMasterCommand), 0x00);
    EXPECT_EQ(gdc.vsync_irq_armed, 1);
}

// The slave's requests reach the master on its input 7 without a bit of the master's own request register.
TEST_F(Pic, UnmaskingTheSlavesInputEndsTheSliceForItsWaitingRequest) {
    cpu.flags |= kFlagInterrupt;
    out(kMasterMask, 0xFD);
    pic_raise(kIrqFloppy640K);
    EXPECT_TRUE(ends_slice([] { out(kMasterMask, 0x7D); }));
    EXPECT_EQ(serve(), 0x12);
}

// The slave drives the master's input only while it has a request that its own in-service levels let through.
TEST_F(Pic, ASlaveRequestBlockedOnTheSlaveLeavesTheMastersInputFree) {
    out(kMasterMask, 0x00);
    out(kSlaveMask, 0x00);
    out(kMasterCommand, 0xC6);  // level 6 last, so the slave's input ranks above level 4
    EXPECT_EQ(raise_and_serve(10), 0x12);
    out(kMasterCommand, 0x67);  // the master's part ends first
    pic_raise(11);              // below the slave's level 2, in service
    EXPECT_EQ(raise_and_serve(kIrqRs232c), 0x0C);
}

// The slave's output drives the master's input 7, which its request register shows while the request stands:
// not once the slave masks it, nor behind a level in service on the slave.
TEST_F(Pic, TheMastersRequestRegisterShowsTheSlavesOutput) {
    out(kMasterCommand, 0x0A);
    pic_raise(kIrqFloppy640K);
    EXPECT_EQ(in(kMasterCommand), 0x80);
    out(kSlaveMask, 0xFF);
    EXPECT_EQ(in(kMasterCommand), 0x00);
    out(kSlaveMask, 0x00);
    out(kMasterMask, 0xFF);
    EXPECT_EQ(in(kMasterCommand), 0x80) << "the master's mask stands behind its request register";
    EXPECT_EQ(pic.master.irr, 0x00) << "nothing of it is kept";
    pic.slave.isr = 0x02;
    EXPECT_EQ(in(kMasterCommand), 0x00);
}

// With the automatic end of interrupt, the acknowledge itself ends the service.
TEST_F(Pic, AnAutomaticEndOfInterruptLeavesNothingInService) {
    out(kMasterCommand, 0x11);
    out(kMasterMask, {0x08, 0x80, 0x1F, 0x00});
    out(kSlaveCommand, 0x11);
    out(kSlaveMask, {0x10, 0x07, 0x0B, 0x00});
    EXPECT_EQ(raise_and_serve(3), 0x0B);
    EXPECT_EQ(raise_and_serve(5), 0x0D);
    EXPECT_EQ(raise_and_serve(10), 0x12);
    EXPECT_EQ(raise_and_serve(11), 0x13);
    EXPECT_EQ(pic.master.isr, 0x00);
    EXPECT_EQ(pic.slave.isr, 0x00);

    // Without the fourth word the mode is off again.
    out(kMasterCommand, 0x10);
    out(kMasterMask, {0x08, 0x80, 0x00});
    EXPECT_EQ(raise_and_serve(3), 0x0B);
    EXPECT_EQ(pic.master.isr, 0x08);
}

// A handler that turns the special mask mode on lets a less urgent request in at once.
TEST_F(Pic, TheSpecialMaskModeEndsTheSliceForARequestItFrees) {
    out(kMasterMask, 0x00);
    EXPECT_EQ(raise_and_serve(3), 0x0B);
    pic_raise(5);
    out(kMasterMask, 0x08);
    cpu.flags |= kFlagInterrupt;
    EXPECT_TRUE(ends_slice([] { out(kMasterCommand, 0x68); }));
    EXPECT_EQ(serve(), 0x0D);
}

// In the special mask mode a handler has masked its own level; a non-specific end of interrupt from a handler
// that this let in ends that one, not the masked level below it in the in-service register.
TEST_F(Pic, ANonSpecificEndInTheSpecialMaskModePassesOverMaskedLevels) {
    out(kMasterMask, 0x00);
    EXPECT_EQ(raise_and_serve(3), 0x0B);
    out(kMasterMask, 0x08);     // the handler of level 3 masks its level
    out(kMasterCommand, 0x68);  // and lets the lower ones in
    EXPECT_EQ(raise_and_serve(5), 0x0D);
    out(kMasterCommand, kEndOfInterrupt);  // the handler of level 5 ends
    EXPECT_EQ(pic.master.isr, 0x08);

    out(kMasterCommand, 0x48);  // level 3 leaves the special mask mode
    out(kMasterMask, 0x00);
    out(kMasterCommand, 0x63);  // and ends itself by name
    EXPECT_EQ(pic.master.isr, 0x00);
    EXPECT_EQ(raise_and_serve(6), 0x0E);
}

}  // namespace
}  // namespace mge::test
