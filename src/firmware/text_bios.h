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

// The size word of a glyph in the guest's buffer: the width in its high byte and the height in its low
// byte, in units of 8 dots.
constexpr u16 kGlyphSize8x8 = 0x0101;
constexpr u16 kGlyphSize8x16 = 0x0102;
constexpr u16 kGlyphSize16x16 = 0x0202;

// Stores the size word and then the glyph in `buffer`, and returns the size word.
u16 bios_read_font(FarPointer buffer, u16 code);
void bios_write_user_char(FarPointer buffer, u16 code);
void bios_set_dot_access(bool enabled);

}  // namespace mge
