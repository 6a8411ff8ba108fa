// FAT12 volumes as DOS lays them out: an empty one for a guest to write on, the files of one, for tests that
// check what a guest wrote, and a file added to one, for a program of a test's own. A volume of 4085
// clusters or more has a FAT16 instead, as DOS decides, and one of 65536 sectors or more the DOS 4 count of
// them; all that follows takes either.

#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/disk_images.h"
#include "support/files.h"

namespace mge::test {

// What FORMAT would write: by default a hard disk's partition, with one sector a cluster, two FATs and 64
// root entries.
struct Fat12Format {
    u16 sector_size;
    u32 sectors;
    u32 hidden = 0;  // where it begins on its disk, in the same sectors
    u8 sectors_per_cluster = 1;
    u16 root_entries = 64;
    u8 media = 0xF8;      // a fixed disk
    u16 fat_sectors = 0;  // 0: as few as the clusters need
    // A floppy's geometry; 0 where DOS asks the BIOS instead.
    u16 sectors_per_track = 0;
    u16 heads = 0;
    std::string_view label = {};  // none when empty
    u32 serial = 0;
};

Bytes fat12_empty_volume(const Fat12Format& format);

// An empty floppy of the shape, as FORMAT leaves it: its geometry, and the layout that the format's own
// values give.
Fat12Format floppy_format(const DiskShape& shape, u8 sectors_per_cluster, u16 root_entries, u8 media,
                          u16 fat_sectors);

// A hard disk as DOS lays one out: the loader in sector 0, with its mark at the start and 55h AAh at the end;
// the partition table in sector 1; and one FAT12 partition from cylinder 1 to the end, in sectors of 1 KB.
// The sectors alone, for make_thd and its kind to wrap.
Bytes fat12_partitioned_disk(const DiskShape& shape);

// Where that partition begins, in bytes from the disk's first sector.
std::size_t fat12_partition_offset(const DiskShape& shape);

// A partition of whole cylinders as FDISK makes one, and the volume that FORMAT leaves in it, in logical
// sectors of its own size.
struct DosPartition {
    u32 first_cylinder;
    u32 cylinders;
    u16 sector_size = 1024;
    u8 sectors_per_cluster = 1;
    u16 root_entries = 64;
    std::string_view name = "MS-DOS";
};

// The loader and the partition table as above, with a volume in each of the partitions, in this order.
Bytes partitioned_disk(const DiskShape& shape, std::span<const DosPartition> partitions);
std::size_t partition_offset(const DiskShape& shape, const DosPartition& partition);

// A file of the root directory, by its name as DIR shows it ("T.TXT"). None when the image has no such
// file or does not hold together.
std::optional<Bytes> fat12_root_file(std::span<const u8> image, std::string_view name);

// When a file of the root directory was last written, as its directory entry has it: the second is even.
struct Fat12Stamp {
    int year, month, day, hour, minute, second;
    bool operator==(const Fat12Stamp&) const = default;
};
std::optional<Fat12Stamp> fat12_root_stamp(std::span<const u8> image, std::string_view name);

// The bytes of the clusters that the FAT has free, as DIR reports them.
std::size_t fat12_free_bytes(std::span<const u8> image);

// Every file of the volume, in every directory, by its path as DOS writes it ("SUB\\T.TXT"), subdirectories
// as files of no bytes: none when the volume does not hold together, as CHKDSK would find it. Each chain
// must stay on the disk and be as long as its file, no cluster may be in two chains or in use in none, and
// the copies of the FAT must agree.
std::optional<std::map<std::string, Bytes>> fat12_all_files(std::span<const u8> image);

// The entries of the root directory that a new file could take.
std::size_t fat12_free_root_entries(std::span<const u8> image);

// Puts a file into the root directory, in the first free clusters, as DOS would have written it: for a test
// that brings its own program to a DOS. False, with the image as it was, when the volume has no room for it.
bool fat12_add_root_file(Bytes& image, std::string_view name, std::span<const u8> contents);

// Deletes a file of the root directory as DEL would: its entry marked free and its clusters given back.
// False, with the image as it was, when there is no such file.
bool fat12_remove_root_file(Bytes& image, std::string_view name);

}  // namespace mge::test
