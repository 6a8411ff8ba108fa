// Which image file is in which drive: the configured hard disks, and the changing of floppies.

#pragma once

#include <string_view>

#include "base/types.h"
#include "storage/floppy_drive.h"

namespace mge {

// Hard disks 0 and 1 are noted in the configuration (an empty path for none) and attached at the next
// machine reset. Any other device gets the image at once.
void diskbind_set_hdd_file(u8 number, std::string_view path);
void diskbind_attach_hdds();

// Inserts at once.
void diskbind_insert_fdd(unsigned drive, std::string_view path,
                         FloppyTypeCode type_code = FloppyTypeCode::ByExtension, bool read_only = false);
// Ejects at once. Unless the path is empty its image follows 20 frames later, so that the guest notices.
void diskbind_change_fdd(unsigned drive, std::string_view path,
                         FloppyTypeCode type_code = FloppyTypeCode::ByExtension, bool read_only = false);

// After every frame.
void diskbind_tick();
// The machine is gone, and with it the floppies on their way into its drives.
void diskbind_drop_pending();

// The image in the drive, or the one on its way in: what a saved machine holds there, so that a disk chosen
// just before the machine is saved is not lost with it.
std::string_view diskbind_floppy_image(unsigned drive, FloppyTypeCode& type_code, bool& read_only_request);

}  // namespace mge
