// The CRT controller's line counters (ports 70h-7Ah), which shape the text rows and scroll them smoothly, and
// the graphic charger GRCG (ports 7Ch and 7Eh), which writes or compares all graphics planes in one access.

#pragma once

#include <array>

#include "base/types.h"
#include "video/vram.h"

namespace mge {

// Five bits each.
struct CrtcRegisters {
    u8 pl;   // the line of a character row at which counting starts
    u8 bl;   // its last line
    u8 cl;   // the lines that show the glyph
    u8 ssl;  // lines by which the scroll region is moved up
    u8 sur;  // the rows above that region, negated
    u8 sdr;  // the rows in it, less one
};
static_assert(sizeof(CrtcRegisters) == 6, "saved as it stands in the state file");

// GrcgState::chip_level.
constexpr u8 kChipLevelNone = 0;
constexpr u8 kChipLevelGrcg = 1;
constexpr u8 kChipLevelImprovedGrcg = 2;  // also serves the GDC's drawing
constexpr u8 kChipLevelEgc = 3;

struct GrcgState {
    u32 tile_index;  // the tile that the next write to port 7Eh fills
    u16 reserved0;
    u8 mode;  // as written to port 7Ch; bits 0-3 leave planes B, R, G, E alone
    u8 reserved1;
    PlaneWords tiles;  // the tile byte in both halves
    u32 drawing_mode;  // kVramGrcg and kVramGrcgRmw as the GDC's drawing sees them
    u8 chip_level;
    std::array<u8, 3> reserved2;
};
static_assert(sizeof(GrcgState) == 24, "saved as it stands in the state file");

extern CrtcRegisters crtc;
extern GrcgState grcg;

bool is_loadable(const CrtcRegisters& registers);
bool is_loadable(const GrcgState& state);

// Lays a text row out in lines, as ports 70h-74h do, and ends any smooth scroll.
void crtc_set_row_shape(u8 pl, u8 bl, u8 cl);

void crtc_power_on();
void crtc_soft_reset();
void crtc_attach_ports();

}  // namespace mge
