// The guest's two ways into the character generator: ports A1h, A3h and A5h select a glyph line that port A9h
// reads or writes, and the glyph window at A4000h shows the whole selected glyph. The handlers of the text
// bank serve the window from CgWindowState.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

struct CgRomRegisters {
    u32 code;  // as text VRAM holds it
    u32 half;  // 0 or kFontRightHalf
    u32 line;  // 0-31
};
static_assert(sizeof(CgRomRegisters) == 12, "saved as it stands in the state file");

constexpr u8 CGW_WRITABLE = 0x01;      // the selected glyph is in a user row
constexpr u8 CGW_USER_CHANGED = 0x80;  // a user glyph was written since the screen update last looked

struct CgWindowState {
    u32 even_offset;  // in FontRom: the 16 lines that even addresses show...
    u32 odd_offset;   // ...and odd ones
    u8 flags;
    std::array<u8, 3> reserved;
};
static_assert(sizeof(CgWindowState) == 12, "saved as it stands in the state file");

extern CgRomRegisters cg_rom;
extern CgWindowState cg_window;

bool is_loadable(const CgRomRegisters& registers);
bool is_loadable(const CgWindowState& state);

// For whoever writes user glyphs past the ports and the window: the screen update looks at them again.
void cgwindow_mark_user_glyphs_changed();

void cgwindow_power_on();
void cgwindow_attach_ports();

}  // namespace mge
