// The hard-disk functions of INT 1Bh. They reach the images directly and raise no interrupt.
//
// AH command, AL device address, BX bytes (0 for 64 KB), ES:BP buffer. A sector is named by CX cylinder,
// DH head and DL sector, or by its number in DL:CX.

#include "firmware/hard_disk_bios.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "firmware/work_area.h"
#include "storage/sxsi.h"

namespace mge {

namespace {

enum class Function : u8 {
    Verify = 0x1,
    Initialise = 0x3,
    Sense = 0x4,
    Write = 0x5,
    Read = 0x6,
    Recalibrate = 0x7,
    Format = 0xD,
    Retract = 0xF,
};
constexpr u8 kSenseGeometry = 0x84;
constexpr u8 kFormatWholeDrive = 0x80;

constexpr u32 kMaxSectorSize = 1024;

constexpr u16 kEquipmentHardDisk0 = 0x0100;

std::optional<u32> bios_sasi_address(const SxsiGeometry& disk) {
    if (disk.sector_size > kMaxSectorSize) {
        return std::nullopt;
    }
    if ((cpu.al() & kHardDiskByCylinder) == 0) {
        const u32 sector = u32{cpu.dl()} << 16 | cpu.cx();
        return sector < disk.total_sectors ? std::optional(sector) : std::nullopt;
    }
    if (cpu.dl() >= disk.sectors || cpu.dh() >= disk.surfaces || cpu.cx() >= disk.cylinders) {
        return std::nullopt;
    }
    return (u32{cpu.cx()} * disk.surfaces + cpu.dh()) * disk.sectors + cpu.dl();
}

using MoveSector = DiskStatus (*)(u32 sector, u32 address, std::span<u8> buffer);

DiskStatus transfer(const SxsiGeometry& disk, MoveSector move) {
    const auto first = bios_sasi_address(disk);
    if (!first) {
        return DiskStatus::BadAddress;
    }
    const u32 total = cpu.bx() != 0 ? cpu.bx() : kSegmentSize;
    const u32 address = linear_address(cpu.es(), cpu.bp());
    std::array<u8, kMaxSectorSize> buffer{};
    DiskStatus status = DiskStatus::Ok;
    for (u32 done = 0, sector = *first; done < total && !is_error(status); done += disk.sector_size) {
        const u32 size = std::min<u32>(total - done, disk.sector_size);
        status = move(sector++, address + done, std::span(buffer).first(size));
    }
    return status;
}

DiskStatus bios_sasi_read(const SxsiGeometry& disk) {
    return transfer(disk, [](u32 sector, u32 address, std::span<u8> buffer) {
        const DiskStatus status = sxsi_read_sectors(cpu.al(), sector, buffer);
        if (!is_error(status)) {
            mem_write_linear_block(address, buffer);
        }
        return status;
    });
}

// The drive reads the sectors and checks them, and moves nothing: sectors that a read would refuse fail the
// same way, and a program that finds the end of a disk by verifying finds it.
DiskStatus bios_sasi_verify(const SxsiGeometry& disk) {
    return transfer(disk, [](u32 sector, u32, std::span<u8> buffer) {
        return sxsi_read_sectors(cpu.al(), sector, buffer);
    });
}

DiskStatus bios_sasi_write(const SxsiGeometry& disk) {
    return transfer(disk, [](u32 sector, u32 address, std::span<u8> buffer) {
        mem_read_linear_block(address, buffer);
        return sxsi_write_sectors(cpu.al(), sector, buffer);
    });
}

DiskStatus bios_sasi_format(const SxsiGeometry& disk) {
    if ((cpu.ah() & kFormatWholeDrive) != 0) {
        return DiskStatus::BadAddress;
    }
    // Named by number, DL is the high byte of the number, and a track starts at a multiple of its length.
    const bool by_cylinder = (cpu.al() & kHardDiskByCylinder) != 0;
    if (by_cylinder && cpu.dl() != 0) {
        return DiskStatus::NotTrackStart;
    }
    const auto sector = bios_sasi_address(disk);
    if (!sector) {
        return DiskStatus::BadAddress;
    }
    return by_cylinder || *sector % disk.sectors == 0 ? sxsi_format_track(cpu.al(), *sector)
                                                      : DiskStatus::NotTrackStart;
}

DiskStatus bios_sasi_init() {
    u16 equipment = mem_read16(work::kDiskEquipment) & ~work::kDiskEquipmentHardDisks;
    for (u8 unit = 0; unit < kBiosHardDisks; ++unit) {
        if (sxsi_get_device(unit)->connected) {
            equipment |= kEquipmentHardDisk0 << unit;
        }
    }
    mem_write16(work::kDiskEquipment, equipment);
    return DiskStatus::Ok;
}

// Both senses answer the drive type in the low nibble of AH: one of the standard SASI drives, from 5 MB to
// 40 MB, which the DOS of those drives tells their geometry by, or 0Fh for any other. A CD's media type says
// which kinds of track it holds, and is no drive type: read as one it would make a disc a 5 MB drive, or,
// with audio tracks, fail the sense.
DiskStatus bios_sasi_sense(const SxsiDevice& device) {
    const SxsiGeometry& disk = device.geometry;
    if (cpu.ah() == kSenseGeometry) {
        cpu.bx() = disk.sector_size;
        cpu.cx() = disk.cylinders;
        cpu.dh() = disk.surfaces;
        cpu.dl() = disk.sectors;
    }
    return device.kind == SxsiDeviceKind::HardDisk ? DiskStatus{disk.media_type}
                                                   : DiskStatus{kSxsiOtherDriveType};
}

}  // namespace

bool bios_sasi_serves(u8 device_number) {
    const SxsiDevice* const device = sxsi_get_device(device_number);
    return (machine_settings.disk_interface & kDiskInterfaceSasi) != 0 && device != nullptr &&
           device->connected && device->geometry.sector_size <= kMaxSectorSize;
}

// A unit without an image answers as a drive that is not there does, not ready, to every function: with the
// zero geometry of an empty device record it would sense as a disk of no size, and software that finds its
// disks by sensing each unit would take it for one.
DiskStatus bios_sasi_service() {
    const SxsiDevice* const device = sxsi_get_device(cpu.al());
    if ((machine_settings.disk_interface & kDiskInterfaceSasi) == 0 || device == nullptr ||
        !device->connected) {
        return DiskStatus::NotReady;
    }
    switch (static_cast<Function>(cpu.ah() & kDiskFunctionMask)) {
        case Function::Verify:
            return bios_sasi_verify(device->geometry);
        case Function::Recalibrate:
        case Function::Retract:
            return DiskStatus::Ok;
        case Function::Initialise:
            return bios_sasi_init();
        case Function::Sense:
            return bios_sasi_sense(*device);
        case Function::Write:
            return bios_sasi_write(device->geometry);
        case Function::Read:
            return bios_sasi_read(device->geometry);
        case Function::Format:
            return bios_sasi_format(device->geometry);
    }
    return DiskStatus::EquipmentCheck;
}

}  // namespace mge
