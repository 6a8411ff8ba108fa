// The table of hard disks and CD-ROMs. They have no emulated controller: the BIOS moves sectors through
// the handlers that the image's format has put into the device.

#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "base/host_file.h"
#include "base/types.h"
#include "storage/cd_image.h"
#include "storage/disk_status.h"

namespace mge {

constexpr unsigned kSxsiDeviceCount = 4;

// A drive number is a BIOS device address, its low nibble the unit. Bit 20h makes it a SCSI address, which
// names no device: the machine has no SCSI interface.
constexpr u8 kSxsiUnitMask = 0x0F;
constexpr u8 kSxsiScsi = 0x20;

enum class SxsiDeviceKind : u8 { None = 0, HardDisk = 1, CdRom = 2 };

struct SxsiDevice;

// As they stand, the handlers of a device without an image.
struct SxsiHandlers {
    bool (*reopen)(SxsiDevice&) = [](SxsiDevice&) { return false; };
    DiskStatus (*read)(SxsiDevice&, u32 sector, std::span<u8>) = not_ready;
    DiskStatus (*write)(SxsiDevice&, u32 sector, std::span<const u8>) = not_ready;
    DiskStatus (*format)(SxsiDevice&, u32 sector) = not_ready;
    void (*close)(SxsiDevice&) = [](SxsiDevice&) {};
    void (*destroy)(SxsiDevice&) = [](SxsiDevice&) {};

    template <typename... Data>
    static DiskStatus not_ready(SxsiDevice&, u32, Data...) {
        return DiskStatus::NotReady;
    }
};

// The drive type of a hard disk that is none of the standard SASI drives.
constexpr u8 kSxsiOtherDriveType = 0x0F;

struct SxsiGeometry {
    u32 total_sectors;
    u16 cylinders;
    u16 sector_size;
    u8 sectors;  // in a track
    u8 surfaces;
    u8 media_type;    // a hard disk's drive type, or the kinds of track on a CD
    u32 header_size;  // the bytes before sector 0
};

struct SxsiDevice {
    u8 number = 0;
    SxsiDeviceKind kind = SxsiDeviceKind::None;
    bool connected = false;  // an image is attached
    bool open = false;       // and its file is open
    SxsiHandlers handlers;
    HostFile file;                // of a hard disk
    std::unique_ptr<CdImage> cd;  // of a CD-ROM
    SxsiGeometry geometry{};
    Path path;
};

void sxsi_init_table();

// The kind and the path stay.
void sxsi_disconnect(SxsiDevice& device);
void sxsi_disconnect_drive(u8 number);
void sxsi_disconnect_all();

// Makes the files' time stamps final. The devices stay connected, and the next access opens them again.
void sxsi_close_files();
bool sxsi_ensure_open(SxsiDevice& device);

// Null, empty, false and None for a number without a device.
SxsiDevice* sxsi_get_device(u8 number);
std::string_view sxsi_get_image_path(u8 number);  // empty too when nothing is connected
bool sxsi_set_kind(u8 number, SxsiDeviceKind kind);
SxsiDeviceKind sxsi_get_kind(u8 number);

// Opens the image as what the device's kind says.
bool sxsi_open_image(u8 number, std::string_view path);

DiskStatus sxsi_read_sectors(u8 number, u32 sector, std::span<u8> buffer);
DiskStatus sxsi_write_sectors(u8 number, u32 sector, std::span<const u8> data);
DiskStatus sxsi_format_track(u8 number, u32 sector);

// For the image formats: opens the file if need be and tests the first sector of a transfer.
DiskStatus sxsi_begin_transfer(SxsiDevice& device, u32 sector);
// A transfer costs the processor one clock a byte.
void sxsi_charge_transfer(std::size_t bytes);

}  // namespace mge
