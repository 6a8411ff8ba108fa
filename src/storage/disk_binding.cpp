// Which image file is in which drive. Failures are silent: the drive stays empty.

#include "storage/disk_binding.h"

#include <array>

#include "core/settings/config.h"
#include "storage/fdc.h"
#include "storage/sxsi.h"

namespace mge {

namespace {

// Notes the paths of hard disk images and opens them when the disks are attached, and swaps floppy
// images with a pause between ejecting and inserting. A floppy change empties the drive and parks
// the new image in `pending`. The per-frame tick counts that entry down and inserts the image
// through the same function as an immediate insertion. Both steps report the drive's ready line to
// the controller.
constexpr u32 kInsertDelayFrames = 20;

// Nothing reads these two.
constexpr ConfigChangeFlags kFloppyChanged = 0x080;
constexpr ConfigChangeFlags kHardDiskChanged = 0x100;

struct PendingFloppyInsert {
    FloppyTypeCode type_code;
    Path path;
    u32 frames_left;  // 0: nothing is pending
    bool read_only;
};

std::array<PendingFloppyInsert, kFloppyDriveCount> pending;

// The range test comes first because callers go on to use the number as an index into `pending`
// and the controller's arrays.
bool is_fitted(unsigned drive) {
    return drive < kFloppyDriveCount && fdc.is_equipped(drive);
}

// The controller interrupts whenever a drive's ready line changes.
void announce_change(unsigned drive, bool ready) {
    // The status word must be in place before the interrupt arrives, since SENSE INTERRUPT STATUS
    // answers from it and then zeroes it.
    fdc.unit_status[drive] = fdc_ready_change_status(drive, ready);
    fdc_schedule_interrupt();
    config_changes |= kFloppyChanged;
}

}  // namespace

void diskbind_set_hdd_file(u8 number, std::string_view path) {
    const unsigned unit = number & kSxsiUnitMask;
    if ((number & kSxsiScsi) != 0 || unit >= machine_config.hard_disks.size()) {
        sxsi_open_image(number, path);
        return;
    }
    // A path that cannot be assigned leaves the entry empty, so the previous image is not attached
    // again at the next reset.
    if (!machine_config.hard_disks[unit].assign(path)) {
        machine_config.hard_disks[unit].clear();
    }
    config_changes |= kMachineConfigChanged | kHardDiskChanged;
}

// The images that open take the devices from 0 up, so a second disk without a first becomes the first.
void diskbind_attach_hdds() {
    for (std::size_t unit = 0; unit < machine_config.hard_disks.size(); ++unit) {
        sxsi_disconnect_drive(unit);
        sxsi_set_kind(unit, SxsiDeviceKind::None);
    }
    u8 unit = 0;
    for (const Path& path : machine_config.hard_disks) {
        sxsi_set_kind(unit, SxsiDeviceKind::HardDisk);
        if (sxsi_open_image(unit, path)) {
            ++unit;
        } else {
            // `unit` stays put after a failure, so the next path tries the same device: if the
            // first of two fails, the second opens as 0.
            sxsi_set_kind(unit, SxsiDeviceKind::None);
        }
    }
}

void diskbind_insert_fdd(unsigned drive, std::string_view path, FloppyTypeCode type_code, bool read_only) {
    if (is_fitted(drive) && !path.empty()) {
        fdd_open_image(drive, path, type_code, read_only);
        announce_change(drive, true);
    }
}

void diskbind_change_fdd(unsigned drive, std::string_view path, FloppyTypeCode type_code, bool read_only) {
    if (!is_fitted(drive)) {
        return;
    }
    Path name;
    // An empty path, or one that `assign` refuses, gives a count of 0, which makes the change a
    // plain eject.
    const bool follows = name.assign(path) && !name.empty();
    // Overwrites an insertion still under way, so of two quick changes only the later image
    // arrives, with its full delay.
    pending[drive] = {type_code, name, follows ? kInsertDelayFrames : 0, read_only};
    fdd_remove_image(drive);
    announce_change(drive, false);
}

void diskbind_tick() {
    for (unsigned drive = 0; drive < kFloppyDriveCount; ++drive) {
        PendingFloppyInsert& insert = pending[drive];
        // Testing for 0 first keeps an idle entry from wrapping round. A count of 20 reaches 0 on
        // the twentieth tick.
        if (insert.frames_left != 0 && --insert.frames_left == 0) {
            diskbind_insert_fdd(drive, insert.path, insert.type_code, insert.read_only);
            // Cleared only after the call, whose path comes from this entry.
            insert = {};
        }
    }
}

void diskbind_drop_pending() {
    pending = {};
}

std::string_view diskbind_floppy_image(unsigned drive, FloppyTypeCode& type_code, bool& read_only_request) {
    const std::string_view in_drive = fdd_get_image_info(drive, type_code, read_only_request);
    // The range test guards the index into `pending` that follows it.
    if (!in_drive.empty() || drive >= kFloppyDriveCount || pending[drive].frames_left == 0) {
        return in_drive;
    }
    type_code = pending[drive].type_code;
    read_only_request = pending[drive].read_only;
    return pending[drive].path.view();
}

}  // namespace mge
