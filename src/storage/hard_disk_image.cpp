// Hard-disk images. Nothing is cached: a sector that was written is in the file.

#include "storage/hard_disk_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <optional>

#include "base/numeric.h"
#include "storage/geometry_header.h"

namespace mge {

namespace {

// Turns the headers of three image formats into one geometry and serves sector requests from it.
// hdimg_open reads the header by file extension, checks its ranges, and only then fills in the
// device's file, geometry and handlers. Later requests arrive through those handlers, which find a
// sector's place in the file from the geometry alone. Writing and formatting both pass through
// begin_write, so neither can make the file grow.
constexpr u32 kMaxCylinders = 65535;
constexpr u32 kMaxSurfaces = 255;
constexpr u32 kMaxSectorsPerTrack = 255;
constexpr u32 kMaxSectorSize = 32768;
// The largest product is 65535 x 255 x 255 = 4,261,413,375, so the 32-bit multiplication for
// total_sectors in hdimg_open cannot overflow.
static_assert(u64{kMaxCylinders} * kMaxSurfaces * kMaxSectorsPerTrack <= 0xFFFFFFFF,
              "sector numbers have 32 bits");

constexpr u8 kFormatFill = 0xE5;

// Every SASI drive has this track.
constexpr u32 kSasiSectors = 33;
constexpr u32 kSasiSectorSize = 256;

struct SasiDrive {
    u8 surfaces;
    u16 cylinders;
};

// By drive type, from 5 MB to 40 MB.
constexpr std::array<SasiDrive, 7> kSasiDrives{
    {{4, 153}, {4, 310}, {6, 310}, {8, 310}, {4, 615}, {6, 615}, {8, 615}}};

constexpr u32 kThdHeaderSize = 256;
constexpr u32 kThdSurfaces = 8;

// The first two fields take 15 + 257 = 272 bytes, a multiple of four, so header_size needs no
// padding before it and the struct matches the file byte for byte.
struct NhdHeader {
    std::array<char, 15> signature;
    std::array<u8, 0x101> comment;
    u32 header_size;
    u32 cylinders;
    u16 surfaces;
    u16 sectors;
    u16 sector_size;
    std::array<u8, 0xE2> reserved;
};
static_assert(sizeof(NhdHeader) == 512 && offsetof(NhdHeader, header_size) == 0x110,
              "read as it stands in the file");

// Fourteen characters and the terminating zero: the comparison in read_header covers that zero
// too.
constexpr std::array<char, 15> kNhdSignature{"T98HDDIMAGE.R0"};

// All three formats, in the terms of an hdi header. Sector 0 may not lie over the fields that describe it.
std::optional<GeometryHeader> read_header(const HostFile& file, std::string_view extension) {
    if (str_equal_nocase(extension, "thd")) {
        if (u16 cylinders = 0; hf_read_at(file, 0, bytes_of(cylinders))) {
            // This format stores nothing but a cylinder count, in its first two bytes; the rest of
            // the shape is fixed.
            return {{0, 0, kThdHeaderSize, 0, kSasiSectorSize, kSasiSectors, kThdSurfaces, cylinders}};
        }
    } else if (str_equal_nocase(extension, "nhd")) {
        // The header must reach at least to the reserved area, 286 bytes in, so that the first
        // sector cannot overlap the sector size field.
        if (NhdHeader nhd{}; hf_read_at(file, 0, bytes_of(nhd)) && nhd.signature == kNhdSignature &&
                             nhd.header_size >= offsetof(NhdHeader, reserved)) {
            return {{0, 0, nhd.header_size, 0, nhd.sector_size, nhd.sectors, nhd.surfaces, nhd.cylinders}};
        }
    } else if (str_equal_nocase(extension, "hdi")) {
        if (GeometryHeader hdi{}; hf_read_at(file, 0, bytes_of(hdi)) && hdi.header_size >= sizeof hdi) {
            return hdi;
        }
    }
    return std::nullopt;
}

// These limits also make the narrowing casts in hdimg_open lossless. A sector size must be a power
// of two: 512 passes, 768 does not.
bool is_usable(const GeometryHeader& header) {
    return is_between(header.cylinders, 1U, kMaxCylinders) && is_between(header.surfaces, 1U, kMaxSurfaces) &&
           is_between(header.sectors, 1U, kMaxSectorsPerTrack) &&
           is_between(header.sector_size, 1U, kMaxSectorSize) && std::has_single_bit(header.sector_size);
}

// The result is the index in kSasiDrives. 8 surfaces and 310 cylinders, with 33 sectors of 256
// bytes, give 3; the same shape with 512-byte sectors gives kSxsiOtherDriveType.
u8 hdimg_media_type(const GeometryHeader& header) {
    const auto* const drive = std::ranges::find_if(kSasiDrives, [&](const SasiDrive& candidate) {
        return candidate.surfaces == header.surfaces && candidate.cylinders == header.cylinders;
    });
    const bool is_sasi =
        header.sector_size == kSasiSectorSize && header.sectors == kSasiSectors && drive != kSasiDrives.end();
    return is_sasi ? static_cast<u8>(drive - kSasiDrives.begin()) : kSxsiOtherDriveType;
}

// Widened before multiplying, as an image may exceed 4 GB. With a 256-byte header and 256-byte
// sectors, sector 10 lies at 256 + 2560 = 2816.
u64 sector_offset(const SxsiDevice& device, u32 sector) {
    return device.geometry.header_size + u64{sector} * device.geometry.sector_size;
}

// A write reaches neither beyond the last sector nor beyond the end of a file that was cut short.
DiskStatus begin_write(SxsiDevice& device, u32 sector, u64 bytes) {
    if (const DiskStatus status = sxsi_begin_transfer(device, sector); is_error(status)) {
        return status;
    }
    // Charged before the range check, so a write refused below is charged as well.
    sxsi_charge_transfer(bytes);
    // The whole transfer must fit, or nothing is written. With 1000 sectors of 256 bytes behind a
    // 256-byte header the limit is 256,256; two sectors from number 999 would end at 256,512 and
    // are refused.
    const u64 end = std::min(hf_get_size(device.file), sector_offset(device, device.geometry.total_sectors));
    return sector_offset(device, sector) + bytes <= end ? DiskStatus::Ok : DiskStatus::NotWritable;
}

// Takes the path from the device. hdimg_open does not store it there, so it must have been set by
// the time this is called.
bool hdimg_reopen(SxsiDevice& device) {
    device.file = hf_open(device.path);
    return device.file != nullptr;
}

DiskStatus hdimg_read(SxsiDevice& device, u32 sector, std::span<u8> buffer) {
    if (const DiskStatus status = sxsi_begin_transfer(device, sector); is_error(status)) {
        return status;
    }
    sxsi_charge_transfer(buffer.size());
    return hf_read_at(device.file, sector_offset(device, sector), buffer) ? DiskStatus::Ok
                                                                          : DiskStatus::BadAddress;
}

DiskStatus hdimg_write(SxsiDevice& device, u32 sector, std::span<const u8> data) {
    if (const DiskStatus status = begin_write(device, sector, data.size()); is_error(status)) {
        return status;
    }
    return hf_write_at(device.file, sector_offset(device, sector), data) ? DiskStatus::Ok
                                                                         : DiskStatus::NotWritable;
}

// Fills one track's worth of sectors, beginning with this one.
DiskStatus hdimg_format(SxsiDevice& device, u32 sector) {
    const u32 track_size = u32{device.geometry.sectors} * device.geometry.sector_size;
    if (const DiskStatus status = begin_write(device, sector, track_size); is_error(status)) {
        return status;
    }
    std::array<u8, 256> filler{};
    filler.fill(kFormatFill);
    for (u32 done = 0; done < track_size; done += filler.size()) {
        // The last piece may be shorter: 33 sectors of 128 bytes make 4224 bytes, which is 16 full
        // pieces and one of 128.
        const auto piece = std::span(filler).first(std::min<std::size_t>(filler.size(), track_size - done));
        if (!hf_write_at(device.file, sector_offset(device, sector) + done, piece)) {
            // Pieces already written stay filled; nothing is rolled back.
            return DiskStatus::NotWritable;
        }
    }
    return DiskStatus::Ok;
}

void hdimg_close(SxsiDevice& device) {
    hf_close(device.file);
}

}  // namespace

bool hdimg_open(SxsiDevice& device, std::string_view path) {
    HostFile file = hf_open(path);
    const auto header = read_header(file, path_extension(path));
    if (!header || !is_usable(*header)) {
        return false;
    }
    // Nothing in the device changes before this point, so a rejected image leaves it as it was.
    device.file = std::move(file);
    device.geometry = {
        .total_sectors = header->cylinders * header->surfaces * header->sectors,
        .cylinders = static_cast<u16>(header->cylinders),
        .sector_size = static_cast<u16>(header->sector_size),
        .sectors = static_cast<u8>(header->sectors),
        .surfaces = static_cast<u8>(header->surfaces),
        .media_type = hdimg_media_type(*header),
        .header_size = header->header_size,
    };
    device.handlers = {.reopen = hdimg_reopen,
                       .read = hdimg_read,
                       .write = hdimg_write,
                       .format = hdimg_format,
                       .close = hdimg_close};
    return true;
}

}  // namespace mge
