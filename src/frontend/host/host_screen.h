// The host screen: a 640x480 area in the middle of the frame buffer, turned by a quarter when the
// screen is taller than wide. The emulated screen fills its top, the on-screen keyboard its bottom.
// What the machine itself calls stands in core/host.h.

#pragma once

#include <optional>

#include "base/rect.h"
#include "core/host.h"
#include "platform/window.h"

namespace mge {

struct UiSurface;

constexpr s32 kAreaWidth = 640;
constexpr s32 kAreaHeight = 480;

void hostscr_init();
// Shows the reason when it fails.
bool hostscr_open();
void hostscr_close();
// Nothing is drawn while the window is inactive.
void hostscr_enable(bool enabled);
void hostscr_draw_splash();

// A point of the frame buffer as a point of the area; nothing when it lies outside.
std::optional<Point> hostscr_map_point(Point point);
// The same wherever it lies.
Point hostscr_to_area(Point point);
Point hostscr_to_keyboard_point(Point point);
bool hostscr_in_menu_corner(Point point);
// Turns the d-pad with the picture.
void hostscr_rotate_dpad_keys(platform::HandheldKeys& keys);

// Until the end call, frames go to a backing copy and show only where the mask of `overlay` (of the
// area's size, and alive that long) is 0.
bool hostscr_begin_overlay(UiSurface& overlay);
void hostscr_end_overlay();
// Shows the overlay's own pixels, and the backing copy where it has given pixels back. No rectangle
// means the whole area.
void hostscr_show_overlay_rect(const std::optional<Rect>& rect);

}  // namespace mge
