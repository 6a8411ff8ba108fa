// An 8-bit digital-to-analogue converter plugged into the printer port: every byte printed is a new level.

#pragma once

#include "core/comm_device.h"

namespace mge {

// The device is a source of the sound stream, so it may be released only after snd_reset or snd_destroy.
CommHandle pdac_create();

}  // namespace mge
