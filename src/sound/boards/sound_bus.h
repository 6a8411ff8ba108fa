// The expansion slots as the sound boards use them: port decoding, option ROMs, and the MIDI interface, which
// sits beside whichever board is installed.

#pragma once

#include <array>
#include <string_view>

#include "core/iobus/iobus.h"

namespace mge {

// Attaches the ports base, base + 2, + 4 and + 6, decoded on 12 bits. Null entries are left alone.
void sbus_attach_ports(Port base, const std::array<IoWriteHandler, 4>& writers,
                       const std::array<IoReadHandler, 4>& readers);

void sbus_reset_devices();
void sbus_bind_devices();

constexpr u32 kSoundRomAddress = 0xCC000;

// Loads "sound<name>.rom", else "sound.rom", else leaves a stub that does nothing when it is called.
void srom_load(u32 address, std::string_view name);
// Slots 0-3 lie 16 KB apart from C8000h; any other means that the ROM is switched off.
void srom_load_slot(unsigned slot, std::string_view name);

}  // namespace mge
