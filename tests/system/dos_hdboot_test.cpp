// The DOS installed on a hard disk, started from it with no system floppy: the loader in the disk's first
// sector (tests/guest/hd_ipl.asm) started by the bootstrap, the partition's boot sector that it loads
// (tests/guest/hd_pbr.asm) starting the kernel as the floppy's own boot sector does, and the DOS then
// taking the partition as its drive A:, running its AUTOEXEC.BAT and working on it at the prompt.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

// A disk holding the DOS, in the form of its name's extension.
using SystemDisk = DosHardDisk;

// The partition's volume as the image in the rig's folder holds it now.
Bytes volume_in(const Rig& rig, const SystemDisk& disk) {
    const Bytes image = read_file(rig.dir / disk.name);
    const std::size_t at = disk.header_size + fat12_partition_offset(disk.shape);
    return image.size() > at ? slice(image, at, image.size() - at) : Bytes{};
}

// What the loader found as the bootstrap started it, from the report it wrote at the end of track 0.
struct LoaderReport {
    u16 di, si, bp, sp, bx, dx, cx, ax, ds, es, ss, cs, flags, equipment;
    u8 device;
    u16 entry;
};

LoaderReport loader_report(const Rig& rig, const SystemDisk& disk) {
    const Bytes image = read_file(rig.dir / disk.name);
    const std::size_t at = disk.header_size + disk.shape.offset(0, 0, disk.shape.sectors - 1);
    LoaderReport r{};
    if (image.size() < at + 34) {
        ADD_FAILURE() << "no report";
        return r;
    }
    u16* const words[] = {&r.di, &r.si, &r.bp, &r.sp, &r.bx, &r.dx,    &r.cx,
                          &r.ax, &r.ds, &r.es, &r.ss, &r.cs, &r.flags, &r.equipment};
    for (std::size_t i = 0; i < std::size(words); ++i) {
        *words[i] = load_le<u16>(&image[at + 2 * i]);
    }
    r.device = image[at + 28];
    r.entry = load_le<u16>(&image[at + 30]);
    return r;
}

constexpr SystemDisk kSystemDisks[] = {
    {"system.hdi", {40, 8, 17, 512}, kHdiHeaderSize},
    {"system.nhd", {40, 8, 17, 512}, kNhdHeaderSize},
    {"system.nhd", {20, 8, 33, 256}, kNhdHeaderSize},
    {"system.thd", {20, 8, 33, 256}, kThdHeaderSize},
};

class DosHardDiskBoot : public DosTest {};

// Puts the DOS's disk into the rig's folder as hard disk 0 and powers on, with no floppy in the drives
// unless the test inserts one; the DOS's prompt awaited.
bool boot_from(Rig& rig, const SystemDisk& disk, const std::function<void()>& before = {}) {
    machine_config.seek_sound = false;
    diskbind_set_hdd_file(
        0, rig.dir.put(disk.name, make_image(disk.name, disk.shape, dos_system_hard_disk(disk.shape))));
    rig.power_on();
    if (before) {
        before();
    }
    return rig.run_until(at_prompt, 30);
}

// The loader ran at 1FC0:0000 with interrupts on and the boot device in AL and in 0584h, hard disk 0 in the
// disk equipment, and found the partition's entry where the second sector begins.
void expect_loader_started(const Rig& rig, const SystemDisk& disk, u16 hard_disks) {
    const LoaderReport report = loader_report(rig, disk);
    EXPECT_EQ(report.cs, 0x1FC0);
    EXPECT_EQ(report.device, 0x80);
    EXPECT_EQ(report.ax & 0xFF, 0x80) << "AL, the boot device";
    EXPECT_EQ(report.equipment & 0x0F00, hard_disks) << hex(report.equipment, 4);
    EXPECT_NE(report.flags & 0x0200, 0) << "interrupts on";
    EXPECT_EQ(report.entry, disk.shape.sector_size) << "the first entry of the table in sector 1";
}

// The DOS took the partition as A:, ran its AUTOEXEC.BAT, and what it writes there lands in the image.
void expect_dos_at_home(Rig& rig, const SystemDisk& disk) {
    EXPECT_THAT(screen_text(), HasSubstr("\nA: SASI1:" + std::to_string(disk.shape.sector_size) + " "))
        << screen_text();
    EXPECT_TRUE(screen_shows("AUTOEXEC from the hard disk")) << screen_text();
    EXPECT_THAT(last_screen_line(), HasSubstr("A:")) << screen_text();
    EXPECT_THAT(run_command(rig, "DIR A:\\"), HasSubstr("KERNEL   SYS")) << screen_text();
    run_command(rig, "ECHO hard disk > A:\\T.TXT");
    EXPECT_THAT(run_command(rig, "COPY A:\\T.TXT A:\\U.TXT", 20), HasSubstr("=>> A:\\U.TXT"))
        << screen_text();
    const Bytes volume = volume_in(rig, disk);
    EXPECT_EQ(fat12_root_file(volume, "U.TXT"), text_bytes("hard disk \r\n"));
    EXPECT_TRUE(fat12_all_files(volume).has_value()) << "the volume holds together";
}

// Each image format and sector size on each model.
TEST_F(DosHardDiskBoot, TheDosOnTheDiskStartsFromItAndWorksOnIt) {
    for (const char* model : {"VM", "VX", "EPSON"}) {
        for (const SystemDisk& disk : kSystemDisks) {
            SCOPED_TRACE(std::string(model) + ", " + disk.name + ", " +
                         std::to_string(disk.shape.sector_size) + "-byte sectors");
            Rig rig;
            machine_config.model.assign(model);
            ASSERT_TRUE(boot_from(rig, disk)) << screen_text();
            expect_loader_started(rig, disk, 0x0100);
            expect_dos_at_home(rig, disk);
        }
    }
}

// Beside it a second hard disk, whose partition comes next, before the floppy drives; and a floppy that
// does not start: one never formatted, which the bootstrap passes over, or the system floppy itself when
// memory switch 5 puts hard disk 0 first. Either floppy is left for the DOS to use.
TEST_F(DosHardDiskBoot, ASecondDiskAndAFloppyThatDoesNotStart) {
    const SystemDisk& disk = kSystemDisks[0];
    constexpr DiskShape kDataShape{20, 4, 17, 512};
    Bytes data = fat12_partitioned_disk(kDataShape);
    const std::size_t data_at = fat12_partition_offset(kDataShape);
    Bytes data_volume = slice(data, data_at, data.size() - data_at);
    ASSERT_TRUE(fat12_add_root_file(data_volume, "DATA.TXT", text_bytes("on the second disk\r\n")));
    std::ranges::copy(data_volume, data.begin() + data_at);

    struct Case {
        const char* name;
        const char* floppy_name;  // its extension chooses the kind of image
        Bytes floppy;
        u8 boot_switch;           // memory switch 5
        const char* floppy_file;  // one that DIR of the floppy lists
    };
    const Case cases[] = {
        {"a floppy never formatted", "blank.d88", D88Disk{}.bytes(), 0x01, nullptr},
        {"the system floppy, hard disk 0 first", "system.hdm", read_file(freedos_image()), 0xA0,
         "KERNEL   SYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        machine_config.memory_switches[4] = c.boot_switch;
        diskbind_set_hdd_file(1, rig.dir.put("data.nhd", make_nhd(kDataShape, data)));
        ASSERT_TRUE(boot_from(rig, disk, [&] {
            diskbind_insert_fdd(0, rig.dir.put(c.floppy_name, c.floppy));
        })) << screen_text();
        expect_loader_started(rig, disk, 0x0300);
        EXPECT_THAT(screen_text(), HasSubstr("\nB: SASI2:512 ")) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr("\nC: FD0 ")) << screen_text();
        expect_dos_at_home(rig, disk);

        EXPECT_THAT(run_command(rig, "TYPE B:\\DATA.TXT"), HasSubstr("\non the second disk\n"))
            << screen_text();
        EXPECT_THAT(run_command(rig, "COPY A:\\U.TXT B:\\", 20), HasSubstr("=>> B:\\U.TXT")) << screen_text();
        const Bytes written = read_file(rig.dir / "data.nhd");
        EXPECT_EQ(fat12_root_file(slice(written, kNhdHeaderSize + data_at, data.size() - data_at), "U.TXT"),
                  text_bytes("hard disk \r\n"));
        if (c.floppy_file != nullptr) {
            EXPECT_THAT(run_command(rig, "DIR C:\\", 20), HasSubstr(c.floppy_file)) << screen_text();
        }
    }
}

}  // namespace
}  // namespace mge::test
