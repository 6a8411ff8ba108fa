// The LIO dispatcher, and the drawing state that its commands work with.

#include "firmware/lio/lio.h"

#include "firmware/lio/lio_commands.h"
#include "firmware/rom_layout.h"
#include "firmware/work_area.h"
#include "video/gdc/gdc_draw.h"
#include "video/vram_access.h"

namespace mge {
namespace {

constexpr s32 kScreenWidth = 640;
constexpr s32 kScreenLines = 400;
constexpr std::array<unsigned, kPlaneCount> kPlaneNumbers = {0, 1, 2, 3};

LioResult not_emulated(LioDrawState& /*state*/) {
    return LioResult::Success;
}

constexpr std::array<LioResult (*)(LioDrawState&), rom::kLioCellCount> kCommands = {
    lio_initialise,  // INT A0h
    lio_screen,      // INT A1h
    lio_view,        // INT A2h
    lio_colours,     // INT A3h
    lio_palette,     // INT A4h
    lio_clear_view,  // INT A5h
    lio_set_point,   // INT A6h
    lio_line,        // INT A7h
    lio_circle,      // INT A8h
    not_emulated,    // INT A9h, paint
    not_emulated,    // INT AAh, paint with a tile
    lio_get,         // INT ABh
    lio_put,         // INT ACh
    lio_character,   // INT ADh
    not_emulated,    // INT AEh, roll
    lio_read_point,  // INT AFh
    not_emulated,    // INT CEh, copy the screen
};

}  // namespace

void lio_dispatch(unsigned command) {
    LioDrawState state{};
    mem_read_seg_block(cpu.ds(), work::kLioState, bytes_of(state.work));
    state.colour_mode = mem_read8_seg(cpu.ds(), work::kLioColourMode);

    const LioResult result = kCommands[command](state);
    cpu.ah() = static_cast<u8>(result);
    if (state.drawing_clocks != 0) {
        gdcdraw_set_busy(state.drawing_clocks);
    }
}

void lio_prepare_draw(LioDrawState& state) {
    const u8 screen = state.work.active_screen;
    const unsigned bits = state.colour_bits();
    const bool monochrome = state.is_monochrome();
    state.page = gdc_flags.access_page;
    state.planes = monochrome ? std::span(kPlaneNumbers).subspan(screen % bits, 1)
                              : std::span(kPlaneNumbers).first(bits);

    const s32 lines = kScreenLines / state.halves();
    const bool lower_half = state.halves() == 2 && (monochrome ? screen >= bits : (screen & 1) != 0);
    state.first_line = lower_half ? lines : 0;
    state.clip = rect_intersection(state.work.view.rect(), {0, 0, kScreenWidth, lines});
}

void lio_plot(const LioDrawState& state, s32 x, s32 y, u8 colour) {
    if (rect_contains(state.clip, x, y)) {
        lio_write_bits(state, state.offset_of(x, y), vram_dot_mask(x), colour);
    }
}

void lio_write_bits(const LioDrawState& state, u32 offset, u8 mask, u8 colour) {
    offset &= kPlaneOffsetMask;
    vram_mark_written<u8>(state.page, offset);
    for (const unsigned plane : state.planes) {
        store_masked<u8>(vram_at(state.page, plane, offset), state.lights(colour, plane) ? mask : 0, mask);
    }
}

}  // namespace mge
