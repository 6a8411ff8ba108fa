// What the LIO commands share: the work area in the caller's data segment, the drawing state that one call
// derives from it, and the way a dot is written.

#pragma once

#include <array>
#include <span>

#include "base/rect.h"
#include "base/types.h"
#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "video/vram.h"

namespace mge {

enum class LioResult : u8 { Success = 0, BadParameter = 5 };

// A parameter byte that asks for the current setting.
constexpr u8 kLioDefault = 0xFF;

// LioWorkArea::screen_mode. A monochrome screen is one plane, and a 200-line screen half of its planes.
constexpr u8 kLioColour200 = 0;
constexpr u8 kLioMono200 = 1;
constexpr u8 kLioMono400 = 2;
constexpr u8 kLioColour400 = 3;

// LioDrawState::colour_mode. Any other value is the analog palette with eight colours.
constexpr u8 kLioDigital = 0;
constexpr u8 kLio16Colours = 2;

// Two opposite corners, both of which belong to the box.
struct LioCorners {
    s16 x1;
    s16 y1;
    s16 x2;
    s16 y2;

    [[nodiscard]] Rect rect() const { return {x1, y1, x2 + 1, y2 + 1}; }
};

// The guest may write it at will, so no field can be trusted.
struct LioWorkArea {
    u8 screen_mode;
    u8 active_screen;  // which half or plane of the page is drawn on
    u8 shown_screens;  // only stored
    u8 foreground;
    u8 background;
    u8 reserved;
    std::array<u8, 8> palette;
    LioCorners view;
    u8 display_page;
    u8 access_page;
};
static_assert(sizeof(LioWorkArea) == 24, "as it lies in guest memory");

// The working copy of one call.
struct LioDrawState {
    LioWorkArea work;
    u8 colour_mode;
    u32 drawing_clocks;  // for which the GDC is kept busy after the call

    // Set by lio_prepare_draw.
    Rect clip;  // the part of the view that is on the screen; may be empty
    unsigned page;
    u32 first_line;                    // of the screen in its planes
    std::span<const unsigned> planes;  // of which the screen consists

    [[nodiscard]] bool is_monochrome() const {
        return work.screen_mode == kLioMono200 || work.screen_mode == kLioMono400;
    }
    // How many screens lie one below the other in a plane.
    [[nodiscard]] unsigned halves() const { return work.screen_mode <= kLioMono200 ? 2 : 1; }
    [[nodiscard]] unsigned colour_bits() const { return colour_mode == kLio16Colours ? 4 : 3; }
    [[nodiscard]] u8 colour_or_foreground(u8 colour) const {
        return colour == kLioDefault ? work.foreground : colour;
    }
    // Whether a colour lights its dots in a plane of the screen.
    [[nodiscard]] bool lights(u8 colour, unsigned plane) const {
        return (is_monochrome() ? colour : colour >> plane & 1) != 0;
    }
    // In a plane, of the byte that holds a dot inside the clip rectangle.
    [[nodiscard]] u32 offset_of(s32 x, s32 y) const { return (first_line + y) * kVramBytesPerLine + x / 8; }
};

// The parameter block at DS:BX.
template <typename Block>
Block lio_read_parameters() {
    Block block{};
    mem_read_seg_block(cpu.ds(), cpu.bx(), bytes_of(block));
    return block;
}

void lio_prepare_draw(LioDrawState& state);
// Both write the planes directly, past the graphic chargers. Only the first clips.
void lio_plot(const LioDrawState& state, s32 x, s32 y, u8 colour);
void lio_write_bits(const LioDrawState& state, u32 offset, u8 mask, u8 colour);

}  // namespace mge
