// The overlay's life, its changed region, and the modal wait.

#include "frontend/ui/overlay.h"

#include <utility>

#include "frontend/host/host_screen.h"
#include "frontend/host/shell.h"
#include "frontend/ui/dialog.h"
#include "frontend/ui/images.h"
#include "frontend/ui/menu.h"

namespace mge {

namespace {

// Keeps the one overlay surface on which a menu or a dialog is shown, and sends pointer events to
// whichever is open. Owners report changes with ui_invalidate, which gathers them into one region;
// ui_flush lets the owner paint that region, shows it and empties it. All of this shares the
// single UiState, whose font exists only between ui_init and ui_term.
constexpr int kFontSize = 12;
constexpr u32 kModalWaitMs = 5;

struct UiState {
    UiMode mode = UiMode::None;
    std::unique_ptr<GlyphRenderer> font;
    OwnedSurface overlay;
    RectUnion dirty;
    u32 closings = 0;  // tells what is open now from what may have taken its place
};

UiState ui;

}  // namespace

void ui_init() {
    ui.font = glyph_create_renderer(kFontSize, kGlyphProportional);
    img_init();
}

void ui_term() {
    img_free_cache();
    glyph_destroy_renderer(ui.font);
}

GlyphRenderer& ui_font() {
    return *ui.font;
}

bool ui_open_overlay(UiMode mode) {
    ui_close_overlay();
    ui.overlay = gfx_create_surface(kAreaWidth, kAreaHeight, MaskPlane::Present);
    // The mode is not set yet, so on refusal the surface is all there is to undo.
    if (!hostscr_begin_overlay(*ui.overlay)) {
        gfx_free_surface(ui.overlay);
        return false;
    }
    rect_union_clear(ui.dirty);
    ui.mode = mode;
    return true;
}

void ui_close_overlay() {
    // The mode is cleared before the owner is torn down, so a nested call to close returns at
    // once.
    switch (std::exchange(ui.mode, UiMode::None)) {
        case UiMode::None:
            return;
        case UiMode::Menu:
            menu_close_all();
            break;
        case UiMode::Dialog:
            dlg_destroy();
            break;
    }
    // Must come before the overlay ends and its surface is freed; it shows the last changes
    // without a painter.
    ui_flush(nullptr);
    hostscr_end_overlay();
    gfx_free_surface(ui.overlay);
    ++ui.closings;
}

UiMode ui_mode() {
    return ui.mode;
}

const UiSurface* ui_overlay() {
    return ui.overlay.get();
}

UiSession ui_session() {
    return UiSession{ui.closings};
}

void ui_on_pointer(Point point, PointerKind kind) {
    if (ui.mode == UiMode::Menu) {
        menu_on_pointer(point, kind);
    } else if (ui.mode == UiMode::Dialog) {
        dlg_on_pointer(point, kind);
    }
}

void ui_invalidate(const UiSurface& surface, const Area& area) {
    rect_union_add(ui.dirty, rect_moved(area.value_or(surface.bounds()), surface.origin));
}

void ui_erase_surface(const UiSurface& surface) {
    if (ui.overlay) {
        gfx_fill_mask(*ui.overlay, gfx_get_rect(surface), kMaskGivenBack);
        ui_invalidate(surface);
    }
}

void ui_flush(OverlayPainter paint) {
    if (!ui.overlay || ui.dirty.count == 0) {
        return;
    }
    const Area changed = rect_union_get(ui.dirty);
    if (paint != nullptr) {
        paint(*ui.overlay, changed);
    }
    hostscr_show_overlay_rect(changed);
    rect_union_clear(ui.dirty);
}

void ui_run_modal() {
    const UiSession session = ui_session();
    // One menu or dialog may close and another open during a single wait. The session then differs
    // although something is open, and the loop ends without closing the newcomer.
    while (ui_is_open() && ui_session() == session) {
        if (!app_wait_ms(kModalWaitMs) && ui_session() == session) {
            ui_close_overlay();
        }
    }
}

}  // namespace mge
