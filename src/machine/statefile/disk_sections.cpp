// The disks. The file holds no image, only its path and the time of its last write, by which a check can
// tell that the guest's idea of the disk may be out of date.

#include <algorithm>
#include <memory>
#include <string>

#include "machine/statefile/sections.h"
#include "storage/d88_image.h"
#include "storage/disk_binding.h"
#include "storage/floppy_drive.h"
#include "storage/sxsi.h"

namespace mge {

namespace {

struct ImageReference {
    Path path;                 // empty without an image
    FloppyTypeCode type_code;  // this and the next are 0 for a hard disk
    u32 read_only_request;
    HostDate date;
    HostTime time;
    u8 reserved;
};
static_assert(sizeof(ImageReference) == 276, "read and written as it stands in the file");

bool is_loadable(const ImageReference& image) {
    using enum FloppyTypeCode;
    return image.path.view().size() < kMaxPath &&
           std::ranges::count(std::array{ByExtension, D88, Fdi, Headerless}, image.type_code) != 0;
}

ImageReference refer_to(std::string_view path) {
    ImageReference image{};
    image.path.assign(path);
    hf_get_datetime(hf_open_read(path), image.date, image.time);
    return image;
}

// Compares the section's next reference with the image as it is now. A CD's cue sheet is there only with
// the image that it names.
SnapResult check_image(SnapFile& file, const std::string& label, SxsiDeviceKind kind = SxsiDeviceKind::None) {
    ImageReference saved{};
    if (!snap_read_record(file, saved)) {
        return kSnapFailed;
    }
    if (saved.path.empty()) {
        return kSnapOk;
    }
    HostDate date{};
    HostTime time{};
    const bool found =
        hf_get_datetime(hf_open_read(saved.path), date, time) &&
        (kind != SxsiDeviceKind::CdRom || hf_open_read(cdimg_image_file(saved.path)) != nullptr);
    if (found && date == saved.date && time == saved.time) {
        return kSnapOk;
    }
    snap_report(file, label + (found ? ": updated" : ": not found"));
    return kSnapImageChanged;
}

// The section has room for eight SCSI devices behind the others, though the machine has none.
constexpr unsigned kScsiDeviceCount = 8;

// A reference follows for each device that has a kind.
struct DeviceKinds {
    std::array<SxsiDeviceKind, kSxsiDeviceCount + kScsiDeviceCount> of;
};

bool is_loadable(const DeviceKinds& kinds) {
    return std::ranges::max(kinds.of) <= SxsiDeviceKind::CdRom;
}

u8 device_number(unsigned index) {
    return index < kSxsiDeviceCount ? index : kSxsiScsi + index - kSxsiDeviceCount;
}

std::string device_label(unsigned index) {
    return index < kSxsiDeviceCount ? "SASI" + std::to_string(index + 1)
                                    : "SCSI" + std::to_string(index - kSxsiDeviceCount);
}

}  // namespace

bool snap_write_floppies(SnapFile& file) {
    std::array<ImageReference, kFloppyDriveCount> images{};
    for (unsigned drive = 0; drive < kFloppyDriveCount; ++drive) {
        FloppyTypeCode type_code{};
        bool read_only_request = false;
        images[drive] = refer_to(diskbind_floppy_image(drive, type_code, read_only_request));
        images[drive].type_code = type_code;
        images[drive].read_only_request = read_only_request ? 1 : 0;
    }
    return snap_write_record(file, images);
}

SnapResult snap_check_floppies(SnapFile& file) {
    SnapResult result = kSnapOk;
    for (unsigned drive = 0; drive < kFloppyDriveCount; ++drive) {
        result |= check_image(file, "FDD" + std::to_string(drive + 1));
    }
    return result;
}

// An image that is gone leaves its drive empty: the user was asked about it.
SnapResult snap_read_floppies(SnapFile& file) {
    for (unsigned drive = 0; drive < kFloppyDriveCount; ++drive) {
        ImageReference image{};
        if (!snap_read_record(file, image)) {
            return kSnapFailed;
        }
        if (!image.path.empty()) {
            fdd_open_image(drive, image.path, image.type_code, image.read_only_request != 0);
        }
    }
    return kSnapOk;
}

bool snap_write_floppy_format(SnapFile& file) {
    const auto record = std::make_unique<D88FormatRecord>();
    return !d88_format_record(*record) || snap_write_record(file, *record);
}

// After the floppy section, which opens the image that the format goes on with.
SnapResult snap_read_floppy_format(SnapFile& file) {
    const auto record = std::make_unique<D88FormatRecord>();
    if (!snap_read_record(file, *record)) {
        return kSnapFailed;
    }
    d88_format_resume(*record);
    return kSnapOk;
}

bool snap_write_hard_disks(SnapFile& file) {
    sxsi_close_files();
    DeviceKinds kinds{};
    for (unsigned index = 0; index < kinds.of.size(); ++index) {
        kinds.of[index] = sxsi_get_kind(device_number(index));
    }
    bool written = snap_write_record(file, kinds);
    for (unsigned index = 0; index < kinds.of.size(); ++index) {
        if (kinds.of[index] != SxsiDeviceKind::None) {
            written &= snap_write_record(file, refer_to(sxsi_get_image_path(device_number(index))));
        }
    }
    return written;
}

SnapResult snap_check_hard_disks(SnapFile& file) {
    sxsi_close_files();
    DeviceKinds kinds{};
    SnapResult result = snap_result(snap_read_record(file, kinds));
    for (unsigned index = 0; index < kinds.of.size(); ++index) {
        if (kinds.of[index] != SxsiDeviceKind::None) {
            result |= check_image(file, device_label(index), kinds.of[index]);
        }
    }
    return result;
}

SnapResult snap_read_hard_disks(SnapFile& file) {
    DeviceKinds kinds{};
    if (!snap_read_record(file, kinds)) {
        return kSnapFailed;
    }
    for (unsigned index = 0; index < kinds.of.size(); ++index) {
        sxsi_set_kind(device_number(index), kinds.of[index]);
        if (kinds.of[index] == SxsiDeviceKind::None) {
            continue;
        }
        ImageReference image{};
        if (!snap_read_record(file, image)) {
            return kSnapFailed;
        }
        sxsi_open_image(device_number(index), image.path);
    }
    return kSnapOk;
}

}  // namespace mge
