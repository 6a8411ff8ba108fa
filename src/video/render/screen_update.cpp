// The screen update: reads the flags in which the video's ports and memory note their changes, and does no
// more than they ask for.

#include "video/render/screen_update.h"

#include <utility>

#include "core/settings/settings.h"
#include "video/font/cg_window.h"
#include "video/gdc/gdc.h"
#include "video/render/graphics_layer.h"
#include "video/render/layers.h"
#include "video/render/palette.h"
#include "video/render/present.h"
#include "video/render/text_layer.h"

namespace mge {

namespace {

// What a renderer has to do, in the flags of the text layer and of graphics page 0.
constexpr u8 kLayerWork = kLayerWritten | kLayerRedraw;

// Clears the bits, and returns those that were set.
u8 take(u8& flags, u8 bits) {
    return std::exchange(flags, flags & ~bits) & bits;
}

bool is_mode(u8 mode1_bit) {
    return (gdc.mode1 & mode1_bit) != 0;
}

bool is_shown(u8 layer_flags) {
    return (layer_flags & kLayerShown) != 0;
}

// The fast clock takes effect once both of its bits are set.
void latch_graphics_clock() {
    constexpr u8 kFast = kGraphicsClock1 | kGraphicsClock2;
    const u8 requested = gdc.graphics_clock & ~kGraphicsClockLatched;
    const u8 latched = requested == kFast ? requested | kGraphicsClockLatched : requested;
    if (std::exchange(gdc.graphics_clock, latched) != latched) {
        gdc_flags.graphics |= kLayerRedrawAll;
    }
}

void follow_timing() {
    const bool text_changed = take(gdc_flags.text, kLayerTimingChanged) != 0;
    const bool graphics_changed = take(gdc_flags.graphics, kLayerTimingChanged) != 0;
    if ((text_changed || graphics_changed) && disp_update_lines()) {
        gdc_flags.text |= kLayerRedrawAll;
        gdc_flags.graphics |= kLayerRedrawAll;
        screen_change_flags |= kScreenPresentAll;
    }
    if (text_changed) {
        text_display.blink_change |= kBlinkChangeCursor;  // the cursor's address and form share the flag
        if (disp_update_width() || disp_check_mode_change()) {
            screen_change_flags |= kScreenPresentAll;
        }
    }
    if (graphics_changed) {
        latch_graphics_clock();
    }
}

// The work that is due on the displayed page, as if that were page 0.
u8 take_graphics_work() {
    const unsigned page = gdc_flags.display_page;
    return take(gdc_flags.graphics, kLayerWork << page) >> page;
}

void update_colour_graphics() {
    if (!is_shown(gdc_flags.graphics)) {
        return;
    }
    if (const u8 work = take_graphics_work()) {
        render_graphics_planes(gdc_flags.display_page, (work & kLayerRedraw) != 0);
        screen_change_flags |= kScreenChanged;
    }
}

void update_mono_graphics() {
    if (!is_shown(gdc_flags.text)) {
        return;
    }
    const u8 text_work = gdc_flags.text & kLayerWork;
    u8 pages_not_drawn = kLayerRedrawAll;
    if (is_shown(gdc_flags.graphics)) {
        if (const u8 work = take_graphics_work(); (work | text_work) != 0) {
            const auto render = is_mode(kMode1Columns40) ? render_mono_graphics_40 : render_mono_graphics_80;
            render(gdc_flags.display_page, (text_work & kLayerRedraw) != 0, (work & kLayerRedraw) != 0);
            screen_change_flags |= kScreenChanged;
        }
        pages_not_drawn &= ~(kLayerRedraw << gdc_flags.display_page);
    }
    // The text renderer is about to clear the marks from which a hidden page would learn its new colours.
    if (text_work != 0) {
        gdc_flags.graphics |= pages_not_drawn;
    }
}

void update_text() {
    if (!is_shown(gdc_flags.text)) {
        return;
    }
    if (text_display.blink_change != 0 && render_update_cursor_state()) {
        gdc_flags.text |= kLayerWritten;
    }
    if (take(cg_window.flags, CGW_USER_CHANGED) != 0 && text_display.user_row_seen != 0) {
        gdc_flags.text |= kLayerRedraw;
    }
    if (const u8 work = take(gdc_flags.text, kLayerWork)) {
        const auto render = is_mode(kMode1Columns40) ? render_text_40 : render_text_80;
        render((work & kLayerRedraw) != 0);
        screen_change_flags |= kScreenChanged;
    }
}

}  // namespace

void render_request_full_update() {
    gdc_flags.text |= kLayerTimingChanged | kLayerRedrawAll;
    gdc_flags.graphics |= kLayerTimingChanged | kLayerRedrawAll;
    gdc_flags.palette_changed = 1;
    text_display.blink_change |= kBlinkChangeCursor;
    cgwindow_mark_user_glyphs_changed();
}

void render_update_screen() {
    render_step_blink_clock();
    if ((gdc_flags.text & kLayerTimingChanged) != 0) {
        gdc_update_timing();
    }
    if (!machine_draw_frame) {
        return;
    }

    follow_timing();
    if (std::exchange(gdc_flags.palette_changed, 0) != 0) {
        palette_refresh(false);
        screen_change_flags |= kScreenChanged;
    }
    if (is_mode(kMode1Monochrome)) {
        update_mono_graphics();
    } else {
        update_colour_graphics();
    }
    update_text();
    if (screen_change_flags != 0) {
        screen_change_flags = present_frame((screen_change_flags & kScreenPresentAll) != 0);
    }
}

}  // namespace mge
