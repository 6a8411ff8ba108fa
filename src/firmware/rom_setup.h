// Builds the ROM area at every machine reset, from the user's "bios.rom" or from the built-in images.
#pragma once

#include <cstddef>
#include <span>

#include "base/types.h"

namespace mge {

void bios_install_firmware();

// Adjusts the two bytes at `position` (even) so that the even and the odd bytes of `area` each sum to 0.
void bios_balance_checksum(std::span<u8> area, std::size_t position);

void lio_install_image();

}  // namespace mge
