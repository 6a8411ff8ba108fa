// The whole machine from power-on to a boot sector that reads and writes its own disk.

#include "firmware/bootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "firmware/service.h"
#include "storage/disk_binding.h"
#include "storage/fdc.h"
#include "storage/floppy_drive.h"
#include "support/disk_images.h"
#include "support/rig.h"

namespace mge::test {
namespace {

constexpr u32 kBootDevice = 0x584;
constexpr u32 kEquipment = 0x55C;

struct BootCase {
    const char* name;
    DiskShape shape;
    u16 segment;
    u8 device;
    u16 equipment;
};

class Boots : public testing::TestWithParam<BootCase> {};

TEST_P(Boots, AndChangesOnlyTheSectorThatItWrites) {
    const auto& [name, shape, segment, device, equipment] = GetParam();
    const bool is_floppy = shape.device != 0;
    const u8 length_code = is_floppy ? std::countr_zero(shape.sector_size / 128) : 0;
    const std::array<u16, 2> parameters{static_cast<u16>(shape.sector_size), make_word(1, length_code)};
    const Bytes code = patched(guest_program("boot_copy"), 2, bytes_of(parameters));

    Rig rig;
    const std::string path = rig.dir.put(name, make_image(name, shape, code));
    machine_config.use_144_floppy = device == 0x30;
    if (!is_floppy) {
        diskbind_set_hdd_file(0, path);
    }
    rig.power_on();
    if (is_floppy) {
        diskbind_insert_fdd(0, path);
    }
    ASSERT_TRUE(rig.run_until_done());

    EXPECT_EQ(rig.result16(0), segment);
    EXPECT_EQ(rig.result16(2), device) << "AH 0 after the read";
    EXPECT_EQ(rig.result16(4), device) << "AH 0 after the write";
    EXPECT_EQ(mem_read16(kEquipment), equipment);
    EXPECT_EQ(mem_read8(0x501), 0x24);
    EXPECT_EQ(mem_read8(0x401), 0x08);
    const Bytes contents = disk_contents(shape, code);
    const u32 loaded = 0x20000 - segment * 16;
    EXPECT_EQ(slice(guest_memory, segment * 16, loaded), slice(contents, 0, loaded));

    // The machine is still running: nothing waits for the image to be closed.
    const u32 first = is_floppy ? 1 : 0;
    const Bytes copied = patched(contents, shape.offset(1, 0, 3 - first),
                                 slice(contents, shape.offset(1, 1, 2 - first), shape.sector_size));
    EXPECT_TRUE(read_file(rig.dir / name) == make_image(name, shape, copied));
}

// 26 sectors of 256 bytes: a boot sector longer than 512 bytes, though its sectors are shorter.
constexpr DiskShape kFloppy256{77, 2, 26, 256, 0x90};

constexpr BootCase kBootCases[] = {
    {"2hd.d88", kFloppy2HD, 0x1FC0, 0x90, 0x0003},       {"144.d88", kFloppy144, 0x1FE0, 0x30, 0x0003},
    {"2dd.d88", kFloppy2DD, 0x1FC0, 0x70, 0x3000},       {"2hd.fdi", kFloppy2HD, 0x1FC0, 0x90, 0x0003},
    {"2dd.fdi", kFloppy2DD, 0x1FC0, 0x70, 0x3000},       {"2hd.hdm", kFloppy2HD, 0x1FC0, 0x90, 0x0003},
    {"2hc.img", kFloppy2HC, 0x1FC0, 0x90, 0x0003},       {"144.img", kFloppy144, 0x1FE0, 0x30, 0x0003},
    {"256.d88", kFloppy256, 0x1FC0, 0x90, 0x0003},       {"disk.thd", kSmallHardDisk, 0x1FC0, 0x80, 0x0103},
    {"disk.nhd", {5, 4, 17, 512}, 0x1FC0, 0x80, 0x0103}, {"disk.hdi", {5, 3, 9, 1024}, 0x1FC0, 0x80, 0x0103},
};

INSTANTIATE_TEST_SUITE_P(Bootstrap, Boots, testing::ValuesIn(kBootCases), [](const auto& info) {
    std::string name = info.param.name;
    std::ranges::replace(name, '.', '_');
    return name;
});

TEST(Bootstrap, FollowsMemorySwitch5) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    diskbind_set_hdd_file(0, rig.dir.put("0.thd", make_thd(kSmallHardDisk)));
    diskbind_set_hdd_file(1, rig.dir.put("1.thd", make_thd(kSmallHardDisk)));
    diskbind_attach_hdds();
    diskbind_insert_fdd(0, rig.dir.put("0.d88", make_d88(kFloppy2DD)));
    diskbind_insert_fdd(1, rig.dir.put("1.d88", make_d88(kFloppy2HD)));

    const std::pair<u8, u8> cases[] = {{0x01, 0x70}, {0x60, 0x70}, {0x20, 0x70}, {0x48, 0x91}, {0xA0, 0x80},
                                       {0xB0, 0x81}, {0xC0, 0x70}, {0x10, 0x00}, {0xF0, 0x00}};
    for (const auto& [memory_switch, device] : cases) {
        bios_set_memory_switch(5, memory_switch);
        mem_write8(kBootDevice, 0);
        EXPECT_EQ(bios_bootstrap(), device != 0 ? 0x1FC0 : 0) << +memory_switch;
        EXPECT_EQ(mem_read8(kBootDevice), device) << +memory_switch;
    }
}

// The second cell of the bootstrap loads the boot sector and returns to its caller, which goes on.
TEST(Bootstrap, TheLoadingCellReturnsToItsCaller) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    diskbind_insert_fdd(0, rig.dir.put("2hd.d88", make_d88(kFloppy2HD)));
    constexpr std::array<u8, 7> kCall{0x9A, 0xEC, 0x27, 0x80, 0xFD, 0xEB, 0xFE};  // CALL FD80:27EC; JMP $
    rig.start_code(kCall);
    rig.run_frames(2);
    EXPECT_EQ(cpu.cs(), kGuestSegment);
    EXPECT_EQ(cpu.ip, 5);
    EXPECT_EQ(mem_read8(kBootDevice), 0x90);
    EXPECT_EQ(slice(guest_memory, 0x1FC00, 1024), slice(disk_contents(kFloppy2HD), 0, 1024));
}

// With the switch that leaves the hard-disk interface out, the BIOS answers for no hard disk, and the
// bootstrap must not start one either: a loader that it started could not read the rest of its disk.
TEST(Bootstrap, LeavesTheHardDisksAloneWhenTheirInterfaceIsSwitchedOff) {
    Rig rig;
    machine_config.dip[1] &= ~kDip2HardDisk;
    rig.power_on();
    rig.boot_to_disk_request();
    diskbind_set_hdd_file(0, rig.dir.put("0.thd", make_thd(kSmallHardDisk)));
    diskbind_attach_hdds();
    for (const u8 memory_switch : {0x00, 0xA0}) {
        bios_set_memory_switch(5, memory_switch);
        mem_write8(kBootDevice, 0);
        EXPECT_EQ(bios_bootstrap(), 0) << +memory_switch;
        EXPECT_EQ(mem_read8(kBootDevice), 0) << +memory_switch;
        EXPECT_EQ(mem_read16(kEquipment) & 0x0F00, 0) << +memory_switch;
    }
}

// The loader of a hard disk reads the rest of it through INT 1Bh, which moves sectors of up to 1 KB: the
// bootstrap passes over a disk of larger sectors as it passes over one that it cannot read.
TEST(Bootstrap, PassesOverAHardDiskWhoseSectorsTheBiosCannotMove) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    diskbind_set_hdd_file(0, rig.dir.put("0.hdi", make_hdi({5, 3, 9, 2048})));
    diskbind_set_hdd_file(1, rig.dir.put("1.thd", make_thd(kSmallHardDisk)));
    diskbind_attach_hdds();
    bios_set_memory_switch(5, 0xA0);
    mem_write8(kBootDevice, 0);
    EXPECT_EQ(bios_bootstrap(), 0x1FC0);
    EXPECT_EQ(mem_read8(kBootDevice), 0x81);
    EXPECT_EQ(slice(guest_memory, 0x1FC00, 1024), slice(disk_contents(kSmallHardDisk), 0, 1024));
}

// The FM disk stands in the last of four drives, and the controller on the second side, as a program that
// read that side last before it restarted the machine leaves it; its sectors stand in reverse order.
TEST(Bootstrap, PassesOverAnUnreadableBootSectorToAnFmDisk) {
    Rig rig;
    machine_config.floppy_drive_mask = 0x0F;
    rig.power_on();
    rig.boot_to_disk_request();
    D88Disk damaged = d88_disk(kFloppy2HC);
    damaged.tracks[0][1].id[2] = 99;
    constexpr DiskShape kSingleDensity{1, 1, 26, 128, 0x90};
    D88Disk fm = d88_disk(kSingleDensity);
    for (D88Sector& sector : fm.tracks[0]) {
        sector.fm = true;
    }
    std::ranges::reverse(fm.tracks[0]);  // the first ID under the head is not sector 1's
    diskbind_insert_fdd(0, rig.dir.put("damaged.d88", damaged.bytes()));
    diskbind_insert_fdd(3, rig.dir.put("fm.d88", fm.bytes()));
    fdc_select_drive(0, 1);

    EXPECT_EQ(bios_bootstrap(), 0x1FE0);
    EXPECT_EQ(mem_read8(kBootDevice), 0x93);
    EXPECT_EQ(slice(guest_memory, 0x1FE00, 512), slice(disk_contents(kSingleDensity), 0, 512));
}

// A program on the hard disk that reads a floppy with a driver of its own relies on the controller as the
// BIOS leaves it at power-on, for 1 MB disks: a floppy passed over on the way, which was tried at every
// density, must not leave it at the density that was tried last.
TEST(Bootstrap, AFloppyPassedOverLeavesTheControllerFor1MbDisks) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    diskbind_set_hdd_file(0, rig.dir.put("0.thd", make_thd(kSmallHardDisk)));
    diskbind_attach_hdds();
    diskbind_insert_fdd(0, rig.dir.put("blank.d88", D88Disk{}.bytes()));
    ASSERT_EQ(bios_bootstrap(), 0x1FC0);
    ASSERT_EQ(mem_read8(kBootDevice), 0x80);

    diskbind_insert_fdd(0, rig.dir.put("2hd.d88", make_d88(kFloppy2HD)));
    rig.start_guest("fdc_driver");
    ASSERT_TRUE(rig.run_until_done());
    EXPECT_EQ(rig.results(0, 2), (Bytes{0x20, 5}));
    EXPECT_EQ(rig.results(2, 7), (Bytes{0x04, 0, 0, 5, 1, 5, 3}));
    EXPECT_EQ(slice(guest_memory, 0x30000, 3072),
              slice(disk_contents(kFloppy2HD), kFloppy2HD.offset(5, 1, 1), 3072));
}

// A program restarts the machine through port F0h, which resets the processor alone, after a 2DD disk has
// booted through the 640 KB interface or a 1.44 MB disk in that mode. With no disk to boot this time, the
// work area describes 1 MB drives, and the controller must be set for them: a 2HD disk inserted then is
// read by a driver of the program's own and through the BIOS.
TEST(Bootstrap, ARestartSetsTheControllerFor1MbDisksAgain) {
    Rig rig;
    machine_config.use_144_floppy = true;
    rig.power_on();
    rig.boot_to_disk_request();
    const std::pair<const char*, DiskShape> boot_disks[] = {{"2dd.d88", kFloppy2DD}, {"144.img", kFloppy144}};
    for (const auto& [name, shape] : boot_disks) {
        SCOPED_TRACE(name);
        diskbind_insert_fdd(0, rig.dir.put(name, make_image(name, shape)));
        ASSERT_NE(bios_bootstrap(), 0);
        ASSERT_EQ(mem_read8(kBootDevice), shape.device);
        fdd_remove_image(0);

        constexpr std::array<u8, 6> kRestart{0xB0, 0x00, 0xE6, 0xF0, 0xEB, 0xFE};  // OUT F0h, 0; JMP $
        rig.start_code(kRestart);
        rig.run_frames(1);
        rig.boot_to_disk_request();
        EXPECT_EQ(mem_read16(kEquipment), 0x0003);

        diskbind_insert_fdd(0, rig.dir.put("2hd.d88", make_d88(kFloppy2HD)));
        const Bytes vectors = slice(guest_memory, 0, 0x400);
        rig.start_guest("fdc_driver");
        ASSERT_TRUE(rig.run_until_done());
        EXPECT_EQ(rig.results(2, 7), (Bytes{0x04, 0, 0, 5, 1, 5, 3}));
        mem_write_linear_block(0, vectors);  // the driver's interrupt handler would swallow the BIOS's

        Bytes call = guest_program("bios_call");
        call.at(2) = 0x1B;
        rig.start_code(call);
        cpu.registers = {0x5690, 0x0300, 0x0001, 0x0400, cpu.sp(), 0x0400, 0, 0};  // C0 H0 R1 to 2000:0400
        cpu.es() = 0x2000;
        cpu.es_base = 0x20000;
        ASSERT_TRUE(rig.run_until_done(1));
        EXPECT_EQ(cpu.ah(), 0x00);
        EXPECT_EQ(slice(guest_memory, 0x20400, 1024), slice(disk_contents(kFloppy2HD), 0, 1024));
    }
}

}  // namespace
}  // namespace mge::test
