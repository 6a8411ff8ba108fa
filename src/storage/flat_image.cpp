// Flat floppy images. They store no IDs: a sector is found by where the head is and by R alone.

#include "storage/flat_image.h"

#include <bit>
#include <optional>

#include "base/host_file.h"
#include "base/numeric.h"
#include "storage/geometry_header.h"

namespace mge {

namespace {

constexpr std::array<FloppyGeometry, 3> kHeaderlessGeometries{{
    {0, 160, 15, 2, Density::High, false},  // 1.2 MB
    {0, 154, 8, 3, Density::High, false},   // 1.25 MB, the machine's own
    {0, 160, 18, 2, Density::High, true},   // 1.44 MB
}};

constexpr u32 kSurfaces = 2;
constexpr u32 kMinSectorSize = 128;
constexpr u32 kMaxSectorSize = 16384;
constexpr u32 kMaxFdiSectorsPerTrack = 255;
constexpr u32 kMaxCylinders = 127;
constexpr u32 kDeviceKind = 0xF0;  // a device address without its unit

// `sector` counts from the first of the disk.
u64 file_offset(const FloppyGeometry& geometry, u64 sector) {
    return geometry.header_size + sector * floppy_sector_size(geometry.length_code);
}

// Inserts the image if its size is exactly what the geometry needs.
bool accept(FloppyDrive& drive, const FloppyGeometry& geometry, const HostFile& file, bool read_only) {
    if (hf_get_size(file) != file_offset(geometry, u64{geometry.tracks} * geometry.sectors)) {
        return false;
    }
    drive.kind = FloppyImageKind::Flat;
    drive.protect = read_only;
    drive.geometry = geometry;
    return true;
}

std::optional<FloppyGeometry> fdi_geometry(const GeometryHeader& header) {
    if (header.header_size < sizeof header || !std::has_single_bit(header.sector_size) ||
        !is_between(header.sector_size, kMinSectorSize, kMaxSectorSize) ||
        !is_between(header.sectors, 1U, kMaxFdiSectorsPerTrack) || header.surfaces != kSurfaces ||
        !is_between(header.cylinders, 1U, kMaxCylinders)) {
        return std::nullopt;
    }
    const auto medium = [&](Density density, bool is_144) {
        return FloppyGeometry{header.header_size,
                              static_cast<u8>(header.cylinders * kSurfaces),
                              static_cast<u8>(header.sectors),
                              static_cast<u8>(std::countr_zero(header.sector_size / kMinSectorSize)),
                              density,
                              is_144};
    };
    // The type is a BIOS device address that reads such a medium, through either interface.
    switch (header.type_code & kDeviceKind) {
        case 0x10:
        case 0x70:
        case 0xF0:
            return medium(Density::Double, false);
        case 0x30:
        case 0xB0:
            return medium(Density::High, true);
        case 0x50:
        case 0xD0:
            return medium(Density::Double40Tracks, false);
        case 0x90:
            return medium(Density::High, false);
        default:
            return std::nullopt;
    }
}

bool can_read_cylinder(const FloppyDrive& drive, u8 cylinder) {
    const unsigned steps = head_steps(drive.geometry.density);
    return flatimg_check_media(drive) && drive.geometry.is_144 == fdc.in_144_mode() &&
           cylinder % steps == 0 && cylinder / steps < drive.geometry.tracks / kSurfaces;
}

// The cylinder of the disk under the head, as its IDs number it.
u8 disk_cylinder(const FloppyGeometry& geometry) {
    return static_cast<u8>(fdc.cylinder() / head_steps(geometry.density));
}

u64 current_sector_offset(const FloppyGeometry& geometry) {
    const u64 track = disk_cylinder(geometry) * kSurfaces + fdc.head;
    return file_offset(geometry, track * geometry.sectors + fdc.id.r - 1);
}

std::span<u8> sector_buffer() {
    return std::span(fdc.buffer).first(floppy_sector_size(fdc.id.n));
}

bool flatimg_check_sector(const FloppyDrive& drive) {
    if (!can_read_cylinder(drive, fdc.cylinder())) {
        return fdd_fail(DiskStatus::NoTrack);
    }
    if (fdc.id.r == 0 || fdc.id.r > drive.geometry.sectors || fdc.recording == kRecordingFm) {
        return fdd_fail(DiskStatus::NoSector);
    }
    return true;
}

}  // namespace

bool flatimg_open_by_size(FloppyDrive& drive, std::string_view path, bool read_only) {
    const HostFile file = hf_open_read(path);
    return std::ranges::any_of(kHeaderlessGeometries, [&](const FloppyGeometry& geometry) {
        return accept(drive, geometry, file, read_only);
    });
}

bool flatimg_open_fdi(FloppyDrive& drive, std::string_view path, bool read_only) {
    const HostFile file = hf_open_read(path);
    GeometryHeader header{};
    const auto geometry = hf_read_at(file, 0, bytes_of(header)) ? fdi_geometry(header) : std::nullopt;
    return geometry && accept(drive, *geometry, file, read_only);
}

void flatimg_close(FloppyDrive& drive) {
    drive.path.clear();
    drive.kind = FloppyImageKind::None;
}

bool flatimg_check_media(const FloppyDrive& drive) {
    const Density density = drive.geometry.density;
    return (density == Density::Double40Tracks ? Density::Double : density) == fdc.density;
}

bool flatimg_seek(const FloppyDrive& drive) {
    return can_read_cylinder(drive, fdc.seek_target);
}

bool flatimg_read_sector(const FloppyDrive& drive) {
    if (!flatimg_check_sector(drive)) {
        return false;
    }
    if (fdc.id.n != drive.geometry.length_code) {
        return fdd_fail(DiskStatus::NoSector);
    }
    if (!hf_read_at(hf_open_read(drive.path), current_sector_offset(drive.geometry), sector_buffer())) {
        return fdd_fail(DiskStatus::NoTrack);
    }
    fdc.bytes_left = floppy_sector_size(fdc.id.n);
    return true;
}

bool flatimg_write_sector(const FloppyDrive& drive) {
    if (!flatimg_check_sector(drive)) {
        return false;
    }
    if (drive.protect) {
        return fdd_fail(DiskStatus::NotWritable);
    }
    if (fdc.id.n != drive.geometry.length_code) {
        return fdd_fail(DiskStatus::NoSector);
    }
    const HostFile file = hf_open(drive.path);
    const u64 offset = current_sector_offset(drive.geometry);
    // A file that was cut short while inserted is not grown again by a write beyond its end: the sectors
    // there are gone, as they are on a hard disk's image.
    if (offset + sector_buffer().size() > hf_get_size(file) || !hf_write_at(file, offset, sector_buffer())) {
        return fdd_fail(DiskStatus::NoSector);
    }
    fdc.bytes_left = floppy_sector_size(fdc.id.n);
    return true;
}

// The disk turns: after the last ID comes the first again.
bool flatimg_read_next_id(const FloppyDrive& drive) {
    const FloppyGeometry& geometry = drive.geometry;
    if (fdc.recording == kRecordingFm || !can_read_cylinder(drive, fdc.cylinder())) {
        return fdd_fail(DiskStatus::NoTrack);
    }
    fdc.read_id_counter = fdc.read_id_counter < geometry.sectors ? fdc.read_id_counter + 1 : 1;
    fdc.id = {disk_cylinder(geometry), fdc.head, fdc.read_id_counter, geometry.length_code};
    return true;
}

}  // namespace mge
