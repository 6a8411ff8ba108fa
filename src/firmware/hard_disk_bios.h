// The hard-disk functions of INT 1Bh, for the device addresses 00h-0Fh and 80h-8Fh.

#pragma once

#include "storage/disk_status.h"

namespace mge {

DiskStatus bios_sasi_service();

}  // namespace mge
