// The graphics screen functions of INT 18h.
#pragma once

#include "base/types.h"
#include "firmware/service.h"

namespace mge {

void bios_graphics_display_on();
void bios_graphics_display_off();

// The bits of a graphics mode. Each half of VRAM is 200 lines; both together give all 400.
constexpr u8 kShowPage1 = 0x10;
constexpr u8 kShowMonochrome = 0x20;
constexpr u8 kShowLowerHalf = 0x40;
constexpr u8 kShowUpperHalf = 0x80;

void bios_set_graphics_mode(u8 mode);

void bios_set_palette(FarPointer block);

// Sets the first SYNC parameter of the graphic GDC, which says when it may draw.
void bios_set_drawing_timing(u8 sync_mode);

// Draw what the parameter block at DS:BX describes, on the half and plane that CH selects.
void bios_gdc_draw();
void bios_gdc_graphic_char();

}  // namespace mge
