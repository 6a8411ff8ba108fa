// Lines, frames, text and the parts of a window, drawn on RGB565 surfaces. Ends and the right and bottom
// edges are exclusive.

#pragma once

#include <string_view>

#include "base/glyph.h"
#include "frontend/ui/colours.h"
#include "frontend/ui/images.h"
#include "frontend/ui/surface.h"

namespace mge {

constexpr s32 kCaptionHeight = 18;
constexpr s32 kCaptionIconSize = 16;
constexpr Point kCaptionIconOffset{2, 1};
constexpr s32 kCaptionBoxWidth = 16;  // of the close and minimise boxes
constexpr s32 kCaptionBoxHeight = 14;

// How far the face of something pressed, and the light copy behind something disabled, is moved.
constexpr Point kNudge{1, 1};

inline void gfx_fill(UiSurface& surface, const Area& area, Colour colour) {
    gfx_fill(surface, area, rgb_of(colour));
}

void gfx_dot(UiSurface& surface, Point at, Colour colour);
void gfx_hline(UiSurface& surface, s32 x0, s32 y, s32 x1, Colour colour);
void gfx_vline(UiSurface& surface, s32 x, s32 y0, s32 y1, Colour colour);
// A shadow line with a bright one below it.
void gfx_etched_hline(UiSurface& surface, s32 x0, s32 y, s32 x1);

void gfx_frame2(UiSurface& surface, const Rect& rect, Bevel bevel);
void gfx_frame4(UiSurface& surface, const Rect& rect, FrameCode frame);
// A frame and the ground inside it.
void gfx_panel(UiSurface& surface, const Rect& rect, FrameCode frame, Colour ground);

// Draws with the top left corner at `pen` and returns the pen behind the text, which a malformed character
// ends. An 8-bit surface takes the coverage, scaled to the low byte of the colour.
Point gfx_draw_text(UiSurface& surface, GlyphRenderer& font, std::string_view text, u32 rgb, Point pen,
                    const Area& clip);
// Plain text, or grey on a light copy when it is disabled.
void gfx_draw_label(UiSurface& surface, GlyphRenderer& font, std::string_view text, bool enabled, Point pen,
                    const Rect& clip);

// Blended when the image has a mask, otherwise copied.
void gfx_draw_image(UiSurface& surface, Point at, const UiSurface& image);

// From left to right, dithered between the 16 levels of each channel.
void gfx_gradient(UiSurface& surface, const Rect& rect, u32 from_rgb, u32 to_rgb);

// A window's frame and the one pixel of face inside it, on each side.
constexpr s32 kWindowBorder = 3;

OwnedSurface gfx_create_window(s32 width, s32 height);
void gfx_paint_window(UiSurface& surface);
void gfx_draw_caption(UiSurface& surface, const Rect& rect, ImageId icon, std::string_view title);
void gfx_draw_close_box(UiSurface& surface, const Rect& rect, bool pressed);
void gfx_draw_minimize_box(UiSurface& surface, const Rect& rect, bool pressed);

}  // namespace mge
