// Builders of disk images. A disk is a shape and its contents: all sectors one after another.
//
//     const std::string path = rig.dir.put("boot.d88", make_d88(kFloppy2HD, guest_program("boot_report")));
//
// Every builder takes the first bytes of the contents, boot code as a rule, and fills the rest with the
// pattern of disk_contents. Boot code runs at offset 0; only its first 1024 or 512 bytes are loaded.

#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"

namespace mge::test {

struct DiskShape {
    u32 cylinders;
    u32 surfaces;
    u32 sectors;
    u32 sector_size;
    u8 device = 0;  // a floppy's BIOS address, which says what medium it is

    [[nodiscard]] constexpr u64 size() const { return offset(cylinders, 0, 0); }
    // Where a sector lies in the contents. `index` counts from 0: a floppy's R less one.
    [[nodiscard]] constexpr u64 offset(u32 cylinder, u32 head, u32 index) const {
        return ((u64{cylinder} * surfaces + head) * sectors + index) * sector_size;
    }
};

// The first three are also the sizes of headerless images.
constexpr DiskShape kFloppy2HD{77, 2, 8, 1024, 0x90};
constexpr DiskShape kFloppy2HC{80, 2, 15, 512, 0x90};
constexpr DiskShape kFloppy144{80, 2, 18, 512, 0x30};
constexpr DiskShape kFloppy2DD{80, 2, 9, 512, 0x70};
constexpr DiskShape kFloppy2D{40, 2, 16, 256, 0x50};
constexpr DiskShape kSmallHardDisk{4, 8, 33, 256};  // the only kind of track that thd has

// `start`, then a pattern in which no two sectors are alike. As it is, this is a headerless floppy image.
Bytes disk_contents(const DiskShape& shape, std::span<const u8> start = {});

// `size` bytes from `offset` on.
Bytes slice(std::span<const u8> bytes, std::size_t offset, std::size_t size);
// A copy with other bytes at `offset`.
Bytes patched(Bytes bytes, std::size_t offset, std::span<const u8> replacement);
Bytes patched32(Bytes bytes, std::size_t offset, u32 value);

constexpr std::size_t kFdiHeaderSize = 4096;
constexpr std::size_t kHdiHeaderSize = kFdiHeaderSize;
constexpr std::size_t kThdHeaderSize = 256;
constexpr std::size_t kNhdHeaderSize = 512;

Bytes make_fdi(const DiskShape& shape, std::span<const u8> start = {});
Bytes make_d88(const DiskShape& shape, std::span<const u8> start = {});
Bytes make_thd(const DiskShape& shape, std::span<const u8> start = {});
Bytes make_nhd(const DiskShape& shape, std::span<const u8> start = {});
Bytes make_hdi(const DiskShape& shape, std::span<const u8> start = {});

// The image that the name's extension calls for; a headerless one for any other.
Bytes make_image(std::string_view name, const DiskShape& shape, std::span<const u8> start = {});

// A D88 disk sector by sector, for the odd ones.
struct D88Sector {
    std::array<u8, 4> id;  // C, H, R, N
    Bytes data;
    bool fm = false;
    u8 status = 0;
    u8 mode_144 = 0;
};

using D88Track = std::vector<D88Sector>;

struct D88Disk {
    u8 type = 0x20;
    bool protect = false;
    std::vector<D88Track> tracks;  // by cylinder x 2 + head; an empty one is absent
    u32 table_entries = 164;

    [[nodiscard]] Bytes bytes() const;
};

D88Disk d88_disk(const DiskShape& shape, std::span<const u8> start = {});

// The contents of a D88 image of that shape, as a guest wrote them: each track's sectors in the order of
// their R, the bytes that the table or a header leaves out as zeros.
Bytes d88_contents(std::span<const u8> image, const DiskShape& shape);

// An ISO image, of at least 17 sectors, and the raw image of the same disc.
Bytes make_iso(u32 sectors);
Bytes make_raw_cd(u32 sectors);
// A data track, and an audio track whose gap begins at sector 4500 and whose music at 4650.
std::string make_cue(std::string_view image_name);

}  // namespace mge::test
