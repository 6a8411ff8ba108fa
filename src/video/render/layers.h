// The picture between video memory and the host's screen: one layer for text and one for each graphics page,
// a byte a dot; the part of them that is visible; and the marks that say what has to be drawn or presented
// again.

#pragma once

#include <array>

#include "base/types.h"
#include "video/vram.h"

namespace mge {

constexpr u32 kLayerWidth = 640;
constexpr u32 kLayerHeight = 480;
constexpr u32 kTextCellCount = 0x1000;
constexpr u32 kTextCellMask = kTextCellCount - 1;

using Layer = std::array<u8, kLayerWidth * kLayerHeight>;

// Text and graphics bytes use different nibbles, so that ORing them gives an index into the host palette.
struct ScreenLayers {
    Layer text;                     // 0, or (colour + 1) << 4
    std::array<Layer, 2> graphics;  // colour 0-15
};

// Nonzero where a cell was changed.
using TextDirtyMap = std::array<u8, kTextCellCount>;
// By offset in a plane: bit 0 where page 0 was written, bit 1 for page 1.
using VramDirtyMap = std::array<u8, kPlaneSize>;

// By layer line: what was drawn on it since it was last presented.
using LineDirtyFlags = std::array<u8, kLayerHeight>;
constexpr u8 kLineText = 0x04;
constexpr u8 kLineForced = 0x80;  // to be presented whichever layers are visible

// The mark of a graphics page in both of the above.
constexpr u8 page_mark(unsigned page) {
    return page == 0 ? 0x01 : 0x02;
}

// In layer lines and dots.
struct DisplayGeometry {
    u32 text_first;
    u32 text_end;
    u32 graph_first;
    u32 graph_end;
    u32 start_x;  // where the machine starts the picture; the host screen shows it from dot 0 all the same
    u32 width;
    u32 host_height;
    u32 text_offset;  // of the first visible line in its layer
    u32 graph_offset;

    bool operator==(const DisplayGeometry&) const = default;
};

extern ScreenLayers screen_layers;
extern TextDirtyMap text_dirty_map;
extern VramDirtyMap vram_dirty_map;
extern LineDirtyFlags line_dirty_flags;
extern DisplayGeometry display_geometry;

void layer_clear_outside(Layer& layer, u32 first_line, u32 end_line);

void lines_mark(u8 marks);
void lines_mark_all_forced();

void disp_reset_geometry();
// Follow the GDCs' SYNC parameters; true when the geometry changed.
bool disp_update_width();
bool disp_update_lines();
// Whether the host's display mode changed, which asks for a full presentation. This host has only one mode.
bool disp_check_mode_change();

}  // namespace mge
