/*
 * Builds, reads and edits DOS volumes held in memory, with FATs of 12-bit or 16-bit entries, so
 * that tests can prepare a disk and examine what was left on it. Each function that takes an image
 * begins with read_layout, which turns the boot sector into byte offsets; nothing is kept between
 * calls. Look-ups go from a root directory entry along its chain in the FAT. The edits change the
 * first FAT, mirror it into the other copies and only then touch the directory entry. VolumeWalk
 * follows the whole tree instead, and refuses a volume whose chains, sizes and FAT do not agree.
 */
#include "support/fat12.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace mge::test {

namespace {

constexpr std::size_t kEntrySize = 32;
// This byte at the start of an entry ends a search of the directory, whereas kDeleted marks one
// slot that is merely free, with live entries possibly after it.
constexpr u8 kEndOfDirectory = 0x00;
constexpr u8 kDeleted = 0xE5;
constexpr u8 kAttributeVolume = 0x08;
constexpr u8 kAttributeDirectory = 0x10;
constexpr u16 kFirstDataCluster = 2;
constexpr u16 kLastCluster = 0xFF8;  // and above: the end of a chain
// A volume of this many clusters or more has a FAT of 16-bit entries, as DOS tells them apart.
constexpr std::size_t kFat16Clusters = 4085;
constexpr std::size_t kLargeSectorCount = 0x10000;  // and above: the count stands in the DOS 4 field
constexpr std::size_t kSmallFat16Limit = 32 << 20;  // bytes of the largest partition that DOS 3 knew

unsigned fat_bits(std::size_t clusters) {
    return clusters >= kFat16Clusters ? 16 : 12;
}

// What the boot sector says of the layout.
struct Layout {
    // Sizes and offsets here are in bytes, the offsets from the start of the volume, so a
    // partition has to be cut out of its disk before it is read.
    std::size_t sector_size;
    std::size_t cluster_size;
    std::size_t fat;
    std::size_t fat_size;  // of each copy
    std::size_t fats;
    std::size_t root;
    std::size_t root_entries;
    std::size_t data;
    std::size_t size;  // of the whole volume
    // Data clusters only. They are numbered from 2, so the highest number is clusters + 1.
    std::size_t clusters;
    unsigned bits;  // of a FAT entry
};

std::optional<Layout> read_layout(std::span<const u8> image) {
    if (image.size() < 512) {
        return std::nullopt;
    }
    const std::size_t sector_size = load_le<u16>(&image[0x0B]);
    const std::size_t sectors_per_cluster = image[0x0D];
    const std::size_t reserved = load_le<u16>(&image[0x0E]);
    const std::size_t fats = image[0x10];
    const std::size_t root_entries = load_le<u16>(&image[0x11]);
    const std::size_t fat_sectors = load_le<u16>(&image[0x16]);
    const std::size_t small_count = load_le<u16>(&image[0x13]);
    const std::size_t sectors = small_count != 0 ? small_count : load_le<u32>(&image[0x20]);
    if (sector_size == 0 || sectors_per_cluster == 0) {
        return std::nullopt;
    }
    // The root directory follows the reserved sectors and all copies of the FAT, and its size is
    // rounded up to whole sectors. With 1 reserved sector, 2 FATs of 2 sectors and 192 entries in
    // sectors of 1024 bytes, the root begins at 5120 and the data at 5120 + 6144 = 11264.
    const std::size_t root = (reserved + fats * fat_sectors) * sector_size;
    const std::size_t data = root + (root_entries * kEntrySize + sector_size - 1) / sector_size * sector_size;
    // An image cut short is accepted as long as it reaches the data area. The size is then what
    // the image really holds, while the cluster count below still follows the boot sector, as the
    // width of the FAT depends on it.
    const std::size_t size = std::min(sectors * sector_size, image.size());
    if (data > size) {
        return std::nullopt;
    }
    const std::size_t cluster_size = sectors_per_cluster * sector_size;
    const std::size_t clusters = (sectors * sector_size - data) / cluster_size;
    return Layout{sector_size, cluster_size, reserved * sector_size, fat_sectors * sector_size,
                  fats,        root,         root_entries,           data,
                  size,        clusters,     fat_bits(clusters)};
}

// "T.TXT" as a directory entry holds it: "T       TXT".
std::array<u8, 11> entry_name(std::string_view name) {
    std::array<u8, 11> entry{};
    entry.fill(' ');
    // Without a dot, find gives npos and min makes that the length of the name, so the second loop
    // starts past the end and the extension stays blank. A stem over 8 characters or an extension
    // over 3 is cut.
    const std::size_t dot = std::min(name.find('.'), name.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(dot, 8); ++i) {
        entry[i] = std::toupper(static_cast<unsigned char>(name[i]));
    }
    for (std::size_t i = dot + 1, at = 8; i < name.size() && at < entry.size(); ++i, ++at) {
        entry[at] = std::toupper(static_cast<unsigned char>(name[i]));
    }
    return entry;
}

// Two 12-bit entries share three bytes. Cluster 2 is at byte 3 and cluster 3 at byte 4: byte 4
// holds the top four bits of the first and the low four of the second. Hence an even cluster takes
// the low 12 bits of the pair of bytes loaded there, and an odd one the high 12.
std::size_t entry_offset(unsigned bits, u16 cluster) {
    return bits == 16 ? std::size_t{cluster} * 2 : cluster + cluster / 2;
}

// The cluster's entry as the FAT holds it, of either width; beyond the FAT's end, 0 (free).
u16 fat_entry(std::span<const u8> fat, unsigned bits, u16 cluster) {
    const std::size_t at = entry_offset(bits, cluster);
    if (at + 1 >= fat.size()) {
        return 0;
    }
    const u16 pair = load_le<u16>(&fat[at]);
    return bits == 16 ? pair : (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
}

bool is_chain_end(unsigned bits, u16 entry) {
    return entry >= (bits == 16 ? 0xFFF8 : kLastCluster);
}

// Either width, the end of a chain reads as kLastCluster, and so does a cluster beyond the FAT's end.
u16 next_cluster(std::span<const u8> fat, unsigned bits, u16 cluster) {
    // Tested apart from fat_entry, which answers 0 here: a cluster that the FAT cannot describe
    // must not pass for a free one when free clusters are counted or handed out.
    if (entry_offset(bits, cluster) + 1 >= fat.size()) {
        return kLastCluster;
    }
    const u16 entry = fat_entry(fat, bits, cluster);
    return is_chain_end(bits, entry) ? kLastCluster : entry;
}

// The directory entry of a file of the root directory, by its name as DIR shows it.
std::optional<std::span<const u8>> root_entry(std::span<const u8> image, const Layout& layout,
                                              std::string_view name) {
    const std::array<u8, 11> wanted = entry_name(name);
    for (std::size_t i = 0; i < layout.root_entries; ++i) {
        const std::span<const u8> entry = image.subspan(layout.root + i * kEntrySize, kEntrySize);
        if (entry[0] == kEndOfDirectory) {
            break;
        }
        if (entry[0] != kDeleted && (entry[11] & kAttributeVolume) == 0 &&
            std::ranges::equal(entry.first(11), wanted)) {
            return entry;
        }
    }
    return std::nullopt;
}

// A 12-bit entry is merged into the pair of bytes so that the neighbour's four bits survive:
// writing 003h for cluster 2 over the pair F000h leaves F003h. The new value must itself fit in 12
// bits, or it would spill into that neighbour. No bound is tested, so the cluster must have an
// entry in the FAT.
void set_next_cluster(std::span<u8> fat, unsigned bits, u16 cluster, u16 next) {
    const std::size_t at = entry_offset(bits, cluster);
    if (bits == 16) {
        store_le<u16>(&fat[at], next);
        return;
    }
    const u16 pair = load_le<u16>(&fat[at]);
    store_le<u16>(&fat[at], (cluster & 1) != 0 ? static_cast<u16>((pair & 0x000F) | (next << 4))
                                               : static_cast<u16>((pair & 0xF000) | next));
}

// The first FAT, as it now stands, into the copies after it.
void mirror_fat(Bytes& image, const Layout& layout) {
    for (std::size_t copy = 1; copy < layout.fats; ++copy) {
        std::copy_n(&image[layout.fat], layout.fat_size, &image[layout.fat + copy * layout.fat_size]);
    }
}

}  // namespace

// The total is narrowed to 16 bits, which a floppy fits easily: 77 cylinders of 2 surfaces and 8
// sectors make 1232. Fields not named here keep the defaults of Fat12Format.
Fat12Format floppy_format(const DiskShape& shape, u8 sectors_per_cluster, u16 root_entries, u8 media,
                          u16 fat_sectors) {
    return {.sector_size = static_cast<u16>(shape.sector_size),
            .sectors = static_cast<u16>(shape.cylinders * shape.surfaces * shape.sectors),
            .sectors_per_cluster = sectors_per_cluster,
            .root_entries = root_entries,
            .media = media,
            .fat_sectors = fat_sectors,
            .sectors_per_track = static_cast<u16>(shape.sectors),
            .heads = static_cast<u16>(shape.surfaces)};
}

// The result is a formatted volume with no files: boot sector, two FATs, root directory, and data
// left at zero. Sector size and sectors per cluster are divisors here and must not be zero.
Bytes fat12_empty_volume(const Fat12Format& format) {
    const u16 sector_size = format.sector_size;
    // 1.5 or 2 bytes a cluster, the two reserved entries too, for as many clusters as there are sectors:
    // an upper bound, as FORMAT takes it. The width is what the clusters that remain call for.
    const auto fat_sectors_for = [&](unsigned bits) {
        const std::size_t clusters = format.sectors / format.sectors_per_cluster;
        const std::size_t bytes = bits == 16 ? (clusters + 2) * 2 : (clusters + 2) * 3 / 2;
        return format.fat_sectors != 0 ? format.fat_sectors
                                       : static_cast<u16>((bytes + sector_size - 1) / sector_size);
    };
    const std::size_t root_sectors = (format.root_entries * kEntrySize + sector_size - 1) / sector_size;
    // The size of the FAT depends on the width of its entries, and the width on the clusters that
    // the FATs leave over. The circle is broken by assuming the larger, 16-bit FAT first. For 1232
    // sectors of 1024 bytes, one to a cluster, with 192 root entries, that FAT takes 3 sectors,
    // the overhead is 1 + 6 + 6 = 13, and 1219 clusters remain. That calls for 12 bits, whose FAT
    // takes only 2 sectors.
    const std::size_t overhead = 1 + 2 * std::size_t{fat_sectors_for(16)} + root_sectors;
    const std::size_t fat16_clusters =
        format.sectors > overhead ? (format.sectors - overhead) / format.sectors_per_cluster : 0;
    const unsigned bits = fat_bits(fat16_clusters);
    const u16 fat_sectors = fat_sectors_for(bits);
    Bytes volume(std::size_t{format.sectors} * sector_size);
    const std::array<u8, 3> jump{0xEB, 0x3C, 0x90};
    std::ranges::copy(jump, volume.begin());
    std::ranges::copy(std::string_view("MARIGOLD"), &volume[0x03]);
    store_le<u16>(&volume[0x0B], sector_size);
    volume[0x0D] = format.sectors_per_cluster;
    store_le<u16>(&volume[0x0E], 1);  // reserved
    volume[0x10] = 2;                 // FATs
    store_le<u16>(&volume[0x11], format.root_entries);
    // Just one of the two counts is written. The 16-bit field stays zero for a large volume, which
    // is how read_layout knows to take the 32-bit one.
    if (format.sectors < kLargeSectorCount) {
        store_le<u16>(&volume[0x13], static_cast<u16>(format.sectors));
    } else {
        store_le<u32>(&volume[0x20], format.sectors);
    }
    volume[0x15] = format.media;
    store_le<u16>(&volume[0x16], fat_sectors);
    store_le<u16>(&volume[0x18], format.sectors_per_track);
    store_le<u16>(&volume[0x1A], format.heads);
    store_le<u32>(&volume[0x1C], format.hidden);
    volume[0x26] = 0x29;  // the fields that follow are there
    store_le<u32>(&volume[0x27], format.serial);
    const std::array<u8, 11> label = entry_name(format.label.empty() ? "NO NAME" : format.label);
    std::ranges::copy(label, &volume[0x2B]);
    std::ranges::copy(std::string_view(bits == 16 ? "FAT16   " : "FAT12   "), &volume[0x36]);
    // The signature stands at byte 510 whatever the sector size, even in the middle of a sector of
    // 1024 bytes.
    volume[0x1FE] = 0x55;
    volume[0x1FF] = 0xAA;
    // Entries 0 and 1 belong to no cluster: they hold the media byte and then ones, three bytes in
    // all for 12-bit entries and four for 16-bit ones. Being nonzero, they also never look free.
    for (std::size_t fat = 0; fat < 2; ++fat) {
        const std::size_t at = (1 + fat * fat_sectors) * std::size_t{sector_size};
        volume[at] = format.media;
        std::fill_n(&volume[at + 1], bits == 16 ? 3 : 2, 0xFF);
    }
    // The label takes the first slot of the root directory besides its place in the boot sector,
    // so a labelled volume has one root entry fewer for files.
    if (!format.label.empty()) {
        const std::size_t root = (1 + 2 * fat_sectors) * std::size_t{sector_size};
        std::ranges::copy(label, &volume[root]);
        volume[root + 11] = kAttributeVolume;
    }
    return volume;
}

// Lays out the disk with the loader's mark in sector 0, the partition table in sector 1 and each
// volume at its own first cylinder. Partitions are neither sorted nor tested for overlap: a later
// one is copied over an earlier one, and they must lie clear of the first two sectors.
Bytes partitioned_disk(const DiskShape& shape, std::span<const DosPartition> partitions) {
    Bytes disk(shape.size());
    // The length is given because the mark contains zero bytes, at which a plain string literal
    // would be cut off.
    const std::string_view loader_mark("\xEB\x09\0\0IPL1", 8);
    std::ranges::copy(loader_mark, disk.begin());
    disk[shape.sector_size - 2] = 0x55;
    disk[shape.sector_size - 1] = 0xAA;
    const u32 cylinder = shape.surfaces * shape.sectors;
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        const DosPartition& partition = partitions[i];
        // How many of the disk's sectors make one of the volume's: 1024 / 256 = 4. With 8 surfaces
        // of 33 sectors, 19 cylinders are then 19 * 264 / 4 = 1254 sectors to the volume. The
        // volume's sectors must be no smaller than the disk's, since this number divides below.
        const u32 per_logical = partition.sector_size / shape.sector_size;
        const Bytes volume = fat12_empty_volume({.sector_size = partition.sector_size,
                                                 .sectors = partition.cylinders * cylinder / per_logical,
                                                 .hidden = partition.first_cylinder * cylinder / per_logical,
                                                 .sectors_per_cluster = partition.sectors_per_cluster,
                                                 .root_entries = partition.root_entries});
        const std::size_t size = std::size_t{partition.cylinders} * cylinder * shape.sector_size;
        // Read back from the finished boot sector, so that the type in the table is the one a
        // reader of the volume would arrive at.
        const unsigned bits = read_layout(volume)->bits;
        const std::span<u8> entry = std::span(disk).subspan(shape.sector_size + i * 32, 32);
        entry[0] = 0xA0;  // bootable, DOS
        // Active, and FAT12, a small FAT16 volume or one of 32 MB and more.
        entry[1] = bits == 12 ? 0x81 : size < kSmallFat16Limit ? 0x91 : 0xA1;
        store_le<u16>(&entry[0x06], static_cast<u16>(partition.first_cylinder));  // the loader's cylinder
        store_le<u16>(&entry[0x0A], static_cast<u16>(partition.first_cylinder));
        // The end of the partition is inclusive: last sector, last surface and last cylinder, all
        // counted from 0. One of 19 cylinders from cylinder 1 ends at cylinder 19.
        entry[0x0C] = shape.sectors - 1;
        entry[0x0D] = shape.surfaces - 1;
        store_le<u16>(&entry[0x0E], static_cast<u16>(partition.first_cylinder + partition.cylinders - 1));
        // The name has the last 16 bytes of the 32-byte entry and must fit in them; blanks fill
        // what it leaves.
        std::ranges::copy(partition.name, &entry[0x10]);
        std::fill(entry.begin() + 0x10 + static_cast<std::ptrdiff_t>(partition.name.size()), entry.end(),
                  ' ');
        std::ranges::copy(volume, disk.begin() + partition_offset(shape, partition));
    }
    return disk;
}

Bytes fat12_partitioned_disk(const DiskShape& shape) {
    // Cylinder 0 is left out because it holds the loader's sector and the partition table.
    const DosPartition whole{.first_cylinder = 1, .cylinders = shape.cylinders - 1};
    return partitioned_disk(shape, std::span(&whole, 1));
}

// Widened before the multiplication, so that a large disk does not overflow 32 bits. For 8
// surfaces of 33 sectors of 256 bytes, cylinder 1 begins at byte 67584.
std::size_t partition_offset(const DiskShape& shape, const DosPartition& partition) {
    return std::size_t{partition.first_cylinder} * shape.surfaces * shape.sectors * shape.sector_size;
}

std::size_t fat12_partition_offset(const DiskShape& shape) {
    return std::size_t{shape.surfaces} * shape.sectors * shape.sector_size;  // cylinder 1
}

std::optional<Bytes> fat12_root_file(std::span<const u8> image, std::string_view name) {
    const auto layout = read_layout(image);
    const auto entry = layout ? root_entry(image, *layout, name) : std::nullopt;
    if (!entry) {
        return std::nullopt;
    }
    const std::size_t size = load_le<u32>(&(*entry)[0x1C]);
    // This also bounds the loop below: a chain that runs in a circle adds data only until the size
    // is reached.
    if (size > image.size()) {
        return std::nullopt;
    }
    const std::span<const u8> fat = image.subspan(layout->fat, layout->root - layout->fat);
    // Counted from the size clipped to the image, not from the boot sector's figure, so that each
    // cluster accepted below lies wholly inside the image.
    const std::size_t clusters = (layout->size - layout->data) / layout->cluster_size;
    Bytes contents;
    // An empty file never enters the loop, so its first cluster, normally 0, is not examined. The
    // last cluster gives only the bytes still wanted.
    for (u16 cluster = load_le<u16>(&(*entry)[0x1A]); contents.size() < size;
         cluster = next_cluster(fat, layout->bits, cluster)) {
        if (cluster < kFirstDataCluster || cluster >= kFirstDataCluster + clusters) {
            return std::nullopt;  // the chain ends, or leaves the disk, before the file does
        }
        const auto data = image.subspan(layout->data + (cluster - kFirstDataCluster) * layout->cluster_size,
                                        std::min(layout->cluster_size, size - contents.size()));
        contents.insert(contents.end(), data.begin(), data.end());
    }
    return contents;
}

std::optional<Fat12Stamp> fat12_root_stamp(std::span<const u8> image, std::string_view name) {
    const auto layout = read_layout(image);
    const auto entry = layout ? root_entry(image, *layout, name) : std::nullopt;
    if (!entry) {
        return std::nullopt;
    }
    const u16 time = load_le<u16>(&(*entry)[0x16]);
    const u16 date = load_le<u16>(&(*entry)[0x18]);
    // The date packs years since 1980 in 7 bits, the month in 4 and the day in 5; the time packs
    // hours in 5, minutes in 6 and pairs of seconds in 5. So 0021h is 1 January 1980, and 7BEFh is
    // 15:31:30.
    return Fat12Stamp{.year = 1980 + (date >> 9),
                      .month = (date >> 5) & 0x0F,
                      .day = date & 0x1F,
                      .hour = time >> 11,
                      .minute = (time >> 5) & 0x3F,
                      .second = (time & 0x1F) * 2};
}

std::size_t fat12_free_bytes(std::span<const u8> image) {
    const auto layout = read_layout(image);
    if (!layout) {
        return 0;
    }
    const std::span<const u8> fat = image.subspan(layout->fat, layout->root - layout->fat);
    std::size_t free = 0;
    for (std::size_t cluster = kFirstDataCluster; cluster < kFirstDataCluster + layout->clusters; ++cluster) {
        free += next_cluster(fat, layout->bits, static_cast<u16>(cluster)) == 0 ? 1 : 0;
    }
    return free * layout->cluster_size;
}

namespace {

// Follows the volume's directories from the root, and marks each cluster that a chain takes.
class VolumeWalk {
public:
    VolumeWalk(std::span<const u8> image, const Layout& layout)
        : image_(image),
          layout_(layout),
          fat_(image.subspan(layout.fat, layout.root - layout.fat)),
          owner_(kFirstDataCluster + layout.clusters, false) {}

    // False when the volume does not hold together.
    bool walk() {
        std::vector<std::span<const u8>> root;
        for (std::size_t i = 0; i < layout_.root_entries; ++i) {
            root.push_back(image_.subspan(layout_.root + i * kEntrySize, kEntrySize));
        }
        return directory(root, "") && every_cluster_in_use_is_owned();
    }

    std::map<std::string, Bytes> files;

private:
    // The clusters of a chain, each taken once; none when it leaves the disk or meets another chain.
    std::optional<std::vector<u16>> chain(u16 first) {
        std::vector<u16> clusters;
        // Follows the raw entries, so that in a FAT of 16-bit entries a link to cluster 0FF8h
        // (4088) counts as a link and not as the end. Marking each cluster as it is taken also
        // stops a chain that loops back on itself.
        for (u16 cluster = first; !is_chain_end(layout_.bits, cluster);
             cluster = fat_entry(fat_, layout_.bits, cluster)) {
            if (cluster < kFirstDataCluster || cluster >= owner_.size() || owner_[cluster]) {
                return std::nullopt;
            }
            owner_[cluster] = true;
            clusters.push_back(cluster);
        }
        return clusters;
    }

    Bytes contents(const std::vector<u16>& clusters) const {
        Bytes bytes;
        for (const u16 cluster : clusters) {
            const auto data = image_.subspan(
                layout_.data + (cluster - kFirstDataCluster) * layout_.cluster_size, layout_.cluster_size);
            bytes.insert(bytes.end(), data.begin(), data.end());
        }
        return bytes;
    }

    // Goes into subdirectories by recursion, with the path so far in front of each name: T.TXT in
    // SUB becomes SUB\T.TXT. The depth is bounded, since each subdirectory must take at least one
    // cluster that nothing else has taken.
    bool directory(const std::vector<std::span<const u8>>& entries, const std::string& path) {
        for (const std::span<const u8> entry : entries) {
            if (entry[0] == kEndOfDirectory) {
                break;
            }
            // The dot entries are skipped because they lead back to the directory itself and its
            // parent, whose clusters already have an owner.
            if (entry[0] == kDeleted || entry[0] == '.' || (entry[11] & kAttributeVolume) != 0) {
                continue;
            }
            const std::string stem(reinterpret_cast<const char*>(entry.data()), 8);
            const std::string extension(reinterpret_cast<const char*>(entry.data() + 8), 3);
            std::string name = stem.substr(0, stem.find_last_not_of(' ') + 1);
            if (extension != "   ") {
                name += "." + extension.substr(0, extension.find_last_not_of(' ') + 1);
            }
            name = path + name;
            const u16 first = load_le<u16>(&entry[0x1A]);
            const std::size_t size = load_le<u32>(&entry[0x1C]);
            const auto clusters = first == 0 ? std::optional(std::vector<u16>{}) : chain(first);
            if (!clusters) {
                return false;
            }
            Bytes bytes = contents(*clusters);
            if ((entry[11] & kAttributeDirectory) != 0) {
                // A directory is listed too, with no contents, so that an empty one still appears
                // in the result.
                files[name] = {};
                // These entries are views into bytes, which therefore has to stay alive and
                // unchanged until the recursion returns.
                std::vector<std::span<const u8>> inner;
                for (std::size_t at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize) {
                    inner.push_back(std::span<const u8>(bytes).subspan(at, kEntrySize));
                }
                if (clusters->empty() || !directory(inner, name + "\\")) {
                    return false;
                }
                continue;
            }
            // As many clusters as the size needs, no more and no fewer.
            if ((size + layout_.cluster_size - 1) / layout_.cluster_size != clusters->size()) {
                return false;
            }
            bytes.resize(size);
            files[name] = std::move(bytes);
        }
        return true;
    }

    // Finds clusters that are marked as used though no file or directory leads to them. A cluster
    // marked bad is nonzero and unowned as well, so it fails the volume too.
    bool every_cluster_in_use_is_owned() const {
        for (std::size_t cluster = kFirstDataCluster; cluster < owner_.size(); ++cluster) {
            if (fat_entry(fat_, layout_.bits, static_cast<u16>(cluster)) != 0 && !owner_[cluster]) {
                return false;
            }
        }
        return true;
    }

    std::span<const u8> image_;
    const Layout& layout_;
    std::span<const u8> fat_;
    std::vector<bool> owner_;
};

}  // namespace

std::optional<std::map<std::string, Bytes>> fat12_all_files(std::span<const u8> image) {
    const auto layout = read_layout(image);
    if (!layout) {
        return std::nullopt;
    }
    const std::size_t fat_size = layout->fat_size;
    for (std::size_t copy = 1; copy < layout->fats; ++copy) {
        if (!std::ranges::equal(image.subspan(layout->fat, fat_size),
                                image.subspan(layout->fat + copy * fat_size, fat_size))) {
            return std::nullopt;
        }
    }
    VolumeWalk walk(image, *layout);
    if (!walk.walk()) {
        return std::nullopt;
    }
    // Moved explicitly, because a member of a local object would otherwise be copied.
    return std::move(walk.files);
}

std::size_t fat12_free_root_entries(std::span<const u8> image) {
    const auto layout = read_layout(image);
    if (!layout) {
        return 0;
    }
    std::size_t free = 0;
    for (std::size_t i = 0; i < layout->root_entries; ++i) {
        // Each slot is judged by its own first byte, those after the end mark included.
        const u8 first = image[layout->root + i * kEntrySize];
        free += first == kEndOfDirectory || first == kDeleted ? 1 : 0;
    }
    return free;
}

// Everything that can fail is settled before the first write, so false means that the image is
// unchanged. The name is not looked up: to replace a file, remove the old one first.
bool fat12_add_root_file(Bytes& image, std::string_view name, std::span<const u8> contents) {
    const auto layout = read_layout(image);
    if (!layout) {
        return false;
    }
    const std::size_t fat_size = layout->fat_size;
    const std::span<u8> fat(&image[layout->fat], fat_size);
    // The number of root entries, one past the last slot, stands for "none found" and also keeps
    // the loop going until a slot turns up.
    std::size_t slot = layout->root_entries;
    for (std::size_t i = 0; i < layout->root_entries && slot == layout->root_entries; ++i) {
        const u8 first = image[layout->root + i * kEntrySize];
        if (first == kEndOfDirectory || first == kDeleted) {
            slot = i;
        }
    }
    // The FAT may describe fewer clusters than the data area holds, or more, so the smaller number
    // counts. A 12-bit FAT of 2048 bytes has 1365 whole entries, which leaves 1363 clusters after
    // the two reserved ones.
    const std::size_t entries = layout->bits == 16 ? fat_size / 2 : fat_size * 2 / 3;
    const std::size_t clusters =
        std::min((layout->size - layout->data) / layout->cluster_size, entries - kFirstDataCluster);
    std::vector<u16> chain;
    for (u16 cluster = kFirstDataCluster;
         cluster < kFirstDataCluster + clusters && chain.size() * layout->cluster_size < contents.size();
         ++cluster) {
        if (next_cluster(fat, layout->bits, cluster) == 0) {
            chain.push_back(cluster);
        }
    }
    if (slot == layout->root_entries || chain.size() * layout->cluster_size < contents.size()) {
        return false;
    }
    // Free clusters are linked in ascending order, whether they adjoin or not. For 2500 bytes in
    // clusters of 1024 there are three: the first two point onward, the third holds the end mark
    // and 452 bytes. What its remaining bytes held before is left there.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const u16 last = layout->bits == 16 ? 0xFFFF : 0xFFF;
        set_next_cluster(fat, layout->bits, chain[i], i + 1 < chain.size() ? chain[i + 1] : last);
        const std::size_t from = i * layout->cluster_size;
        const auto part = contents.subspan(from, std::min(layout->cluster_size, contents.size() - from));
        std::ranges::copy(part, &image[layout->data + (chain[i] - kFirstDataCluster) * layout->cluster_size]);
    }
    mirror_fat(image, *layout);
    const std::span<u8> entry(&image[layout->root + slot * kEntrySize], kEntrySize);
    std::ranges::fill(entry, 0);
    std::ranges::copy(entry_name(name), entry.begin());
    entry[11] = 0x20;                     // archive
    store_le<u16>(&entry[0x18], 0x0021);  // 1 January 1980
    // A file without contents owns no cluster, which the directory shows by a first cluster of 0.
    store_le<u16>(&entry[0x1A], chain.empty() ? 0 : chain.front());
    store_le<u32>(&entry[0x1C], static_cast<u32>(contents.size()));
    return true;
}

bool fat12_remove_root_file(Bytes& image, std::string_view name) {
    const auto layout = read_layout(image);
    const auto found = layout ? root_entry(image, *layout, name) : std::nullopt;
    if (!found) {
        return false;
    }
    // root_entry gives a read-only view; its distance from the start of the image leads to the
    // same 32 bytes for writing.
    const std::span<u8> entry(&image[static_cast<std::size_t>(found->data() - image.data())], kEntrySize);
    const std::span<u8> fat(&image[layout->fat], layout->fat_size);
    for (u16 cluster = load_le<u16>(&entry[0x1A]);
         cluster >= kFirstDataCluster && cluster < kFirstDataCluster + layout->clusters;) {
        // The link has to be read before its entry is cleared, or the rest of the chain would be
        // lost. The end of the chain becomes 0, which ends the loop, as does a link back to a
        // cluster already freed.
        const u16 next = next_cluster(fat, layout->bits, cluster);
        set_next_cluster(fat, layout->bits, cluster, 0);
        cluster = next == kLastCluster ? 0 : next;
    }
    mirror_fat(image, *layout);
    // Only the first byte of the name changes; the other fields and the file's data stay until
    // something reuses them.
    entry[0] = kDeleted;
    return true;
}

}  // namespace mge::test
