// The services of the serial port, the printer, the clocks and extended memory.

#include <deque>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "bios_fixture.h"
#include "core/board.h"
#include "core/iobus/iobus.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/printer.h"
#include "devices/rs232c.h"

namespace mge::test {
namespace {

// The other end of a cable.
struct Peer : CommDevice {
    Peer() : CommDevice(CommKind::Null) {}

    // A byte is handed over once: the exchange empties `next`, so later reads find nothing until a
    // test sets another.
    std::optional<u8> read() override { return std::exchange(next, std::nullopt); }
    u32 write(u8 byte) override {
        received.push_back(byte);
        return 1;
    }

    std::optional<u8> next;
    Bytes received;
};

// Ownership passes to the port, so the pointer is taken before the move and stays valid until
// another device is put in its place.
Peer* connect(CommHandle& port) {
    auto peer = std::make_unique<Peer>();
    Peer* const connected = peer.get();
    port = std::move(peer);
    return connected;
}

class SerialBios : public BiosFixture {
protected:
    // 9600 baud, with room for 16 characters.
    void open(bool flow_control) {
        peer = connect(rs232c_device);
        // The size in DX is in bytes, two to a character, so 32 bytes hold 16. A control block of
        // 20 bytes lies at DI, with the ring behind it.
        call(0x19, {.ax = make_word(7, flow_control ? 1 : 0), .cx = 0x4E37, .dx = 32, .di = 0x40});
        ASSERT_EQ(cpu.ah(), 0);
    }

    // The peer holds a single byte, so each one has to be picked up before the next is set; the
    // frame gives the guest time to store it.
    void arrive(const Bytes& bytes) {
        for (const u8 byte : bytes) {
            peer->next = byte;
            rs232c_tick();
            rig.run_frames(1);
        }
    }

    // AH is not checked, so ask for no more than has arrived: an empty buffer leaves CX as it went
    // in, and its CH would be taken for a character.
    Bytes take(std::size_t count) {
        Bytes bytes;
        while (bytes.size() < count) {
            call(0x19, {0x0400});
            bytes.push_back(cpu.ch());
        }
        return bytes;
    }

    // The call also leaves its status in AH, which some tests read straight afterwards.
    u16 waiting() {
        call(0x19, {0x0200});
        return cpu.cx();
    }

    static Bytes letters(char first, std::size_t count) {
        Bytes bytes(count);
        std::iota(bytes.begin(), bytes.end(), first);
        return bytes;
    }

    // Owned by rs232c_device. Each connection replaces the peer, so a pointer from before a
    // reopening must not be used.
    Peer* peer = nullptr;
};

TEST_F(SerialBios, ThePortWorksOnlyWhileItIsOpen) {
    call(0x19, {0x0341});
    EXPECT_EQ(cpu.ah(), 1);

    open(false);
    // The baud rate is multiplied by the x16 clock divider of mode 4Eh: 2457600 / 153600 = 16.
    // With the other base clock, below, the count is 1996800 / 153600 = 13.
    EXPECT_EQ(pit.counters[kPitRs232c].count, 2457600 / 16 / 9600);
    call(0x19, {0x0342});
    EXPECT_EQ(peer->received, Bytes{0x42});
    call(0x19, {.ax = 0x0400, .cx = 0x1234});
    EXPECT_EQ(cpu.ah(), 0);
    EXPECT_EQ(cpu.cx(), 0x1234) << "nothing has arrived";

    // 33h is the opening command 37h without bit 2, the 8251's receive enable.
    call(0x19, {0x0533});  // the receiver off
    arrive({'x'});
    EXPECT_EQ(waiting(), 0);
    // Bit 6 is the 8251's internal reset. After it a send is refused with AH = 1, as it was before
    // the port was opened.
    call(0x19, {0x0540});  // reset
    call(0x19, {0x0343});
    EXPECT_EQ(cpu.ah(), 1);

    machine_config.base_clock = kBaseClock2MHz;
    boot();
    open(false);
    EXPECT_EQ(pit.counters[kPitRs232c].count, 1996800 / 16 / 9600);
}

// The BIOS sets the 8251 up with the mode in CH and the command in CL, whatever the chip was in the middle
// of: a character then takes as long as the mode's bits and clock divider make it.
TEST_F(SerialBios, OpeningThePortSetsTheChipsModeUp) {
    const struct {
        const char* what;
        std::vector<u8> before;  // written to the chip first
        u16 mode_and_command;
        // A start bit, the data bits, any parity bit and the stop bits, times the divider: 1 + 7 +
        // 1 + 2 = 11 bits at x64 make 704 periods.
        u32 char_factor;  // baud clock periods in a character
    } cases[] = {
        {"8 bits, no parity, 1 stop bit, x16", {}, 0x4E37, 10 * 16},
        {"the same after a mode alone", {0x00, 0x00, 0x00, 0x40, 0x4F}, 0x4E37, 10 * 16},
        {"7 bits, even parity, 2 stop bits, x64", {0x40}, 0xFB37, 11 * 64},
        {"8 bits, no parity, 1 stop bit, x1", {0x40, 0x4F, 0x37}, 0x4D37, 10},
    };
    // There is no restart between the cases, so each begins with the chip as the last one left it.
    // The second then resets it and writes a mode alone: the next byte would be taken as a
    // command, and a mode sent without a fresh reset would be lost.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const u8 byte : c.before) {
            ioport_write8(0x32, byte);
        }
        call(0x19, {.ax = 0x0007, .cx = c.mode_and_command, .dx = 32, .di = 0x40});
        ASSERT_EQ(cpu.ah(), 0);
        EXPECT_EQ(rs232c.char_factor, c.char_factor);
    }
}

TEST_F(SerialBios, FlowControlStopsAndRestartsThePeerOnce) {
    open(true);
    for (int round = 0; round < 2; ++round) {  // the second wraps round the buffer
        peer->received.clear();
        // Eleven of 16 characters are still below the mark; the twelfth reaches it and sends XOFF
        // (13h). The two after it must not send another.
        arrive(letters('a', 11));
        EXPECT_EQ(peer->received, Bytes{});
        arrive({'l'});
        EXPECT_EQ(peer->received, Bytes{0x13}) << "three quarters full";
        arrive(letters('m', 2));
        EXPECT_EQ(peer->received, Bytes{0x13});
        EXPECT_EQ(waiting(), 14);

        // Taking 10 of the 14 leaves 4, exactly a quarter, which is not yet low enough. The next
        // one leaves 3 and sends XON (11h).
        EXPECT_EQ(take(10), letters('a', 10));
        EXPECT_EQ(peer->received, Bytes{0x13});
        EXPECT_EQ(take(1), letters('k', 1));
        EXPECT_EQ(peer->received, (Bytes{0x13, 0x11})) << "under a quarter full";
        EXPECT_EQ(take(3), letters('l', 3));
        EXPECT_EQ(peer->received, (Bytes{0x13, 0x11}));
    }
}

TEST_F(SerialBios, AnOverflowIsReportedOnceAndReceptionResumes) {
    open(false);
    // The seventeenth character finds the ring full and is lost, while the 16 before it stay in
    // order. Asking for the count reports the overflow and clears it, so the second query returns
    // AH = 0.
    arrive(letters('a', 17));
    EXPECT_EQ(waiting(), 16);
    EXPECT_EQ(cpu.ah(), 2);
    EXPECT_EQ(waiting(), 16);
    EXPECT_EQ(cpu.ah(), 0);

    EXPECT_EQ(take(16), letters('a', 16));
    arrive({'Z'});
    EXPECT_EQ(take(1), Bytes{'Z'});
}

// A buffer that ends at the very end of its segment, where its end offset reads as 0.
TEST_F(SerialBios, ARingAtTheEndOfItsSegmentHoldsItsWholeSize) {
    peer = connect(rs232c_device);
    // The control block is at FFCCh and the ring runs from FFE0h to FFFFh. Its end, 10000h, does
    // not fit in 16 bits.
    call(0x19, {.ax = 0x0007, .cx = 0x4E37, .dx = 32, .di = 0x10000 - 20 - 32});
    for (int round = 0; round < 2; ++round) {  // the second goes round from the end
        arrive(letters('a', 16));
        EXPECT_EQ(waiting(), 16);
        EXPECT_EQ(cpu.ah(), 0) << "no overflow";
        EXPECT_EQ(take(16), letters('a', 16));
    }
}

TEST_F(SerialBios, ShiftCodesAndDeleteAreTranslatedOnRequest) {
    open(false);
    const Bytes line{0x0E, 0x41, 0x7F, 0x0D, 0x0F, 0xC1, 0x7F};
    arrive(line);
    EXPECT_EQ(take(7), line);

    // Set after the first pass, so that the same line is seen both untranslated and translated.
    // The OR leaves the other bits of the last cell alone.
    guest_memory[0x55B] = 0x80;
    guest_memory[0x5C1] = 0x01;
    guest_memory[0xA3FEA] |= 0x80;
    arrive(line);
    EXPECT_EQ(waiting(), 5);
    // The two shift codes are used up, which leaves 5 of 7. Between them bit 7 is turned on, 41h
    // to C1h, and after 0Fh it is turned off again; the carriage return stays as it is in either
    // state.
    EXPECT_EQ(take(5), (Bytes{0xC1, 0x00, 0x0D, 0x41, 0x00})) << "a delete is dropped shifted or not";
}

using DeviceBios = BiosFixture;

TEST_F(DeviceBios, ThePrinterTakesCharactersAndStrings) {
    const Peer* printer = connect(printer_device);
    mem_write_linear_block(kScratch + 8, Bytes{'b', 'c'});
    // Each row is AX, CX and the AH expected. 1161h prints the 61h in AL, 'a'; a string of length
    // 0 gives 2, not success.
    for (const auto& [ax, cx, result] :
         {std::array<u16, 3>{0x1000, 0, 1}, {0x1161, 0, 1}, {0x1200, 0, 1}, {0x3000, 0, 2}, {0x3000, 2, 0}}) {
        call(0x1A, {.ax = ax, .bx = 8, .cx = cx});
        EXPECT_EQ(cpu.ah(), result) << std::hex << ax;
    }
    // BX has moved past the two characters of the string, from 8 to 10.
    EXPECT_EQ(cpu.bx(), 10);

    ioport_set_reader(0x42, [](Port) -> u8 { return 0; });  // busy
    call(0x1A, {.ax = 0x3000, .bx = 8, .cx = 2});
    EXPECT_EQ(cpu.ah(), 2);
    // CX still counts both characters, so a caller can tell that none of the string was printed.
    EXPECT_EQ(cpu.cx(), 2);
    EXPECT_EQ(printer->received, (Bytes{'a', 'b', 'c'}));
}

// The machine's DOS enters the ROM's printer handler behind its prologue, with DS and DX pushed.
TEST_F(DeviceBios, ThePrinterServesAHandlerThatJoinsItBehindItsPrologue) {
    // The order is that of the words the guest program stores, since records are copied in as raw
    // bytes. Count must stay last: it gives the record its size.
    enum Register { Ax, Bx, Cx, Dx, Si, Di, Bp, Ds, Es, Flags, Sp, Count };
    using Record = std::array<u16, Count>;
    const Peer* printer = connect(printer_device);
    rig.start_guest("printer_hook");
    ASSERT_TRUE(rig.run_until_done(1));

    // What AH, BX and CX come back as; BX and CX of the last two are compared with the direct call only.
    const std::array<std::array<int, 3>, 5> expected{{
        {0x01, 0xBBBB, 0xCCCC},  // initialise
        {0x01, 0xBBBB, 0xCCCC},  // print
        {0x01, 0xBBBB, 0xCCCC},  // status
        {0x00, -1, 0},           // string
        {0x02, -1, 0},           // empty string
    }};
    // Each call leaves two records of 22 bytes, the direct one first: for call 2 they are at 88
    // and 110.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        Record direct{};
        Record hooked{};
        std::ranges::copy(rig.results(i * 2 * sizeof(Record), sizeof(Record)), bytes_of(direct).begin());
        std::ranges::copy(rig.results((i * 2 + 1) * sizeof(Record), sizeof(Record)),
                          bytes_of(hooked).begin());
        EXPECT_EQ(hooked, direct);
        const auto [ah, bx, cx] = expected[i];
        EXPECT_EQ(high_byte(hooked[Ax]), ah);
        if (bx >= 0) {
            EXPECT_EQ(hooked[Bx], bx);
        }
        EXPECT_EQ(hooked[Cx], cx);
        EXPECT_EQ((std::array{hooked[Dx], hooked[Si], hooked[Di], hooked[Bp], hooked[Ds], hooked[Es]}),
                  (std::array<u16, 6>{0xFEDC, 0x5A5A, 0xA5A5, 0x1234, 0x1357, kGuestSegment}));
        // The mask picks the arithmetic, trap, interrupt and direction flags. The arithmetic ones
        // must come back all set, the other three clear.
        EXPECT_EQ(hooked[Flags] & 0x0FD5, 0x08D5) << "the caller's flags";
        EXPECT_EQ(hooked[Sp], kGuestDoneFlag);
    }
    // Every call is made twice, directly and through the hook, so 'a' and "bc" each come twice;
    // the other calls send nothing.
    EXPECT_EQ(printer->received, (Bytes{'a', 'a', 'b', 'c', 'b', 'c'}));
}

TEST_F(DeviceBios, AnIntervalCallsBackOnceAfterItsTime) {
    for (const u32 clock : {kBaseClock2_5MHz, kBaseClock2MHz}) {
        machine_config.base_clock = clock;
        boot();
        const double start = rig.seconds();
        rig.start_guest("bios_interval");
        ASSERT_TRUE(rig.run_until([this] { return rig.result16(0) != 0; }, 2));
        EXPECT_NEAR(rig.seconds() - start, 1.0, 0.02);
        // Long enough for a second callback if the timer were still repeating.
        rig.run_seconds(1.5);
        EXPECT_EQ(rig.result16(0), 1);
        // Bit 0 is set, so the timer's level is masked again once the interval is over; an empty
        // ISR shows that its interrupt was ended.
        EXPECT_EQ(pic.master.imr, 0x7D);
        EXPECT_EQ(pic.master.isr, 0);
    }
}

// A routine that wants a steady beat asks, each time it is called, for the next interval with its count.
TEST_F(DeviceBios, AnIntervalContinuedFromItsRoutineRunsForTheCountGiven) {
    rig.start_guest("bios_interval_again");
    // Ten calls put the beat at about a tenth of a second. The extra 0.05 s keeps the tenth call
    // clear of the end of the run.
    rig.run_seconds(1.05);
    EXPECT_EQ(rig.result16(0), 10);
    EXPECT_EQ(pic.master.isr, 0);
}

TEST_F(DeviceBios, TheCalendarRunsOnFromWhereItIsSet) {
    // BCD year, month with weekday, day, hour, minute and second. Two seconds after 08:59:58 the
    // carry runs through the minute into the hour.
    mem_write_linear_block(kScratch, Bytes{0x93, 0x64, 0x17, 0x08, 0x59, 0x58});
    call(0x1C, {0x0100});
    rig.run_seconds(2.2);
    call(0x1C, {.ax = 0x0000, .bx = 8});
    EXPECT_EQ(memory_at(kScratch + 8, 5), (Bytes{0x93, 0x64, 0x17, 0x09, 0x00}));
    EXPECT_EQ(mem_read8(0xA3FFE), 0x93);
}

// Setting the time starts its second afresh, as the chip's "time set" does, wherever in its second the
// clock stood: a program that sets 00:00:00 to time something sees the first second a second later.
TEST_F(DeviceBios, SettingTheTimeStartsAWholeSecond) {
    for (const int frames_before : {10, 30, 50}) {
        SCOPED_TRACE(frames_before);
        mem_write_linear_block(kScratch, Bytes{0x93, 0x64, 0x17, 0x08, 0x59, 0x58});
        call(0x1C, {0x0100});
        rig.run_frames(frames_before);
        // The block at kScratch is unchanged, as reads go to offset 8, so this sets second 58
        // again. It must last past 0.9 s and be over by 1.05 s; a second carried on from the first
        // setting would end too soon.
        call(0x1C, {0x0100});
        rig.run_seconds(0.9);
        call(0x1C, {.ax = 0x0000, .bx = 8});
        EXPECT_EQ(mem_read8(kScratch + 8 + 5), 0x58);
        rig.run_seconds(0.15);
        call(0x1C, {.ax = 0x0000, .bx = 8});
        EXPECT_EQ(mem_read8(kScratch + 8 + 5), 0x59);
    }
}

TEST_F(DeviceBios, ABlockMoveReachesExtendedMemoryWithinItsLimits) {
    struct Case {
        u32 destination;
        u16 limit;  // of the destination
        u16 count;
        u16 offset;
        u32 moved;
        bool fails;
    };
    Bytes data(0x10000);
    // The OR makes every byte odd and so never 0, which lets the zero checked behind the moved
    // bytes show where the move stopped.
    std::ranges::generate(data, [random = std::minstd_rand()]() mutable { return low_byte(random() | 1); });
    mem_write_linear_block(0x30000, data);

    // A count of 0 moves 64 KB. Limits are inclusive: from offset 100h with limit 1FFh, 100h of
    // the 200h bytes fit, and the call then fails. The destinations lie far enough apart for no
    // case to write into another's.
    for (const Case& c :
         {Case{0x120000, 0xFFFF, 300, 5, 300, false}, Case{0x108000, 0xFFFF, 0, 0, 0x10000, false},
          Case{0x140000, 0x01FF, 0x200, 0x100, 0x100, true}, Case{0x150000, 0xFFFF, 0x20, 0xFFF0, 0x10, true},
          Case{0x160000, 0x00FF, 1, 0x100, 0, true}, Case{0x170000, 0x00FF, 2, 0x00FF, 1, true}}) {
        SCOPED_TRACE(c.destination);
        // Two descriptors, the source at offset 10h of the table and the destination at 18h. The
        // word 9303h holds the access byte 93h and bits 16 to 23 of the base, here 30000h. The
        // eighth word is left to be zero.
        const std::array<u16, 8> descriptors{0xFFFF,
                                             0x0000,
                                             0x9303,
                                             0,
                                             c.limit,
                                             static_cast<u16>(c.destination),
                                             make_word(c.destination >> 16, 0x93)};
        mem_write_linear_block(kScratch + 0x10, bytes_of(descriptors));
        cpu.address_mask = kAddressMaskA20Off;
        // The carry goes in opposite to the result expected, so a service that left it alone would
        // be noticed.
        call(0x1F, {.ax = 0x9000, .cx = c.count, .di = c.offset, .carry = !c.fails});
        EXPECT_EQ(carry(), c.fails);
        EXPECT_EQ(cpu.di(), c.offset);
        // A20 is left on only by a move that fails part of the way; a success, or a failure before
        // the first byte, leaves it off.
        EXPECT_EQ(cpu.address_mask == kAddressMaskA20On, c.fails && c.moved != 0);

        // The check itself reads above 1 MB, so it needs A20 on whatever the call left.
        cpu.address_mask = kAddressMaskA20On;
        Bytes expected(data.begin(), data.begin() + c.moved);
        expected.push_back(0);
        EXPECT_EQ(memory_at(c.destination + c.offset, expected.size()), expected);
    }

    for (const auto& [ax, carry_kept] :
         {std::pair<u16, bool>{0x8800, false}, {0x9100, true}, {0x1000, true}}) {
        call(0x1F, {.ax = ax, .carry = true});
        EXPECT_EQ(carry(), carry_kept) << std::hex << ax;
    }
}

// For the sanitizers: no register or work-area value may lead a service out of the emulated machine.
TEST_F(DeviceBios, ArbitraryCallsStayInsideTheMachine) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(1);
    // Passed by reference, because a copy of the generator would fill every block with the same
    // bytes.
    const auto randomise = [&](std::span<u8> bytes) { std::ranges::generate(bytes, std::ref(random)); };
    const Bytes rom = memory_at(kRomArea, kRomAreaSize);
    randomise(guest_area(0, 0xA0000));
    for (int i = 0; i < 20000; ++i) {
        constexpr std::array<u32, 6> kCells{0xFD888, 0xFD88C, 0xFD89C, 0xFD8A4, 0xFD8AC, 0xFD8B0};
        // Half of the calls go to one cell, which takes the widest range of function numbers; the
        // rest are spread over the other six.
        const u32 cell = i % 2 == 0 ? 0xFD898 : kCells[random() % kCells.size()];
        randomise(guest_area(0x500, 0x100));
        randomise(bytes_of(cpu.registers));
        randomise(bytes_of(cpu.segments));
        // AH is narrowed after the registers are filled, so that more calls reach a service than a
        // fully random number would.
        cpu.ah() = cell == 0xFD8B0 ? 0x90 : cpu.ah() % (cell == 0xFD898 ? 0x4C : 8);
        cpu.remaining_clocks = cpu.slice_clocks = 0;
        bios_trap(cell);
    }
    EXPECT_EQ(memory_at(kRomArea, kRomAreaSize), rom);
}

}  // namespace
}  // namespace mge::test
