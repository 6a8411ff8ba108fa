// Flat floppy images: every sector of a uniform disk, one after another. They come without a header, known
// by their size alone, or with the FDI header. The operations are those of floppy_drive.h.

#pragma once

#include <string_view>

#include "storage/floppy_drive.h"

namespace mge {

// Both leave the drive as it is when they fail.
bool flatimg_open_by_size(FloppyDrive& drive, std::string_view path, bool read_only);
bool flatimg_open_fdi(FloppyDrive& drive, std::string_view path, bool read_only);
void flatimg_close(FloppyDrive& drive);

bool flatimg_check_media(const FloppyDrive& drive);
bool flatimg_seek(const FloppyDrive& drive);
bool flatimg_read_sector(const FloppyDrive& drive);
bool flatimg_write_sector(const FloppyDrive& drive);
bool flatimg_read_next_id(const FloppyDrive& drive);

}  // namespace mge
