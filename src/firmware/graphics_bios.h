// The graphics screen functions of INT 18h.
#pragma once

#include "base/types.h"
#include "firmware/service.h"

namespace mge {

void bios_graphics_display_on();
void bios_graphics_display_off();

// Bits 7-6: 10 the first 200 lines, 01 the second 200, 11 all 400. Bit 5: monochrome. Bit 4: display page.
void bios_set_graphics_mode(u8 mode);

void bios_set_palette(FarPointer block);

// Sets the first SYNC parameter of the graphic GDC, which says when it may draw.
void bios_set_drawing_timing(u8 sync_mode);

// Draw what the parameter block at DS:BX describes, on the half and plane that CH selects.
void bios_gdc_draw();
void bios_gdc_graphic_char();

}  // namespace mge
