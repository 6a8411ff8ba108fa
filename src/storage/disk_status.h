// The result codes that the image formats, the drives and the disk BIOS share. The guest gets them in AH.

#pragma once

#include "base/types.h"

namespace mge {

// Any other value may occur too: a D88 sector carries its own status, and the sense functions add bits.
enum class DiskStatus : u8 {
    Ok = 0x00,
    NotTrackStart = 0x30,   // a hard-disk format that names a sector
    EquipmentCheck = 0x40,  // no such device or function; a hard-disk sector out of range
    NotReady = 0x60,
    NotWritable = 0x70,
    IdError = 0xA0,  // a CRC error in a sector's ID
    DataError = 0xB0,
    NoSector = 0xC0,    // ID missing, wrong length code or wrong density
    BadAddress = 0xD0,  // also a hard disk's seek or read error
    NoTrack = 0xE0,     // also no medium, or the wrong one
    NoDataMark = 0xF0,  // a sector whose ID is found without its data
};

constexpr bool is_error(DiskStatus status) {
    return static_cast<u8>(status) >= 0x20;
}

}  // namespace mge
