// The ways in which the GDC changes VRAM: dot by dot for its figures, and word by word for WDAT.

#include "video/gdc/gdc_plotter.h"

#include <bit>

#include "video/crtc.h"
#include "video/egc/egc.h"
#include "video/vram_access.h"

namespace mge {
namespace {

constexpr unsigned plane_of(u32 address) {
    return ((address >> kGdcPlaneShift) + kPlaneCount - 1) % kPlaneCount;
}

// Applies a drawing mode to the masked bits of a byte or word.
template <typename T>
void modify(u8* at, GdcDrawMode mode, T data, T mask) {
    const T old = load_le<T>(at);
    const T ones = data & mask;
    switch (mode) {
        case GdcDrawMode::Replace:
            store_le<T>(at, merge_bits(old, data, mask));
            break;
        case GdcDrawMode::Complement:
            store_le<T>(at, old ^ ones);
            break;
        case GdcDrawMode::Clear:
            store_le<T>(at, old & ~ones);
            break;
        case GdcDrawMode::Set:
            store_le<T>(at, old | ones);
            break;
    }
}

void plot_nothing(const GdcPlotter& /*plotter*/, u32 /*offset*/, u8 /*dot*/) {}

template <GdcDrawMode Mode>
void plot_in_plane(const GdcPlotter& plotter, u32 offset, u8 dot) {
    vram_mark_written<u8>(plotter.page, offset);
    modify(vram_at(plotter.page, plotter.plane, offset), Mode, dot, dot);
}

// The GDC works in words, so in tile mode one dot brings sixteen.
void plot_grcg_tile(const GdcPlotter& plotter, u32 offset, u8 /*dot*/) {
    offset &= ~1U;
    vram_mark_written<u16>(plotter.page, offset);
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        store_le<u16>(vram_at(plotter.page, plane, offset), grcg.tiles[plane]);
    }
}

void plot_grcg_dot(const GdcPlotter& plotter, u32 offset, u8 dot) {
    vram_mark_written<u8>(plotter.page, offset);
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        store_masked(vram_at(plotter.page, plane, offset), low_byte(grcg.tiles[plane]), dot);
    }
}

void plot_egc_dot(const GdcPlotter& plotter, u32 offset, u8 dot) {
    const u16 word = (offset & 1) != 0 ? make_word(0, dot) : dot;
    egc_vram_write_word(kPlanes[plotter.plane] + (offset & ~1U), word);
}

using Routines = std::array<GdcPlotter::Routine, 2>;

// By drawing mode.
constexpr std::array<Routines, 4> kPlaneRoutines = {{
    {plot_in_plane<GdcDrawMode::Clear>, plot_in_plane<GdcDrawMode::Set>},
    {plot_nothing, plot_in_plane<GdcDrawMode::Complement>},
    {plot_nothing, plot_in_plane<GdcDrawMode::Clear>},
    {plot_nothing, plot_in_plane<GdcDrawMode::Set>},
}};

Routines choose_routines(GdcDrawMode mode) {
    if ((vram_access_mode & kVramEgc) != 0) {
        return {plot_nothing, plot_egc_dot};
    }
    if ((grcg.drawing_mode & kVramGrcg) != 0) {
        return {plot_nothing, (grcg.drawing_mode & kVramGrcgRmw) != 0 ? plot_grcg_dot : plot_grcg_tile};
    }
    return kPlaneRoutines[static_cast<u8>(mode)];
}

}  // namespace

void gdcdraw_begin(GdcPlotter& plotter, u32 address, u16 pattern, GdcDrawMode mode) {
    const u32 word = address & kGdcWordMask;
    const u32 dot = address >> kGdcDotShift & 15;
    plotter = {
        .routines = choose_routines(mode),
        .page = gdc_flags.access_page,
        .plane = plane_of(address),
        .pattern = pattern,
        .start = {static_cast<s32>(word % kGdcWordsPerLine * 16 + dot),
                  static_cast<s32>(word / kGdcWordsPerLine)},
        .dots = 0,
    };
}

void gdcdraw_plot(GdcPlotter& plotter, Point at) {
    const GdcPlotter::Routine routine = plotter.routines[plotter.pattern & 1];
    plotter.pattern = std::rotr(plotter.pattern, 1);
    ++plotter.dots;

    const auto x = static_cast<u16>(at.x);
    const u32 offset = static_cast<u16>(at.y) * kVramBytesPerLine + x / 8;
    if (x < kGdcPlaneWidth && offset < kPlaneSize) {
        routine(plotter, offset, vram_dot_mask(x));
    }
}

// Writes one datum to DC + 1 words from the cursor on, stepping in the figure's direction; the cursor is left
// on the word after the last. Unlike the figures, the data goes straight into the planes, past the GRCG and
// the EGC. The planes lie one after another in the GDC's memory, so that the words run on from the end of
// one plane into the next, as the cursor does.
void gdcdraw_write_data() {
    GdcUnit& unit = gdc.graphic;
    u16 data = unit.write_data;
    u16 mask = unit.mask;
    switch (gdc_data_size(unit.last_command)) {
        case GdcDataSize::Word:
            break;
        case GdcDataSize::None:
            return;
        case GdcDataSize::LowByte:
            mask &= 0x00FF;
            break;
        case GdcDataSize::HighByte:
            data = make_word(0, unit.write_data.low);
            mask &= 0xFF00;
            break;
    }

    const u32 count = (unit.figure.dc & kGdcParameterMask) + 1;
    gdcdraw_charge_dots(count);
    const unsigned page = gdc_flags.access_page;
    const GdcDrawMode mode = gdc_draw_mode(unit.last_command);
    const Point step = gdc_direction_step(unit.figure.direction);
    const u32 word_step = step.y * kGdcWordsPerLine + step.x;
    u32 address = unit.cursor_word | (unit.cursor_dot & kGdcCursorHighBits) << 16;
    for (u32 i = 0; i < count; ++i, address = (address + word_step) & kGdcAddressMask) {
        const unsigned plane = plane_of(address);
        const u32 offset = (address & kGdcWordMask) * 2;
        modify(vram_at(page, plane, offset), mode, data, mask);
        vram_mark_written<u16>(page, offset);
    }
    unit.cursor_word = static_cast<u16>(address);
    unit.cursor_dot = static_cast<u8>((unit.cursor_dot & ~kGdcCursorHighBits) | address >> 16);
}

}  // namespace mge
