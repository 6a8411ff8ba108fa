// Hard disks as users have them, under a real DOS: two disks in different image formats, FAT16 partitions
// small and large (with the DOS 4 count of sectors), partitions beyond cylinder 1024, geometries at the
// limits of the SASI drives and beyond. The DOS must find every partition as a drive and copy a large file
// from each to the next and back, which the test finds in the images; and the BIOS must answer for each
// disk the geometry of its image and read its far end, which tests/guest/dos_hdsense.asm asks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr std::size_t kBigSize = 400000;

// No two sectors alike, in any sector size, and none the same as a shifted copy of another.
Bytes big_file_contents() {
    Bytes file(kBigSize);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<u8>(i ^ (i >> 8) * 7 ^ (i >> 16) * 61);
    }
    return file;
}

struct HardDisk {
    const char* name;  // its extension chooses the kind of image
    DiskShape shape;
    std::size_t header_size;
    std::vector<DosPartition> partitions;
};

// Sector numbers of a disk at its far end, each of which the test marks with its own number.
std::vector<u32> far_sectors(const DiskShape& shape) {
    const u32 cylinder = shape.surfaces * shape.sectors;
    return {shape.cylinders * cylinder - 1, (shape.cylinders - 1) * cylinder - 1,
            (shape.cylinders - 1) * cylinder};
}

// The disk as FDISK and FORMAT leave it, with BIG.DAT in the root of its first partition when `with_file`,
// and the far sectors marked.
Bytes disk_image(const HardDisk& disk, bool with_file) {
    Bytes sectors = partitioned_disk(disk.shape, disk.partitions);
    if (with_file) {
        const DosPartition& first = disk.partitions.front();
        const std::size_t at = partition_offset(disk.shape, first);
        Bytes volume = slice(
            sectors, at,
            std::size_t{first.cylinders} * disk.shape.surfaces * disk.shape.sectors * disk.shape.sector_size);
        EXPECT_TRUE(fat12_add_root_file(volume, "BIG.DAT", big_file_contents()));
        std::ranges::copy(volume, sectors.begin() + at);
    }
    for (const u32 sector : far_sectors(disk.shape)) {
        store_le<u32>(&sectors[std::size_t{sector} * disk.shape.sector_size], sector);
    }
    return make_image(disk.name, disk.shape, sectors);
}

// A partition's volume as the image in the rig's folder holds it now.
Bytes partition_volume(const Rig& rig, const HardDisk& disk, const DosPartition& partition) {
    return slice(
        read_file(rig.dir / disk.name), disk.header_size + partition_offset(disk.shape, partition),
        std::size_t{partition.cylinders} * disk.shape.surfaces * disk.shape.sectors * disk.shape.sector_size);
}

std::string hex32(u32 value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// What the sense answers in AH: the type of a standard SASI drive, of 33 sectors of 256 bytes a track, by
// its heads and cylinders; 0Fh for any other disk.
std::string drive_type(const DiskShape& shape) {
    const std::pair<u32, u32> types[] = {{4, 153}, {4, 310}, {6, 310}, {8, 310},
                                         {4, 615}, {6, 615}, {8, 615}};
    const auto* const type = std::ranges::find(types, std::pair{shape.surfaces, shape.cylinders});
    const bool sasi = shape.sectors == 33 && shape.sector_size == 256 && type != std::end(types);
    return sasi ? "0" + std::to_string(type - std::begin(types)) : "0F";
}

// What HDSENSE prints for a disk of that shape, at device address 80h + unit.
std::string sense_lines(const DiskShape& shape, unsigned unit) {
    const std::vector<u32> far = far_sectors(shape);
    return "DA=8" + std::to_string(unit) + " ST=" + drive_type(shape) +
           " SIZE=" + std::to_string(shape.sector_size) + " CYL=" + std::to_string(shape.cylinders) +
           " HEADS=" + std::to_string(shape.surfaces) + " SECS=" + std::to_string(shape.sectors) +
           "\nLAST=00 " + hex32(far[0]) + " NUM=00 " + hex32(far[0]) + " SPAN=00 " + hex32(far[1]) + " " +
           hex32(far[2]) + " PAST=D0 OVER=D0\n";
}

struct TwoDisks {
    const char* name;
    HardDisk first;
    HardDisk second;
};

void PrintTo(const TwoDisks& disks, std::ostream* out) {
    *out << disks.name;
}

class DosHardDisks : public DosTest, public testing::WithParamInterface<TwoDisks> {};

// Each of two disks, of the partitions that the cases below give them, as the table has them, becomes the
// drives from C: on in the order of the disks and their partitions. BIG.DAT, on C: from the start, is copied
// to each next drive in turn and from the last back to C:\BACK.DAT; DIR of each drive lists it and reports
// the free space of the FAT that the image holds.
TEST_P(DosHardDisks, TakeALargeFileFromEachPartitionToTheNextAndBack) {
    const TwoDisks& c = GetParam();
    Rig rig;
    diskbind_set_hdd_file(0, rig.dir.put(c.first.name, disk_image(c.first, true)));
    diskbind_set_hdd_file(1, rig.dir.put(c.second.name, disk_image(c.second, false)));
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_hdsense", "HDSENSE"}}))) << screen_text();

    struct Drive {
        std::string letter;
        const HardDisk* disk;
        const DosPartition* partition;
    };
    std::vector<Drive> drives;
    for (const HardDisk* disk : {&c.first, &c.second}) {
        for (const DosPartition& partition : disk->partitions) {
            drives.push_back(
                {std::string(1, static_cast<char>('C' + drives.size())) + ":", disk, &partition});
            char banner[64];
            std::snprintf(banner, sizeof banner, "\n%s SASI%d:%3u [MS-DOS          ], CHS=%5u-0-0,",
                          drives.back().letter.c_str(), disk == &c.first ? 1 : 2, disk->shape.sector_size,
                          partition.first_cylinder);
            EXPECT_THAT(screen_text(), HasSubstr(banner)) << screen_text();
        }
    }

    EXPECT_EQ(run_command(rig, "HDSENSE"),
              "\n" + sense_lines(c.first.shape, 0) + sense_lines(c.second.shape, 1) + "EQ=0300\n")
        << screen_text();

    for (std::size_t i = 1; i < drives.size(); ++i) {
        const std::string to = drives[i].letter + "\\";
        EXPECT_THAT(run_command(rig, "COPY " + drives[i - 1].letter + "\\BIG.DAT " + to, 20),
                    HasSubstr("=>> " + to + "BIG.DAT"))
            << screen_text();
    }
    const std::string back = "C:\\BACK.DAT";
    EXPECT_THAT(run_command(rig, "COPY " + drives.back().letter + "\\BIG.DAT " + back, 20),
                HasSubstr("=>> " + back))
        << screen_text();

    for (const Drive& drive : drives) {
        SCOPED_TRACE(drive.letter);
        const Bytes volume = partition_volume(rig, *drive.disk, *drive.partition);
        EXPECT_EQ(fat12_root_file(volume, "BIG.DAT"), big_file_contents());
        const std::string listing = run_command(rig, "DIR " + drive.letter);
        EXPECT_THAT(listing, HasSubstr("\nBIG      DAT       " + with_commas(kBigSize) + " "))
            << screen_text();
        EXPECT_THAT(listing, HasSubstr(" " + with_commas(fat12_free_bytes(volume)) + " bytes free"))
            << screen_text();
    }
    EXPECT_EQ(fat12_root_file(partition_volume(rig, c.first, c.first.partitions.front()), "BACK.DAT"),
              big_file_contents());
}

INSTANTIATE_TEST_SUITE_P(
    Disks, DosHardDisks,
    testing::Values(
        // 74.8 MB: a FAT16 partition of 26 MB, and one of 46 MB in 512-byte sectors (so that they are more
        // than 65535) that ends beyond cylinder 1024; and 40 MB, the last of the SASI drive types, in one
        // FAT16 partition of 1 KB sectors.
        TwoDisks{"IdeBeyondCylinder1024AndTheLargestSasi",
                 {"ide.hdi",
                  {1100, 8, 17, 512},
                  kHdiHeaderSize,
                  {{.first_cylinder = 1, .cylinders = 399},
                   {.first_cylinder = 400, .cylinders = 700, .sector_size = 512, .sectors_per_cluster = 16}}},
                 {"sasi.thd",
                  {615, 8, 33, 256},
                  kThdHeaderSize,
                  {{.first_cylinder = 1, .cylinders = 614, .sectors_per_cluster = 4}}}},
        // 67.7 MB in tracks of 63 sectors: over 65535 sectors of 1 KB, and a small FAT12 partition wholly
        // beyond cylinder 1024; and 20 MB of 256-byte sectors in an hdi, in a FAT12 partition and a FAT16.
        TwoDisks{"LongTracksAndSmallSectors",
                 {"big.nhd",
                  {1100, 2, 63, 512},
                  kNhdHeaderSize,
                  {{.first_cylinder = 1, .cylinders = 1049, .sectors_per_cluster = 8},
                   {.first_cylinder = 1050, .cylinders = 50}}},
                 {"small.hdi",
                  {310, 8, 33, 256},
                  kHdiHeaderSize,
                  {{.first_cylinder = 1, .cylinders = 39},
                   {.first_cylinder = 40, .cylinders = 270, .sectors_per_cluster = 2}}}}),
    [](const testing::TestParamInfo<TwoDisks>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mge::test
