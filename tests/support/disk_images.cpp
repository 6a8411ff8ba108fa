// The layouts are written out here by their offsets, so that the tests share no record with the readers.

#include "support/disk_images.h"

#include <algorithm>
#include <bit>

namespace mge::test {

namespace {

constexpr u32 kCdSectorSize = 2048;
// A raw sector of a data track: 12 bytes of sync and 4 of header before its 2048, then the error codes.
constexpr std::size_t kRawCdSectorSize = 2352;
constexpr std::size_t kRawCdDataOffset = 16;

// A D88 image: a header, with the track table at its end, then each sector behind a header of its own.
constexpr std::size_t kD88TrackTable = 32;
constexpr std::size_t kD88SectorHeaderSize = 16;

void append(Bytes& bytes, std::span<const u8> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void put_text(Bytes& bytes, std::size_t offset, std::string_view text) {
    // Writes over bytes that are already there, without a closing zero; the text has to fit.
    std::ranges::copy(text, &bytes[offset]);
}

}  // namespace

Bytes disk_contents(const DiskShape& shape, std::span<const u8> start) {
    Bytes contents(shape.size());
    // The pattern starts from the same value on each call, so equal arguments give equal contents,
    // and a test can build the expected bytes anew.
    u32 noise = 1;
    for (std::size_t i = 0; i + sizeof noise <= contents.size(); i += sizeof noise) {
        noise = noise * 1664525 + 1013904223;
        store_le<u32>(&contents[i], noise);
    }
    // A `start` longer than the disk is cut off at its end.
    std::copy_n(start.begin(), std::min(start.size(), contents.size()), contents.begin());
    return contents;
}

Bytes slice(std::span<const u8> bytes, std::size_t offset, std::size_t size) {
    // The range has to lie within `bytes`; subspan does not check it.
    const auto part = bytes.subspan(offset, size);
    return {part.begin(), part.end()};
}

Bytes patched(Bytes bytes, std::size_t offset, std::span<const u8> replacement) {
    std::ranges::copy(replacement, &bytes[offset]);
    return bytes;
}

Bytes patched32(Bytes bytes, std::size_t offset, u32 value) {
    return patched(std::move(bytes), offset, bytes_of(value));
}

Bytes make_fdi(const DiskShape& shape, std::span<const u8> start) {
    // Eight 32-bit fields from offset 0, so the header size stands at 8, the size of the contents
    // at 12 and the cylinders at 28. The rest of the 4096 bytes stays zero.
    const std::array<u32, 8> fields{0,
                                    shape.device,
                                    kFdiHeaderSize,
                                    static_cast<u32>(shape.size()),
                                    shape.sector_size,
                                    shape.sectors,
                                    shape.surfaces,
                                    shape.cylinders};
    Bytes image(kFdiHeaderSize);
    std::ranges::copy(bytes_of(fields), image.begin());
    append(image, disk_contents(shape, start));
    return image;
}

Bytes make_hdi(const DiskShape& shape, std::span<const u8> start) {
    // The header has the same fields and size in both formats; a hard disk's shape just leaves the
    // device at 0.
    return make_fdi(shape, start);
}

Bytes make_thd(const DiskShape& shape, std::span<const u8> start) {
    Bytes image(kThdHeaderSize);
    // Only the cylinders are recorded, so a reader has to take surfaces, sectors and sector size
    // for granted, and the shape must have the usual ones.
    store_le<u16>(image.data(), shape.cylinders);
    append(image, disk_contents(shape, start));
    return image;
}

Bytes make_nhd(const DiskShape& shape, std::span<const u8> start) {
    Bytes image(kNhdHeaderSize);
    put_text(image, 0, "T98HDDIMAGE.R0");
    // The header size and the cylinders take 32 bits, the three fields after them 16 each.
    store_le<u32>(&image[0x110], kNhdHeaderSize);
    store_le<u32>(&image[0x114], shape.cylinders);
    store_le<u16>(&image[0x118], shape.surfaces);
    store_le<u16>(&image[0x11A], shape.sectors);
    store_le<u16>(&image[0x11C], shape.sector_size);
    append(image, disk_contents(shape, start));
    return image;
}

Bytes D88Disk::bytes() const {
    // With the usual 164 entries the header is 32 + 4 * 164 = 688 bytes long. `tracks` must not be
    // longer than the table, or the entries would run into the sectors.
    Bytes image(kD88TrackTable + 4 * table_entries);
    put_text(image, 0, "TEST DISK");
    image[26] = protect ? 0x10 : 0;
    image[27] = type;
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        if (!tracks[index].empty()) {
            // Stored before the track's sectors are appended, while the image's size is still the
            // place of its first sector header. An absent track keeps 0, which d88_contents skips.
            store_le<u32>(&image[kD88TrackTable + 4 * index], image.size());
        }
        for (const D88Sector& sector : tracks[index]) {
            std::array<u8, kD88SectorHeaderSize> header{};
            std::ranges::copy(sector.id, header.begin());
            // Each sector header repeats the number of sectors in its track.
            store_le<u16>(&header[4], tracks[index].size());
            header[6] = sector.fm ? 0x40 : 0;
            header[8] = sector.status;
            header[13] = sector.mode_144;
            store_le<u16>(&header[14], sector.data.size());
            append(image, header);
            append(image, sector.data);
        }
    }
    // The size of the whole image is known only once the last sector is in.
    store_le<u32>(&image[28], image.size());
    return image;
}

D88Disk d88_disk(const DiskShape& shape, std::span<const u8> start) {
    const bool is_144 = shape.device == kFloppy144.device;
    // The N of a sector's ID, where the size is 128 << N: 1024 / 128 = 8 gives 3, and 256 gives 1.
    const auto length_code = static_cast<u8>(std::countr_zero(shape.sector_size / 128));
    const Bytes contents = disk_contents(shape, start);
    D88Disk disk;
    disk.type = shape.device == kFloppy2D.device    ? 0x00
                : shape.device == kFloppy2DD.device ? 0x10
                                                    : 0x20 | is_144;
    // Two places for each cylinder whatever the surfaces are, so with one surface the odd ones
    // stay empty.
    disk.tracks.resize(shape.cylinders * 2);
    for (u8 cylinder = 0; cylinder < shape.cylinders; ++cylinder) {
        for (u8 head = 0; head < shape.surfaces; ++head) {
            for (u8 r = 1; r <= shape.sectors; ++r) {
                // R counts from 1 and offset from 0: on a 2HD disk, cylinder 1, head 0, R 3 lies
                // at ((1 * 2 + 0) * 8 + 2) * 1024 = 18432.
                const u8* const data = &contents[shape.offset(cylinder, head, r - 1)];
                disk.tracks[cylinder * 2 + head].push_back({.id = {cylinder, head, r, length_code},
                                                            .data = Bytes(data, data + shape.sector_size),
                                                            .mode_144 = is_144});
            }
        }
    }
    return disk;
}

Bytes d88_contents(std::span<const u8> image, const DiskShape& shape) {
    Bytes contents(shape.size());
    // Table entries are taken as cylinder x surfaces + head, which is the order of D88Disk for
    // shapes with two surfaces.
    for (u32 track = 0; track < shape.cylinders * shape.surfaces; ++track) {
        const std::size_t entry = kD88TrackTable + 4 * std::size_t{track};
        // An entry of 0, or one that lies beyond the image, leaves the track's contents as zeros.
        std::size_t at = entry + 4 <= image.size() ? load_le<u32>(&image[entry]) : 0;
        for (u32 sector = 0; at != 0 && sector < shape.sectors && at + kD88SectorHeaderSize <= image.size();
             ++sector) {
            const u8 r = image[at + 2];
            const std::size_t size = load_le<u16>(&image[at + 14]);
            const std::size_t data = at + kD88SectorHeaderSize;
            // R decides where a sector goes, not its place in the track. One with a foreign R,
            // another size or data cut short is left out, but the walk still steps over it by the
            // size in its header.
            if (r >= 1 && r <= shape.sectors && size == shape.sector_size && data + size <= image.size()) {
                const auto [cylinder, head] = std::pair(track / shape.surfaces, track % shape.surfaces);
                std::copy_n(&image[data], size, &contents[shape.offset(cylinder, head, r - 1)]);
            }
            at = data + size;
        }
    }
    return contents;
}

Bytes make_d88(const DiskShape& shape, std::span<const u8> start) {
    return d88_disk(shape, start).bytes();
}

Bytes make_image(std::string_view name, const DiskShape& shape, std::span<const u8> start) {
    using Builder = Bytes (*)(const DiskShape&, std::span<const u8>);
    constexpr std::pair<std::string_view, Builder> kBuilders[] = {
        {".d88", make_d88}, {".fdi", make_fdi}, {".thd", make_thd}, {".nhd", make_nhd}, {".hdi", make_hdi}};
    for (const auto& [extension, build] : kBuilders) {
        // The case of the extension counts: "A.D88" gives a headerless image.
        if (name.ends_with(extension)) {
            return build(shape, start);
        }
    }
    return disk_contents(shape, start);
}

Bytes make_iso(u32 sectors) {
    constexpr std::size_t kDescriptor = 16 * kCdSectorSize;
    Bytes image = disk_contents({1, 1, sectors, kCdSectorSize});
    // The volume descriptor of ISO 9660 lies in sector 16, at byte 32768: type 1, the identifier
    // CD001, version 1. The escape ends before the C, which is no octal digit.
    put_text(image, kDescriptor, "\1CD001\1");
    store_le<u16>(&image[kDescriptor + 128], kCdSectorSize);
    return image;
}

Bytes make_raw_cd(u32 sectors) {
    const Bytes iso = make_iso(sectors);
    // What surrounds the data is plain filler and no real sync or error code, so a reader has to
    // go by offsets: the data of sector 1 begins at 2352 + 16 = 2368.
    Bytes image(std::size_t{sectors} * kRawCdSectorSize, 0xEC);
    for (std::size_t sector = 0; sector < sectors; ++sector) {
        std::copy_n(&iso[sector * kCdSectorSize], kCdSectorSize,
                    &image[sector * kRawCdSectorSize + kRawCdDataOffset]);
    }
    return image;
}

std::string make_cue(std::string_view image_name) {
    // Times are minutes, seconds and frames of 1/75 s, so 01:00:00 is sector 60 * 75 = 4500 and
    // 01:02:00 is 150 further on.
    return "FILE \"" + std::string(image_name) +
           "\" BINARY\r\n"
           "  TRACK 01 MODE1/2352\r\n"
           "    INDEX 01 00:00:00\r\n"
           "  TRACK 02 AUDIO\r\n"
           "    INDEX 00 01:00:00\r\n"
           "    INDEX 01 01:02:00\r\n";
}

}  // namespace mge::test
