// The text screen and character generator functions of INT 18h.
#pragma once

#include "base/types.h"
#include "firmware/service.h"

namespace mge {

constexpr u8 kWhiteText = 0xE1;  // the attribute of a cleared screen

// `mode` is made of the work::kCrtMode bits.
void bios_set_crt_mode(u8 mode);
void bios_text_display_on();
void bios_text_display_off();
void bios_fill_text_vram(u8 code, u8 attribute);

// Addresses are byte offsets in text VRAM. `list` holds an address and a number of rows for each area.
void bios_set_text_area(u16 address);
void bios_set_text_areas(FarPointer list, u8 first, u8 count);

void bios_set_cursor_steady(bool steady);
void bios_show_cursor(bool shown);
void bios_move_cursor(u16 address);

// Stores the size word and then the glyph in `buffer`. Returns the size word: the width in its high byte
// and the height in its low byte, in units of 8 dots.
u16 bios_read_font(FarPointer buffer, u16 code);
void bios_write_user_char(FarPointer buffer, u16 code);
void bios_set_dot_access(bool enabled);

}  // namespace mge
