// The search for a disk to start from. A boot sector needs no signature: whatever can be read is run.

#include "firmware/bootstrap.h"

#include <algorithm>
#include <bit>

#include "core/memory/memory.h"
#include "firmware/floppy_bios.h"
#include "firmware/hard_disk_bios.h"
#include "firmware/service.h"
#include "firmware/work_area.h"
#include "storage/floppy_drive.h"
#include "storage/sxsi.h"

namespace mge {

namespace {

// No boot segment can be 0, so 0 marks a failed attempt and callers can test a segment as a truth
// value.
constexpr u16 kNothingBooted = 0;

// Whatever its size, the boot code ends just below this address.
constexpr u32 kBootCodeEnd = 0x20000;
constexpr u32 kLongBootCode = 1024;
constexpr u32 kShortBootCode = 512;

constexpr u8 kTry1M = 0x01;
constexpr u8 kTry640K = 0x02;

constexpr u8 kScsiDisks = kHardDiskByCylinder | kSxsiScsi;

std::span<u8> boot_area(u32 size) {
    return guest_area(kBootCodeEnd - size, size);
}

// 1024 bytes give (20000h - 400h) / 16 = 1FC0h and 512 bytes give 1FE0h, so the loaded code starts
// at offset 0 of its segment.
constexpr u16 boot_segment(u32 size) {
    return (kBootCodeEnd - size) / 16;
}

// Leaves the ID that it found in fdc.id. The rewind makes each recording mode start its search
// from the beginning of the track.
bool read_first_id(u8 recording) {
    fdc_set_recording(recording);
    fdc_rewind_track();
    return fdd_read_next_id();
}

// Expects the caller to have chosen the unit and the interface. MFM is tried before FM, and the
// mode that yields an ID stays set for the sector reads.
u16 bios_read_boot_sector(const FloppyAccess& access) {
    fdc_select_drive(fdc.unit, 0);
    if (!bios_fdd_select(fdc.unit, access) || !bios_fdd_seek(0, false) ||
        !(read_first_id(kRecordingMfm) || read_first_id(kRecordingFm))) {
        return kNothingBooted;
    }
    const bool is_long = fdc.id.n != 0 && fdc.recording == kRecordingMfm && !access.is_144;
    const u32 size = is_long ? kLongBootCode : kShortBootCode;
    // The ID that came first need not be sector 1, so only its cylinder, head and length code are
    // kept.
    fdc_set_id({fdc.id.c, fdc.id.h, 1, fdc.id.n});
    // Small sectors are joined until the area is full: 256-byte sectors take four reads for 1024
    // bytes. A sector larger than what is left is cut. A failed read gives up the whole attempt,
    // though earlier sectors are already in memory.
    for (std::span<u8> rest = boot_area(size); !rest.empty(); fdc_next_sector()) {
        if (!fdd_read_sector()) {
            return kNothingBooted;
        }
        const std::size_t count = std::min<std::size_t>(rest.size(), floppy_sector_size(fdc.id.n));
        std::copy_n(fdc.buffer.begin(), count, rest.begin());
        rest = rest.subspan(count);
    }
    return boot_segment(size);
}

// Tries one drive with each kind of access that `interfaces` admits. The boot device and the
// equipment word change only on success, and the controller then stays in the mode that worked.
u16 bios_boot_from_floppy(u8 unit, u8 interfaces) {
    if (!fdd_has_image(unit)) {
        return kNothingBooted;
    }
    fdc_select_drive(unit, fdc.head);
    for (const FloppyAccess& access : {kAccess1M, kAccess144, kAccess640K}) {
        const bool one_mb = (access.mode & kFdcMode1M) != 0;
        if ((interfaces & (one_mb ? kTry1M : kTry640K)) == 0) {
            continue;
        }
        // Has to come before the read, because bios_fdd_select refuses a mode whose 1 MB bit
        // differs from the controller's.
        fdc_select_interface(one_mb);
        if (const u16 segment = bios_read_boot_sector(access)) {
            mem_write8(work::kBootDevice, access.device + unit);
            bios_set_disk_equipment(access.mode, true);
            return segment;
        }
    }
    // The 640 KB attempt also lowered the density: the controller goes back to 1 MB disks, as at power-on.
    fdc_set_mode(kFloppyMode1M);
    return kNothingBooted;
}

// With the internal interface switched off, its disks are not there for the bootstrap either, as they
// are not for INT 1Bh; nor is a disk whose sectors INT 1Bh does not move.
bool is_reachable(u8 device) {
    return (device & kSxsiScsi) != 0 || bios_sasi_serves(device);
}

// Reachability is tested first, so a device that is not served leaves the boot area untouched.
u16 bios_boot_from_hdd(u8 device) {
    if (!is_reachable(device) || is_error(sxsi_read_sectors(device, 0, boot_area(kLongBootCode)))) {
        return kNothingBooted;
    }
    mem_write8(work::kBootDevice, device);
    return boot_segment(kLongBootCode);
}

// Each drive goes through all its kinds of access before the next drive is tried.
u16 boot_from_any_floppy(u8 interfaces) {
    u16 segment = kNothingBooted;
    for (u8 unit = 0; unit < kFloppyDriveCount && segment == kNothingBooted; ++unit) {
        segment = bios_boot_from_floppy(unit, interfaces);
    }
    return segment;
}

u16 boot_from_any_hdd(u8 first_device, u8 count) {
    u16 segment = kNothingBooted;
    for (u8 unit = 0; unit < count && segment == kNothingBooted; ++unit) {
        segment = bios_boot_from_hdd(first_device + unit);
    }
    return segment;
}

u16 boot_in_standard_order() {
    if (const u16 segment = boot_from_any_floppy(kTry1M | kTry640K)) {
        return segment;
    }
    const u16 segment = boot_from_any_hdd(kHardDiskByCylinder, kBiosHardDisks);
    return segment != kNothingBooted ? segment : boot_from_any_hdd(kScsiDisks, kSxsiDeviceCount);
}

}  // namespace

// A switch of A4h gives Ah, HardDisk0. A nibble without an enumerator is still a valid value and
// reaches the default case of bios_bootstrap.
BootChoice bios_boot_choice() {
    return static_cast<BootChoice>(bios_memory_switch(5) >> 4);
}

// The device asked for is only a first try: if HardDisk1 fails, the floppies come next, then the
// hard disks from unit 0, including the one that just failed.
u16 bios_bootstrap() {
    u16 segment = kNothingBooted;
    switch (bios_boot_choice()) {
        case BootChoice::Standard:
        case BootChoice::OpticalDisk:
            break;
        case BootChoice::Floppy640K:
            segment = boot_from_any_floppy(kTry640K);
            break;
        case BootChoice::Floppy1M:
            segment = boot_from_any_floppy(kTry1M);
            break;
        case BootChoice::HardDisk0:
            segment = bios_boot_from_hdd(kHardDiskByCylinder);
            break;
        case BootChoice::HardDisk1:
            segment = bios_boot_from_hdd(kHardDiskByCylinder + 1);
            break;
        case BootChoice::Scsi:
            segment = boot_from_any_hdd(kScsiDisks, kSxsiDeviceCount);
            break;
        default:
            return kNothingBooted;
    }
    return segment != kNothingBooted ? segment : boot_in_standard_order();
}

void bios_set_disk_equipment(u8 mode, bool keep_only_hard_disks) {
    const u16 field =
        (mode & kFdcMode1M) != 0 ? work::kDiskEquipmentFloppy1M : work::kDiskEquipmentFloppy640K;
    // Either mask clears this interface's old drives; the narrower one also clears the other
    // interface's, so that a booted disk's drives are listed once.
    const u16 kept = keep_only_hard_disks ? work::kDiskEquipmentHardDisks : ~field;
    // The shift is done before the mask: with a field of F0h, equipped drives 03h become 30h. Bits
    // beyond the field are dropped and cannot disturb its neighbours.
    const u16 drives = fdc.equipped << std::countr_zero(field) & field;
    mem_write16(work::kDiskEquipment, (mem_read16(work::kDiskEquipment) & kept) | drives);
}

}  // namespace mge
