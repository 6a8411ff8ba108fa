// The 32 bytes that begin both an FDI floppy image and an hdi hard-disk image.

#pragma once

#include "base/types.h"

namespace mge {

struct GeometryHeader {
    u32 reserved;
    u32 type_code;    // FDI: the device address under which the BIOS reads the disk
    u32 header_size;  // where the first sector lies
    u32 data_size;    // not trusted
    u32 sector_size;
    u32 sectors;  // in a track
    u32 surfaces;
    u32 cylinders;
};
static_assert(sizeof(GeometryHeader) == 32, "read as it stands in the file");

}  // namespace mge
