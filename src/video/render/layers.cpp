// The layers, their marks, and the geometry that the GDCs' SYNC parameters give them.

#include "video/render/layers.h"

#include <algorithm>

#include "core/host.h"
#include "video/gdc/gdc.h"
#include "video/render/present.h"

namespace mge {

ScreenLayers screen_layers;
TextDirtyMap text_dirty_map;
VramDirtyMap vram_dirty_map;
LineDirtyFlags line_dirty_flags;
DisplayGeometry display_geometry;

namespace {

constexpr u32 kUsualHeight = 400;
constexpr u32 kDotsPerCharacter = 8;
constexpr u32 kMaxCharacters = kLayerWidth / kDotsPerCharacter;
constexpr u32 kUsualBackPorch = 8;  // in characters; a longer one moves the picture to the right

// On the machine a longer back porch moves the picture right by all of its excess, up to the 64 words that
// the field holds. Only the field's low five bits count here, so that a porch beyond 32 words starts again at
// the left edge: so long a porch puts most of the picture beyond the edge of a real screen, and the placement
// stays as it has always been drawn.
u32 counted_back_porch(const GdcUnit& unit) {
    return (unit.horizontal_back_porch() - 1) % 32 + 1;
}

u32 end_line(const GdcUnit& unit, u32 first_line) {
    const u32 scans = gdc.is_double_scan() ? 2 : 1;
    return std::min((first_line + unit.active_lines()) * scans, kLayerHeight);
}

// Nothing presents the part of the host's screen that the picture gives up, so it is blanked first.
void resize_host_screen(u32& extent, u32 new_extent, void (*tell_host)(s32)) {
    if (new_extent < extent) {
        present_blank_screen();
    }
    if (new_extent != extent) {
        extent = new_extent;
        tell_host(static_cast<s32>(extent));
    }
}

}  // namespace

void layer_clear_outside(Layer& layer, u32 first_line, u32 end_line) {
    std::fill(layer.begin(), layer.begin() + first_line * kLayerWidth, 0);
    std::fill(layer.begin() + end_line * kLayerWidth, layer.end(), 0);
}

void lines_mark(u8 marks) {
    for (u8& flags : line_dirty_flags) {
        flags |= marks;
    }
}

void lines_mark_all_forced() {
    lines_mark(kLineForced);
}

void disp_reset_geometry() {
    display_geometry = {};
    display_geometry.text_end = kUsualHeight;
    display_geometry.graph_end = kUsualHeight;
    display_geometry.host_height = kUsualHeight;
    display_geometry.width = kLayerWidth;
}

bool disp_update_width() {
    const u32 characters = std::min(gdc.text.active_words(), kMaxCharacters);
    const u32 indent = std::max(counted_back_porch(gdc.text), kUsualBackPorch) - kUsualBackPorch;
    const u32 start_x = std::min(indent, kMaxCharacters - characters) * kDotsPerCharacter;
    const u32 width = characters * kDotsPerCharacter;
    if (start_x == display_geometry.start_x && width == display_geometry.width) {
        return false;
    }
    display_geometry.start_x = start_x;
    resize_host_screen(display_geometry.width, width, hostscr_set_width);
    return true;
}

bool disp_update_lines() {
    // The unit with the shorter back porch starts at the top.
    const u32 top = std::min(gdc.text.vertical_back_porch(), gdc.graphic.vertical_back_porch());
    DisplayGeometry next = display_geometry;
    next.text_first = gdc.text.vertical_back_porch() - top;
    next.graph_first = gdc.graphic.vertical_back_porch() - top;
    next.text_end = end_line(gdc.text, next.text_first);
    next.graph_end = end_line(gdc.graphic, next.graph_first);
    next.text_offset = next.text_first * kLayerWidth;
    next.graph_offset = next.graph_first * kLayerWidth;
    if (next == display_geometry) {
        return false;
    }
    display_geometry = next;
    const u32 host_height = (std::max(next.text_end, next.graph_end) + 7) & ~7U;
    resize_host_screen(display_geometry.host_height, host_height, hostscr_set_height);

    layer_clear_outside(screen_layers.text, next.text_first, next.text_end);
    for (Layer& page : screen_layers.graphics) {
        layer_clear_outside(page, next.graph_first, next.graph_end);
    }
    return true;
}

bool disp_check_mode_change() {
    return false;
}

}  // namespace mge
