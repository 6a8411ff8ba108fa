// The table of hard disks and CD-ROMs.

#include "storage/sxsi.h"

#include <array>

#include "core/cpu/cpu.h"
#include "storage/hard_disk_image.h"

namespace mge {

namespace {

// Keeps a fixed table of devices and passes sector requests to the handlers of the addressed one.
// sxsi_open_image lets the opener for the device's kind attach an image, and sxsi_disconnect
// undoes that. Being connected and being open are separate states: sxsi_close_files ends only the
// second, and sxsi_ensure_open restores it through the reopen handler.
std::array<SxsiDevice, kSxsiDeviceCount> devices;

void close_file(SxsiDevice& device) {
    if (device.open) {
        // Cleared along with the call, so that close runs once for each time the file was opened.
        device.open = false;
        device.handlers.close(device);
    }
}

}  // namespace

void sxsi_init_table() {
    for (u8 number = 0; number < kSxsiDeviceCount; ++number) {
        devices[number] = {};
        devices[number].number = number;
    }
}

void sxsi_disconnect(SxsiDevice& device) {
    close_file(device);
    // The handlers must still be the image's own here; the defaults put in below do nothing on
    // destroy. On a device without an image those defaults make the whole call harmless to repeat.
    device.handlers.destroy(device);
    device.connected = false;
    device.handlers = {};
    device.geometry = {};
}

void sxsi_disconnect_drive(u8 number) {
    if (SxsiDevice* const device = sxsi_get_device(number)) {
        sxsi_disconnect(*device);
    }
}

void sxsi_disconnect_all() {
    std::ranges::for_each(devices, sxsi_disconnect);
}

void sxsi_close_files() {
    std::ranges::for_each(devices, close_file);
}

bool sxsi_ensure_open(SxsiDevice& device) {
    device.open = device.open || device.handlers.reopen(device);
    return device.open;
}

SxsiDevice* sxsi_get_device(u8 number) {
    const unsigned unit = number & kSxsiUnitMask;
    // Only the unit and the SCSI bit count: 80h and 00h both give device 0, 84h is beyond the
    // table, and A0h is refused for its SCSI bit.
    return (number & kSxsiScsi) == 0 && unit < kSxsiDeviceCount ? &devices[unit] : nullptr;
}

std::string_view sxsi_get_image_path(u8 number) {
    const SxsiDevice* const device = sxsi_get_device(number);
    return device != nullptr && device->connected ? device->path.view() : std::string_view{};
}

bool sxsi_set_kind(u8 number, SxsiDeviceKind kind) {
    SxsiDevice* const device = sxsi_get_device(number);
    // Setting the kind that the device already has keeps its image attached.
    if (device != nullptr && device->kind != kind) {
        sxsi_disconnect(*device);
        device->kind = kind;
    }
    return device != nullptr;
}

SxsiDeviceKind sxsi_get_kind(u8 number) {
    const SxsiDevice* const device = sxsi_get_device(number);
    return device != nullptr ? device->kind : SxsiDeviceKind::None;
}

bool sxsi_open_image(u8 number, std::string_view path) {
    SxsiDevice* const device = sxsi_get_device(number);
    if (device == nullptr || path.empty()) {
        return false;
    }
    // The old image goes before the new one is tried, so a failed open leaves the device
    // disconnected. An empty path has returned above and changes nothing.
    sxsi_disconnect(*device);
    const bool opened = (device->kind == SxsiDeviceKind::HardDisk && hdimg_open(*device, path)) ||
                        (device->kind == SxsiDeviceKind::CdRom && cdimg_open(*device, path));
    if (opened) {
        device->path.assign(path);
        device->connected = true;
        device->open = true;
    }
    return opened;
}

DiskStatus sxsi_read_sectors(u8 number, u32 sector, std::span<u8> buffer) {
    SxsiDevice* const device = sxsi_get_device(number);
    return device != nullptr ? device->handlers.read(*device, sector, buffer) : DiskStatus::NotReady;
}

DiskStatus sxsi_write_sectors(u8 number, u32 sector, std::span<const u8> data) {
    SxsiDevice* const device = sxsi_get_device(number);
    return device != nullptr ? device->handlers.write(*device, sector, data) : DiskStatus::NotReady;
}

DiskStatus sxsi_format_track(u8 number, u32 sector) {
    SxsiDevice* const device = sxsi_get_device(number);
    return device != nullptr ? device->handlers.format(*device, sector) : DiskStatus::NotReady;
}

DiskStatus sxsi_begin_transfer(SxsiDevice& device, u32 sector) {
    if (!sxsi_ensure_open(device)) {
        return DiskStatus::NotReady;
    }
    // Sectors count from 0: with 1000 in total, 999 passes and 1000 does not. The length of the
    // transfer is not looked at here.
    return sector < device.geometry.total_sectors ? DiskStatus::Ok : DiskStatus::EquipmentCheck;
}

void sxsi_charge_transfer(std::size_t bytes) {
    cpu.remaining_clocks -= static_cast<s32>(bytes);
}

}  // namespace mge
