// The bootstrap, and the work area's record of the floppy drives.

#pragma once

#include "base/types.h"

namespace mge {

// The high nibble of memory switch 5: what is tried before the standard order. With any other value
// nothing boots.
enum class BootChoice : u8 {
    Standard = 0x0,
    Floppy640K = 0x2,
    Floppy1M = 0x4,
    OpticalDisk = 0x6,  // there is none
    HardDisk0 = 0xA,
    HardDisk1 = 0xB,
    Scsi = 0xC,
};

BootChoice bios_boot_choice();

// Loads the first boot sector that it finds, in the order that memory switch 5 asks for. Returns its
// segment, or 0 when there is none.
u16 bios_bootstrap();

// Enters the equipped drives under the interface of `mode` (kFloppyMode1M or kFloppyMode640K). With
// `keep_only_hard_disks` the other interface is left without drives.
void bios_set_disk_equipment(u8 mode, bool keep_only_hard_disks);

}  // namespace mge
