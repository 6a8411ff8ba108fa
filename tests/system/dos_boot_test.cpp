// A real DOS that this project did not write boots on every model, runs commands typed on the keyboard and
// writes a file into its disk image, and onto a hard disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/settings/config.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

TEST(DosBoot, FreeDosBootsOnEveryModelRunsCommandsAndWritesAFile) {
    const std::filesystem::path original = freedos_image();
    if (!std::filesystem::is_regular_file(original)) {
        GTEST_SKIP() << "no DOS at " << original;
    }
    for (const std::string model : {"VX", "VM", "EPSON"}) {
        SCOPED_TRACE(model);
        Rig rig;
        machine_config.model.assign(model);
        const std::string disk = rig.dir.put("freedos98.hdm", read_file(original));
        rig.power_on();
        diskbind_insert_fdd(0, disk);

        ASSERT_TRUE(rig.run_until(at_prompt, 30)) << screen_text();
        EXPECT_NE(screen_text().find("AUTOEXEC reached"), std::string::npos) << screen_text();

        type_line(rig, "VER");
        ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        EXPECT_THAT(answer_to("VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();

        type_line(rig, "DIR");
        ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        const std::string listing = answer_to("DIR");
        for (const char* line : {"Volume in drive A is FREEDOS98\n", "\nKERNEL   SYS ", "\nCOMMAND  COM ",
                                 "\nCONFIG   SYS ", "\nAUTOEXEC BAT ", " 4 file(s) "}) {
            EXPECT_THAT(listing, HasSubstr(line)) << screen_text();
        }

        type_line(rig, "ECHO hello > A:\\T.TXT");
        ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        const auto written = fat12_root_file(read_file(rig.dir / "freedos98.hdm"), "T.TXT");
        ASSERT_TRUE(written.has_value());
        // DOS keeps the blank before the redirection.
        EXPECT_EQ(std::string(written->begin(), written->end()), "hello \r\n");
    }
}

// A hard disk as DOS lays one out: the loader in sector 0, with its mark at the start and 55h AAh at the end;
// the partition table in sector 1; and one FAT partition from cylinder 1 to the end, in sectors of 1 KB.
struct HardDisk {
    const char* name;
    DiskShape shape;
    Bytes (*make)(const DiskShape&, std::span<const u8>);
    std::size_t header_size;
    const char* as_found;
};

constexpr u16 kLogicalSector = 1024;

u32 partition_start(const DiskShape& shape) {
    return shape.surfaces * shape.sectors;  // cylinder 1
}

Bytes partitioned_image(const HardDisk& hard_disk) {
    const DiskShape& shape = hard_disk.shape;
    Bytes disk(shape.size());
    const std::string_view loader_mark("\xEB\x09\0\0IPL1", 8);
    std::ranges::copy(loader_mark, disk.begin());
    disk[shape.sector_size - 2] = 0x55;
    disk[shape.sector_size - 1] = 0xAA;
    const std::span<u8> entry = std::span(disk).subspan(shape.sector_size, 32);
    entry[0] = 0xA0;                 // bootable, DOS
    entry[1] = 0x81;                 // active, FAT12
    store_le<u16>(&entry[0x06], 1);  // the loader's cylinder
    store_le<u16>(&entry[0x0A], 1);  // the first cylinder
    entry[0x0C] = shape.sectors - 1;
    entry[0x0D] = shape.surfaces - 1;
    store_le<u16>(&entry[0x0E], shape.cylinders - 1);
    std::ranges::copy(std::string_view("MS-DOS          "), &entry[0x10]);
    const u32 per_logical = kLogicalSector / shape.sector_size;
    const u32 sectors = (shape.cylinders - 1) * partition_start(shape) / per_logical;
    const Bytes volume =
        fat12_empty_volume(kLogicalSector, static_cast<u16>(sectors), partition_start(shape) / per_logical);
    std::ranges::copy(volume, disk.begin() + partition_start(shape) * shape.sector_size);
    return hard_disk.make(shape, disk);
}

// Booted from the floppy, the DOS finds the partition of the hard disk through the BIOS, and writes a file
// there that the image holds: on a SASI disk of 256-byte sectors, and on one of 512.
TEST(DosBoot, FreeDosReadsAndWritesAHardDisk) {
    const std::filesystem::path original = freedos_image();
    if (!std::filesystem::is_regular_file(original)) {
        GTEST_SKIP() << "no DOS at " << original;
    }
    const HardDisk hard_disks[] = {
        {"disk.thd", {20, 8, 33, 256}, make_thd, kThdHeaderSize, "\nC: SASI1:256 [MS-DOS          ]"},
        {"disk.nhd", {40, 8, 17, 512}, make_nhd, kNhdHeaderSize, "\nC: SASI1:512 [MS-DOS          ]"},
    };
    for (const HardDisk& hard_disk : hard_disks) {
        SCOPED_TRACE(hard_disk.name);
        Rig rig;
        const std::string floppy = rig.dir.put("freedos98.hdm", read_file(original));
        diskbind_set_hdd_file(0, rig.dir.put(hard_disk.name, partitioned_image(hard_disk)));
        rig.power_on();
        diskbind_insert_fdd(0, floppy);
        ASSERT_TRUE(rig.run_until(at_prompt, 30)) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr(hard_disk.as_found)) << screen_text();

        type_line(rig, "ECHO on the hard disk > C:\\H.TXT");
        ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        type_line(rig, "DIR C:");
        ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        EXPECT_THAT(answer_to("DIR C:"), HasSubstr("\nH        TXT            19 ")) << screen_text();

        const Bytes image = read_file(rig.dir / hard_disk.name);
        const std::size_t partition = hard_disk.header_size + std::size_t{partition_start(hard_disk.shape)} *
                                                                  hard_disk.shape.sector_size;
        const auto written = fat12_root_file(std::span(image).subspan(partition), "H.TXT");
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(std::string(written->begin(), written->end()), "on the hard disk \r\n");
    }
}

}  // namespace
}  // namespace mge::test
