// From the reset vector to the request for a disk: the ROM area, the test firmware and the work area.

#include <iconv.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include "bios_fixture.h"
#include "core/board.h"
#include "core/scheduler/scheduler.h"
#include "devices/keyboard.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "firmware/rom_layout.h"
#include "storage/floppy_drive.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

// A row of the text screen in UTF-8, without its trailing blanks.
std::string screen_row(u32 row) {
    // A cell whose high byte is zero holds a one-byte character. Otherwise it is half of a
    // double-width one, and the right half, marked by bit 7 of its low byte, is skipped so that
    // the character comes out once.
    std::string euc;
    for (u32 column = 0; column < 80; ++column) {
        const u16 cell = mem_read16(0xA0000 + 2 * (80 * row + column));
        if (high_byte(cell) == 0) {
            euc += static_cast<char>(cell);
        } else if ((cell & 0x80) == 0) {
            // The low byte is the JIS row less 20h and the high byte is the JIS column: cell 3705h
            // gives A5h B7h, the EUC-JP code of シ.
            euc += {static_cast<char>(low_byte(cell) + 0xA0), static_cast<char>(high_byte(cell) | 0x80)};
        }
    }
    // On a row of blanks the search returns npos, and npos + 1 wraps to 0, so the whole string is
    // erased.
    euc.erase(euc.find_last_not_of(' ') + 1);

    // Twice the input is enough room: a two-byte EUC-JP character takes at most three bytes in
    // UTF-8, and ASCII stays at one. iconv counts out_left down as it writes, so the resize below
    // keeps just what was written.
    std::string utf8(2 * euc.size(), '\0');
    char* in = euc.data();
    char* out = utf8.data();
    std::size_t in_left = euc.size();
    std::size_t out_left = utf8.size();
    iconv_t converter = iconv_open("UTF-8", "EUC-JP");
    iconv(converter, &in, &in_left, &out, &out_left);
    iconv_close(converter);
    utf8.resize(utf8.size() - out_left);
    return utf8;
}

// Compares the whole row, so a partly written request does not match. It takes no arguments, so
// that run_until can use it directly as its condition.
bool asks_for_disk() {
    return screen_row(0) == "システムディスクをセットしてください";
}

// Bytes at even and odd addresses are summed apart, each sum modulo 256. The bytes 01 02 FF FE
// balance, since 01 + FF and 02 + FE both wrap to 0; 01 FF does not, although its total wraps to 0
// as well.
bool is_balanced(u32 address, u32 size) {
    std::array<u8, 2> sums{};
    for (u32 i = 0; i < size; ++i) {
        sums[i % 2] += guest_memory[address + i];
    }
    return sums[0] == 0 && sums[1] == 0;
}

TEST(StartUp, EveryModelAsksForADiskInBothPrograms) {
    for (const std::string model : {"VX", "VM", "EPSON"}) {
        for (const bool test_firmware : {true, false}) {
            SCOPED_TRACE(model + (test_firmware ? " with" : " without") + " the test firmware");
            Rig rig;
            machine_config.model.assign(model);
            machine_config.run_test_firmware = test_firmware;
            // A value that differs from the factory setting, so that the comparison of the
            // switches below can tell a kept switch from a rewritten one.
            machine_config.memory_switches[3] = 0x08;
            rig.power_on();

            if (test_firmware) {
                ASSERT_TRUE(rig.run_until([] { return screen_row(3).ends_with("OK"); }, 3));
                EXPECT_EQ(screen_row(1), "MODEL " + model);
                EXPECT_EQ(screen_row(3), "MEMORY 640KB +  1024KB OK");
            }
            ASSERT_TRUE(rig.run_until(asks_for_disk, 3));
            EXPECT_LT(rig.seconds(), 3);
            // The wait above ends as soon as row 0 is complete, which may be before row 2 has been
            // written.
            rig.run_frames(2);
            EXPECT_EQ(screen_row(2), "ROM BASICを使うにはBIOS.ROMが必要です");
            // The test firmware keeps the switches; a reset without it writes the factory settings.
            Bytes switches;
            // The switches lie four bytes apart, so the loop reads eight of them, from A3FE2h to
            // A3FFEh. The fourth, at A3FEEh, is the one set through memory_switches[3].
            for (u32 address = 0xA3FE2; address < 0xA4000; address += 4) {
                switches.push_back(guest_memory[address]);
            }
            EXPECT_EQ(switches,
                      (Bytes{0x48, 0x05, 0x04, test_firmware ? u8{0x08} : u8{0x00}, 0x01, 0x00, 0x00, 0x6E}));

            // The two lines are in white, and nothing else is on the screen.
            const Picture picture = rig.picture();
            for (int row = 0; row < 25; ++row) {
                // A text row is 16 lines of 640 dots, so row 2 starts at dot 20480 of the picture.
                const auto dots = std::span(picture.pixels).subspan(row * 16 * 640, 16 * 640);
                EXPECT_EQ(std::ranges::count(dots, 0xFFFF) > 300, row == 0 || row == 2) << row;
            }

            // The two ranges adjoin at F8000h and must balance separately; a surplus in one may
            // not be made up in the other.
            EXPECT_TRUE(is_balanced(0xE8000, 0x10000));
            EXPECT_TRUE(is_balanced(0xF8000, 0x8000));
            // Bytes(37) in parentheses is 37 zeros, which is what an EPSON must have in place of
            // the text. In braces it would be a single byte of value 37.
            EXPECT_EQ(memory_at(0xE8DD8, 37),
                      model == "EPSON" ? Bytes(37) : text_bytes("Copyright (C) 1983 by NEC Corporation"));
            Bytes title = text_bytes("Marigold Engine initial test firmware");
            title.resize(39);  // with the two zeros that end it
            EXPECT_EQ(memory_at(0xF538E, 39), model == "EPSON" ? Bytes(39) : title) << "the firmware's name";
        }
    }
}

TEST(StartUp, TheTestFirmwareCountsExtendedMemoryAndClosesItsWindow) {
    // The size is right-aligned in six columns after the plus sign, and 13 MB is 13 * 1024 = 13312
    // KB.
    for (const auto& [megabytes, result] : {std::pair{0, "+     0KB OK"}, {13, "+ 13312KB OK"}}) {
        Rig rig;
        machine_config.ext_mb = megabytes;
        rig.power_on();
        ASSERT_TRUE(rig.run_until([] { return screen_row(3).ends_with("OK"); }, 3));
        EXPECT_THAT(screen_row(3), HasSubstr(result));
        // Whatever the window showed during the count, it must end on the memory at its own
        // address, or later programs would see something else at C0000h.
        EXPECT_EQ(cpu.mem_window[0], &guest_memory[0xC0000]);
    }
}

// A memory cell that cannot hold its top bit.
void leak_bit(EventItem& /*item*/) {
    // The event arms itself again each time it runs, so bit 7 is cleared over and over. A single
    // clearing would be undone by the next pattern that the memory test writes.
    guest_memory[0x50100] &= 0x7F;
    sched_arm(EventId::Scsi, 500, leak_bit, From::Now);
}

TEST(StartUp, TheTestFirmwareStopsAtBadMemory) {
    Rig rig;
    rig.power_on();
    sched_arm(EventId::Scsi, 500, leak_bit, From::Now);
    EXPECT_FALSE(rig.run_until(asks_for_disk, 2));
    // 50100h lies just above 50000h, which is 320 KB, so the count stands at 320 when the fault is
    // found. Extended memory has not been counted by then and shows 0.
    EXPECT_EQ(screen_row(3), "MEMORY 320KB +     0KB ERROR");
}

TEST(StartUp, ABiosFileIsUsedOnlyAtItsExactSize) {
    // One byte too few, the exact 96 KB, and one byte too many.
    for (const u32 size : {0x17FFFU, 0x18000U, 0x18001U}) {
        SCOPED_TRACE(size);
        Bytes file(size, 0xF4);                                      // HLT
        // File offset 0 appears at E8000h, so offset 8108h is seen at F0108h. The fill byte F4h
        // makes it easy to tell the file's contents from the built-in image.
        std::ranges::copy(std::string_view("$PnP"), &file[0x8108]);  // not on a paragraph
        std::ranges::copy(std::string_view("$PnP"), &file[0x8200]);
        std::ranges::copy(std::string_view("$PnP"), &file[0x8300]);
        Rig rig;
        rig.dir.put("bios.rom", file);
        rig.power_on();
        ASSERT_TRUE(rig.run_until([] { return cpu.cs() == 0xE800; }, 3));

        const bool used = size == 0x18000;
        EXPECT_EQ(machine_settings.rom_flags, used ? 1 : 0);
        EXPECT_EQ(mem_read8(0xEC000), used ? 0xF4 : 0x00);
        EXPECT_EQ(mem_read16(0xF9900), used ? 0xF4F4 : 17) << "the LIO image";
        EXPECT_TRUE(is_balanced(0xF8000, 0x8000));
        if (used) {
            // Of the three signatures, just the first one on a 16-byte boundary is altered. Its
            // "$" and "n" change places; both are at even offsets, so the sums of the even and odd
            // bytes stay as they were.
            EXPECT_EQ(memory_at(0xF0108, 4), text_bytes("$PnP"));
            EXPECT_EQ(memory_at(0xF0200, 4), text_bytes("nP$P"));
            EXPECT_EQ(memory_at(0xF0300, 4), text_bytes("$PnP"));
        }
    }
}

TEST(StartUp, TheBiosBankNeverEndsInTheModelByteOfAMachineWithCartridges) {
    constexpr u32 kModelByte = 0xFFFFE;
    constexpr u32 kSpare = rom::kBiosBase + rom::kChecksumSpare;
    constexpr u32 kFirstByteOfBank = 0x10000;  // in the file
    // All zeros and of the exact size that is accepted, so the first start yields the balance byte
    // for a known content.
    Bytes file(0x18000);
    Rig rig;
    rig.dir.put("bios.rom", file);
    rig.power_on();
    // What the balance byte would be with the spare left alone, and a file that makes it FDh.
    const u8 balance = guest_memory[kModelByte] + guest_memory[kSpare];
    // This byte and the model byte are both at even addresses, so raising one lowers the other by
    // the same amount modulo 256. The model byte would become balance - (balance - FDh) = FDh; the
    // spare byte must then take 1, which brings it to FCh.
    file[kFirstByteOfBank] = balance - 0xFD;
    rig.dir.put("bios.rom", file);
    rig.power_on();

    EXPECT_EQ(guest_memory[kSpare], 1);
    EXPECT_EQ(guest_memory[kModelByte], 0xFC);
    EXPECT_TRUE(is_balanced(0xF8000, 0x8000));
}

TEST(StartUp, TheWorkAreaDescribesTheMachine) {
    struct Case {
        const char* name;
        void (*configure)(MachineConfig&);
        // Pairs of an address and the bytes expected from there on. A case lists only what it is
        // about, and other addresses are not compared.
        std::vector<std::pair<u32, Bytes>> expected;
    };
    const std::vector<Case> cases{
        {"default",
         [](MachineConfig&) {},
         {{0x401, {0x08}},
          {0x480, {0x81}},
          {0x493, {0xFF}},
          {0x500, {0x03, 0x24}},
          {0x522, {0x00, 0x0E, 0x02, 0x05, 0x02, 0x05, 0x00}},
          {0x54C, {0x4F, 0x38}},
          {0x55C, {0x03, 0x00}},
          {0x5AE, {0x00}},
          {0x5C6, {0x00, 0x0E, 0x80, 0xFD, 0xFF, 0x00, 0xD7, 0x1A, 0x80, 0xFD}},
          {0x5F8, {0xAF, 0x1A, 0x80, 0xFD}}}},
        {"V30 at 8 MHz with a 200-line display",
         [](MachineConfig& config) {
             config.base_clock = kBaseClock2MHz;
             config.dip = {0xBF, 0xD3, 0xFB};
             config.color16 = false;
             config.charger_level = 0;
         },
         {{0x401, {0x00}}, {0x480, {0x00}}, {0x501, {0xE4}}, {0x53B, {0x07, 0x00}}, {0x54C, {0x08, 0x18}}}},
        {"the first GRCG", [](MachineConfig& config) { config.charger_level = 1; }, {{0x54C, {0x4F, 0x38}}}},
        {"EGC and 1.44 MB, starting from the 640 KB interface",
         [](MachineConfig& config) {
             config.charger_level = 3;
             config.use_144_floppy = true;
             // The byte at 401h counts extended memory in units of 128 KB: 13 MB is 104 units, or
             // 68h, and the 1 MB of the default case is 08h.
             config.ext_mb = 13;
             config.memory_switches[4] = 0x21;
         },
         {{0x401, {0x68}}, {0x500, {0x01}}, {0x54D, {0x78}}, {0x55C, {0x00, 0x30}}, {0x5AE, {0x03}}}},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The settings go in before the power comes on, and the work area is read once the
        // firmware has got as far as asking for a disk, when it has been filled in.
        c.configure(machine_config);
        rig.power_on();
        rig.boot_to_disk_request();
        for (const auto& [address, bytes] : c.expected) {
            EXPECT_EQ(memory_at(address, bytes.size()), bytes) << c.name << " at " << std::hex << address;
        }
    }
}

// The firmware leaves the beeper's counter at 2 kHz, whichever clock drives the counters.
TEST(StartUp, TheBeeperIsLeftAt2kHzInEitherClockFamily) {
    for (const u32 base_clock : {kBaseClock2_5MHz, kBaseClock2MHz}) {
        SCOPED_TRACE(base_clock);
        Rig rig;
        machine_config.base_clock = base_clock;
        rig.power_on();
        rig.boot_to_disk_request();
        const u16 count = pit.counters[kPitBeep].count;
        // Stops the test here, as the count is the divisor in the next check.
        ASSERT_NE(count, 0);
        // The count is a whole number, so 2 kHz may not be met exactly. At counts of 1000 or more
        // one step moves the frequency by 2 Hz at most, which the tolerance covers.
        EXPECT_NEAR(static_cast<double>(base_clock) / count, 2000.0, 2.0);
    }
}

// A program that restarts the machine through port F0h while the beeper sounds finds it silent again, and
// the memory above the first megabyte cleared as at power-on.
TEST(StartUp, ARestartSilencesTheBeeperAndClearsMemory) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    ioport_write8(0x37, 0x06);  // bit 3 of port C clear: the beeper sounds
    ASSERT_EQ(ioport_read8(0x35) & 0x08, 0);
    // The markers lie in conventional memory, in the first 64 KB above 1 MB, which guest_memory
    // also holds, and further up in extmem, whose index starts at 1 MB: 1FFFF0h is element FFFF0h.
    guest_memory[0x90000] = guest_memory[0x10FFF0] = 0x5A;
    cpu.extmem[0x1FFFF0 - kMegabyte] = 0x5A;
    constexpr std::array<u8, 6> kRestart{0xB0, 0x00, 0xE6, 0xF0, 0xEB, 0xFE};  // OUT F0h, 0; JMP $
    rig.start_code(kRestart);
    // The request from the first start is still on the screen, so the program needs time to
    // restart the machine before the next request is awaited.
    rig.run_frames(1);
    rig.boot_to_disk_request();
    EXPECT_EQ(ioport_read8(0x35) & 0x08, 0x08);
    EXPECT_EQ(guest_memory[0x90000], 0);
    EXPECT_EQ(guest_memory[0x10FFF0], 0) << "the memory above 1 MB that address line 20 reaches";
    EXPECT_EQ(cpu.extmem[0x1FFFF0 - kMegabyte], 0);
}

// The boot sector finds the text screen that DIP switches 2-3 and 2-4 chose, as the system reads it from the
// work area; and on a machine of the VX's generation the FM timers running, their flags up.
TEST(StartUp, ABootSectorFindsTheScreenOfTheSwitchesAndTheFmTimers) {
    struct Case {
        const char* model;
        u8 dip2;
        u8 sound_board;
        u8 crt_mode;
        u8 cursor_lines;
        u8 fm_flags;
    };
    // Bit 2 of the DIP byte selects 40 columns and shows up as bit 1 of the mode; bit 3 selects 20
    // rows and shows up as bit 0. The cursor value is the last line of a character row: 400 / 25 -
    // 1 = 15, and 400 / 20 - 1 = 19.
    constexpr Case kCases[] = {
        {"VX", 0x73, 0x04, 0x84, 0x0F, 0x03},  // 80 columns, 25 rows
        {"VX", 0x77, 0x02, 0x86, 0x0F, 0x03},  // 40 columns
        {"VM", 0x7B, 0x04, 0x85, 0x13, 0x00},  // 20 rows
    };
    // 77 cylinders, 2 heads, 8 sectors of 1024 bytes. The first byte is the start of the boot
    // sector, and HLT there holds the processor at 1FC0h for the checks.
    Bytes disk(77 * 2 * 8 * 1024);
    disk[0] = 0xF4;  // HLT
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.model + std::string(" ") + std::to_string(c.dip2));
        Rig rig;
        machine_config.model.assign(c.model);
        machine_config.dip[1] = c.dip2;
        machine_config.sound_board = c.sound_board;
        rig.power_on();
        fdd_open_image(0, rig.dir.put("disk.hdm", disk));
        ASSERT_TRUE(rig.run_until([] { return cpu.cs() == 0x1FC0; }, 3));
        EXPECT_EQ(mem_read8(0x53C) & 0x8F, c.crt_mode);
        EXPECT_EQ(mem_read8(0x53B), c.cursor_lines);
        // Gives the FM timers time to run out, since a flag rises only when its timer overflows.
        rig.run_frames(10);
        EXPECT_EQ(ioport_read8(0x188) & 0x03, c.fm_flags);
    }
}

TEST(StartUp, ABootSectorGetsInterruptsAndASafeStackAndMayReturn) {
    Bytes disk(77 * 2 * 8 * 1024);
    disk[0] = 0xF4;  // HLT
    disk[1] = 0xCB;  // RETF
    Rig rig;
    rig.power_on();
    fdd_open_image(0, rig.dir.put("disk.hdm", disk));
    ASSERT_TRUE(rig.run_until([] { return cpu.cs() == 0x1FC0; }, 3));
    EXPECT_NE(cpu.flags & kFlagInterrupt, 0);
    // The stack grows down from 400h or below, so it stays clear of the work area, which begins
    // there.
    EXPECT_LE(linear_address(cpu.ss(), cpu.sp()), 0x400U);
    EXPECT_EQ(cpu.al(), 0x90) << "the boot device, as the work area has it";

    // The key matters only for its interrupt, which ends the HLT. The processor then goes on to
    // RETF, and the firmware must take the return by asking for a disk again.
    kbd_push_key(0x1C);
    EXPECT_TRUE(rig.run_until(asks_for_disk, 1));
}

using Firmware = BiosFixture;

TEST_F(Firmware, TheDiskTablesAreReachedThroughTheirPointers) {
    // Follows two levels: a word for each unit at the given offset in segment FD80h, then a table
    // with eight bytes for each length code. With 1AD7h at 5CCh, unit 3 has its word at FD800h +
    // 1AD7h + 6 = FF2DDh, and code 2 is 16 bytes into the table it names.
    const auto entry = [](u16 pointers, u32 unit, u32 length_code) {
        return memory_at(0xFD800 + mem_read16(0xFD800 + pointers + 2 * unit) + 8 * length_code, 4);
    };
    EXPECT_EQ(entry(mem_read16(0x5F8), 0, 3), (Bytes{0x08, 0x35, 0x08, 0x74}));
    EXPECT_EQ(entry(mem_read16(0x5CC), 3, 2), (Bytes{0x09, 0x2A, 0x09, 0x50}));
    EXPECT_EQ(entry(0x2361, 1, 2), (Bytes{0x12, 0x1B, 0x12, 0x54}));
}

TEST_F(Firmware, OnlyCellsTrapAndOnlyInTheBiosBank) {
    // Tells a trap by its cost: bios_trap takes clocks from the budget when it serves a call, and
    // an unchanged budget means that the address was passed over.
    const auto clocks_of = [](u32 address) {
        cpu.ax() = 0x0202;
        cpu.remaining_clocks = 1000;
        bios_trap(address);
        return 1000 - cpu.remaining_clocks;
    };
    EXPECT_EQ(clocks_of(0xFD898), 200);
    for (const u32 address : {0xFD885U, 0xFD8B8U, 0xF994CU, 0xF9951U, 0xF9952U, 0xF9994U, 0xF9998U}) {
        EXPECT_EQ(clocks_of(address), 0) << std::hex << address;
    }
    // With the other bank selected, the same address that trapped above must do nothing.
    cpu.itf_bank = 1;
    EXPECT_EQ(clocks_of(0xFD898), 0);
}

TEST_F(Firmware, AProgramReturnsFromProtectedModeWithItsMemoryIntact) {
    for (const char* model : {"VX", "EPSON"}) {
        machine_config.model.assign(model);
        boot();
        // A running count that wraps at 256 fills the memory up to A0000h, so that a stray write
        // or a shifted block shows in the comparison afterwards.
        std::iota(&guest_memory[kScratch], &guest_memory[0xA0000], u8{1});
        const Bytes before = memory_at(kScratch, 0x80000);
        const Bytes vectors = memory_at(0, 0x400);

        rig.start_guest("bios_protected_mode");
        ASSERT_TRUE(rig.run_until_done(1)) << model;
        EXPECT_EQ(rig.result16(0) & kMswProtected, 0);
        EXPECT_EQ(rig.result16(2), 0xBEEF);
        // 180010h is beyond the reach of real mode, which ends at 10FFEFh, so this word shows that
        // the program really worked in protected mode.
        EXPECT_EQ(mem_read16(0x180010), 0x1234);
        EXPECT_EQ(memory_at(kScratch, 0x80000), before);
        EXPECT_EQ(memory_at(0, 0x400), vectors);
    }
}

// A reset on the way back from protected mode is the processor's alone: the interrupt controllers, the
// timer and its interrupts go on as the program left them. A request that is waiting when the reset comes
// is not acknowledged by the processor being reset, and is served once the program turns interrupts on.
TEST_F(Firmware, AResetToReturnLeavesTheTimerAndTheControllersAlone) {
    rig.start_guest("reset_with_devices");
    ASSERT_TRUE(rig.run_until_done(2));
    // Three readings of a rising count: it has started, it is not set back by the reset, and it
    // goes on for at least 20 more.
    EXPECT_GE(rig.result16(0), 20);
    EXPECT_GE(rig.result16(2), rig.result16(0));
    EXPECT_GE(rig.result16(4), rig.result16(2) + 20);
    // A zero bit leaves a request open, so 7Ch admits requests 0, 1 and 7, the last of which
    // carries the slave.
    EXPECT_EQ(rig.result8(6), 0x7C) << "the master's mask";
    EXPECT_EQ(rig.result8(7), 0x71) << "the slave's mask";
    EXPECT_EQ(rig.result16(8), rig.result16(10));
    EXPECT_EQ(rig.result8(12), 0) << "nothing in service";
}

// 64 KB to 1 MB and back through INT 1Fh, then protected mode through descriptors and back by a reset,
// all as the guest sees it.
TEST_F(Firmware, ExtendedMemoryMakesTheRoundTripThatAMemoryManagerMakes) {
    for (const char* model : {"VX", "VM", "EPSON"}) {
        SCOPED_TRACE(model);
        machine_config.model.assign(model);
        boot();
        Bytes data(0x10000);
        // The fixed seed gives the same data on every run, so a failure can be repeated.
        std::ranges::generate(data, [random = std::minstd_rand(7)]() mutable { return low_byte(random()); });
        mem_write_linear_block(0x30000, data);
        // The target of the way back is cleared, so old contents cannot pass for a successful
        // move.
        std::ranges::fill(guest_area(0x40000, 0x10000), 0);

        rig.start_guest("extended_round_trip");
        ASSERT_TRUE(rig.run_until_done(1));
        EXPECT_EQ(rig.result16(0) & kFlagCarry, 0);
        EXPECT_EQ(rig.result16(2) & kFlagCarry, 0);
        EXPECT_EQ(rig.result8(4), 0xFF) << "address line 20 is off after the moves";
        EXPECT_EQ(rig.result16(6), 0) << "words that differ after the round trip";
        EXPECT_EQ(rig.result16(8), make_word(data[0], data[1]));
        EXPECT_EQ(rig.result16(10) & kMswProtected, 0);
        EXPECT_EQ(rig.result8(12), 0xFF) << "address line 20 is off after the reset";
        EXPECT_EQ(rig.result16(14), rig.result16(18));
        EXPECT_EQ(rig.result16(16), 0x5A5A);
        EXPECT_EQ(rig.result16(20), 0x0020);
        EXPECT_EQ(rig.result16(22), 0);

        cpu.address_mask = kAddressMaskA20On;
        EXPECT_EQ(memory_at(kMegabyte + 0x8000, 0x10000), data) << "the processor's copy";
        // The word at offset 2 of the block at 1 MB was changed to 5A5Ah after the processor's
        // copy was made, so the copy still has the original. That copy starts 8000h into the block
        // and overwrites its second half, which is why only the first 8000h bytes are compared
        // here.
        data[2] = data[3] = 0x5A;
        EXPECT_EQ(memory_at(kMegabyte, 0x8000), Bytes(data.begin(), data.begin() + 0x8000));
    }
}

TEST_F(Firmware, EveryHardwareRequestIsEndedAndLeavesTheRegistersAlone) {
    // Six different values, so that a handler which swaps or loses a register is noticed.
    call(0x1D, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, true});
    const CpuRegisters before = cpu;
    const Bytes vectors = memory_at(0, 0x400);
    pic.master.imr = pic.slave.imr = 0;
    // Request 7 is left out because it is the cascade: requests 8 to 15 reach the processor
    // through it.
    for (const unsigned request : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(request);
        pic_raise(request);
        rig.run_frames(1);
        EXPECT_EQ(pic.master.irr | pic.slave.irr | pic.master.isr | pic.slave.isr, 0);
        EXPECT_EQ(cpu.registers, before.registers);
        EXPECT_EQ(cpu.segments, before.segments);
        EXPECT_EQ(cpu.flags, before.flags);
    }
    EXPECT_EQ(memory_at(0, 0x400), vectors) << "a serial byte without a control block";
}

// A request on the master that no driver claims, taken while requests of the slave are in service (their
// handlers run with interrupts on), ends its own level and none of theirs; and the controllers read their
// requests again afterwards.
TEST_F(Firmware, AnUnclaimedRequestOnTheMasterEndsOnlyItsOwnLevel) {
    for (const u8 slave_in_service : {0x10, 0x30}) {  // request 12, then 12 and 13 nested
        SCOPED_TRACE(+slave_in_service);
        rig.run_frames(1);
        // The in-service bits are set by hand, as if the slave's handlers had been interrupted.
        // Request 3 ranks above the cascade on level 7, so the master still delivers it.
        pic.slave.isr = slave_in_service;
        pic.master.isr = 0x80;  // the cascade that carries them
        pic.master.imr = 0x00;
        pic_raise(3);
        rig.run_frames(1);
        pic_lower(3);
        EXPECT_EQ(pic.master.isr, 0x80);
        EXPECT_EQ(pic.slave.isr, slave_in_service);
        // These ports return the requests or the levels in service, whichever was selected last. A
        // handler that looked at the latter and did not switch back would make the first read
        // return 80h.
        EXPECT_EQ(ioport_read8(0x00), pic.master.irr);
        EXPECT_EQ(ioport_read8(0x08), pic.slave.irr);
    }
}

TEST_F(Firmware, StopAndCopyInterruptAndARestartFromAHandlerKeepsTheKeyboard) {
    rig.start_guest("bios_special_keys");
    ASSERT_TRUE(rig.run_until_done());
    // 60h is STOP and 61h is COPY; with bit 7 set the code is a release. Two presses of STOP and
    // one of COPY give the counts 2 and 1, so releases must not count.
    for (const u8 code : {0x60, 0xE0, 0x60, 0xE0, 0x61}) {
        kbd_push_key(code);
    }
    rig.run_frames(1);
    EXPECT_EQ(rig.results(0, 2), (Bytes{2, 1}));

    kbd_push_key(0xE1);
    // The old request has to vanish first; otherwise the next wait would be met by it at once,
    // before the restart.
    ASSERT_TRUE(rig.run_until([] { return !asks_for_disk(); }, 1));
    ASSERT_TRUE(rig.run_until(asks_for_disk, 3));
    kbd_push_key(0x1D);
    rig.run_frames(1);
    // The first entry of the keyboard buffer, with the key code 1Dh in the high byte and the
    // character "a", 61h, in the low byte.
    EXPECT_EQ(mem_read16(0x502), 0x1D61);
}

TEST_F(Firmware, AParityErrorIsReportedAndStopsTheMachine) {
    // Interrupt 2 is the processor's NMI. The call is begun without waiting for its end, because
    // the handler is expected not to return.
    begin_call(0x02, {});
    EXPECT_FALSE(rig.run_until_done(0.1));
    EXPECT_THAT(screen_row(0), testing::StartsWith("PARITY ERROR - BASE MEMORY"));
}

}  // namespace
}  // namespace mge::test
