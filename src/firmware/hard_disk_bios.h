// The hard-disk functions of INT 1Bh, for the device addresses 00h-0Fh and 80h-8Fh.

#pragma once

#include "storage/disk_status.h"

namespace mge {

// For floppies and hard disks alike, the low nibble of AH is the function.
constexpr u8 kDiskFunctionMask = 0x0F;

// The two device addresses of hard disk 0, which differ in how a sector is named.
constexpr u8 kHardDiskBySector = 0x00;
constexpr u8 kHardDiskByCylinder = 0x80;

// How many of them the BIOS records and boots from.
constexpr u8 kBiosHardDisks = 2;

DiskStatus bios_sasi_service();

// Whether INT 1Bh moves the sectors of this device. The bootstrap starts no disk that it does not: the
// loader reads the rest of its disk through INT 1Bh.
bool bios_sasi_serves(u8 device_number);

}  // namespace mge
