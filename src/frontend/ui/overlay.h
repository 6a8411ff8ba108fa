// The overlay: the layer above the emulated screen that shows one menu or one dialog and takes the stylus
// meanwhile. The machine goes on running and drawing around it, except during a modal wait.

#pragma once

#include "base/glyph.h"
#include "frontend/ui/surface.h"

namespace mge {

// The values of the overlay's mask.
constexpr u8 kMaskScreen = 0;     // the emulated screen shows
constexpr u8 kMaskGivenBack = 1;  // it shows again from the next flush on
constexpr u8 kMaskUi = 2;         // the overlay's own pixel shows

enum class UiMode { None, Menu, Dialog };
enum class PointerKind { Move, Press, Release };

void ui_init();
void ui_term();

// The font of all menus and dialogs, between ui_init and ui_term.
GlyphRenderer& ui_font();

// Closes whatever is open first.
bool ui_open_overlay(UiMode mode);
void ui_close_overlay();

UiMode ui_mode();
inline bool ui_is_open() {
    return ui_mode() != UiMode::None;
}
// Null while nothing is open.
const UiSurface* ui_overlay();

// Changes whenever a menu or dialog closes. Whoever calls out, to a dialog's procedure or the message pump,
// learns from it whether what it was working on is still there.
enum class UiSession : u32 {};
UiSession ui_session();

// `point` is in the 640x480 area.
void ui_on_pointer(Point point, PointerKind kind);

// Notes that `area` of a surface, which lies on the overlay at its origin, has changed.
void ui_invalidate(const UiSurface& surface, const Area& area = kWholeSurface);
// Gives the place of a surface back to the emulated screen.
void ui_erase_surface(const UiSurface& surface);

// Has `paint` copy its owner's surfaces into the changed part of the overlay, and shows that part.
using OverlayPainter = void (*)(UiSurface& overlay, const Area& changed);
void ui_flush(OverlayPainter paint);

// Serves window messages, and runs no frame, until what is open now has been closed. When the program is
// to end before that, closes it.
void ui_run_modal();

}  // namespace mge
