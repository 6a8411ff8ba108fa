// Lines, frames, text, the caption's gradient and the caption boxes.

#include "frontend/ui/drawing.h"

#include <array>
#include <cstdlib>

#include "base/encoding.h"
#include "core/host.h"
#include "frontend/ui/overlay.h"
#include "frontend/ui/rle_image.h"

namespace mge {

namespace {

// Builds the dialogs' look from a few layers: filled rectangles make lines, lines make frames, and
// frames over a ground make panels, windows and boxes. Text is drawn glyph by glyph, each pixel
// mixed in by its coverage and clipped to an area. The caption puts a dithered gradient, an
// optional icon and a title on top of one another. Nothing is kept between calls; each function
// paints straight onto the surface it is given, so later calls cover earlier ones.
constexpr u32 kCaptionLeftColour = 0x000080;
constexpr u32 kCaptionRightColour = 0x000000;

constexpr s32 kCoverageBits = 6;
// put_ink divides by full ink with a shift, which is right only while full ink is exactly this
// power of two.
static_assert(1 << kCoverageBits == kGlyphFullInk);

// For each sixteenth of a step, the pixels of an 8x4 tile that have already taken the step.
constexpr std::array<std::array<u8, 4>, 16> kDitherTiles{{
    {0x00, 0x00, 0x00, 0x00},
    {0x11, 0x00, 0x00, 0x00},
    {0x11, 0x00, 0x44, 0x00},
    {0x55, 0x00, 0x44, 0x00},
    {0x55, 0x00, 0x55, 0x00},
    {0x55, 0x22, 0x55, 0x00},
    {0x55, 0x22, 0x55, 0x88},
    {0x55, 0xAA, 0x55, 0x88},
    {0x55, 0xAA, 0x55, 0xAA},
    {0x77, 0xAA, 0x55, 0xAA},
    {0x77, 0xAA, 0xDD, 0xAA},
    {0xFF, 0xAA, 0xDD, 0xAA},
    {0xFF, 0xAA, 0xFF, 0xAA},
    {0xFF, 0xBB, 0xFF, 0xAA},
    {0xFF, 0xBB, 0xFF, 0xEE},
    {0xFF, 0xFF, 0xFF, 0xEE},
}};

// The level, 0-15, of one channel at a point of a gradient that is `width` wide. `step` is how far one
// pixel goes, in sixteenths of a level with 16 bits of fraction. Of the way come at `at`, the whole levels
// are taken, and the sixteenths left over choose a tile, whose bit for the pixel (the leftmost column in
// bit 7) says whether it takes one level more.
s32 dithered_level(s32 from, s32 to, s32 width, Point at) {
    // The shift by 20 is 4 bits for the sixteenths and 16 for the fraction. From level 8 to 0 over
    // 128 pixels, a step is (8 << 20) / 128 = 65536, one sixteenth per pixel. At x = 40 that makes
    // 40 sixteenths: two whole levels and 8 left over, so the result is 6, or 5 where the tile's
    // bit is set. The width must not be zero. With levels up to 15 and x below the width, the
    // product stays under 15 << 20 and fits.
    const s32 step = (std::abs(to - from) << 20) / width;
    const s32 sixteenths = (at.x * step) >> 16;
    // The shift binds tighter than &, so the column's bit is formed first and then tested.
    const bool ahead = (kDitherTiles[sixteenths % 16][at.y % 4] & 0x80 >> at.x % 8) != 0;
    const s32 steps = sixteenths / 16 + (ahead ? 1 : 0);
    return to > from ? from + steps : from - steps;
}

// With one byte per pixel, the ink replaces what was there, scaled by its coverage: a low byte of
// 255 at coverage 32 gives 255 * 32 >> 6 = 127. An RGB565 surface mixes it with the pixel beneath
// instead. Other formats are left as they are.
void put_ink(UiSurface& surface, s32 x, s32 y, u32 rgb, u8 coverage) {
    if (surface.bytes_per_pixel == 1) {
        surface.pixels[surface.index(x, y)] = (low_byte(rgb) * coverage) >> kCoverageBits;
    } else if (surface.is_rgb565()) {
        surface.set_rgb565(
            x, y,
            gfx_blend(hostscr_to_rgb565(rgb), surface.rgb565(x, y), kGlyphFullInk - coverage, kCoverageBits));
        if (surface.has_mask()) {
            // Without this, a glyph over a transparent part of the surface would be masked out
            // when the surface is drawn elsewhere.
            surface.mask[surface.index(x, y)] = kOpaque;
        }
    }
}

void gfx_draw_glyph_box(UiSurface& surface, const Rect& rect, const RleImage& glyph, bool pressed) {
    gfx_panel(surface, rect, pressed ? kFramePressed : kFrameRaised, Colour::ButtonFace);
    // The glyph starts inside the frame; a pressed box shifts it by the nudge, so that it seems to
    // sink with the face.
    const Point face = rect_inset(rect, kFrameWidth).top_left();
    gfx_draw_glyph_rle(surface, glyph, pressed ? face + kNudge : face, Colour::Text);
}

}  // namespace

void gfx_dot(UiSurface& surface, Point at, Colour colour) {
    gfx_fill(surface, rect_at(at, 1, 1), colour);
}

// x1 is excluded, so 2 to 5 fills the columns 2, 3 and 4; gfx_vline treats y1 likewise.
void gfx_hline(UiSurface& surface, s32 x0, s32 y, s32 x1, Colour colour) {
    gfx_fill(surface, Rect{x0, y, x1, y + 1}, colour);
}

void gfx_vline(UiSurface& surface, s32 x, s32 y0, s32 y1, Colour colour) {
    gfx_fill(surface, Rect{x, y0, x + 1, y1}, colour);
}

void gfx_etched_hline(UiSurface& surface, s32 x0, s32 y, s32 x1) {
    gfx_hline(surface, x0, y, x1, Colour::Shadow);
    gfx_hline(surface, x0, y + 1, x1, Colour::Window);
}

// The four lines share no pixel. In a 10 by 10 rectangle at 0, the top takes columns 0-8, the left
// rows 1-8, the bottom columns 0-8 and the right all ten rows. The top right and bottom left
// corners thus get the bottom_right colour.
void gfx_frame2(UiSurface& surface, const Rect& rect, Bevel bevel) {
    gfx_hline(surface, rect.left, rect.top, rect.right - 1, bevel.top_left);
    gfx_vline(surface, rect.left, rect.top + 1, rect.bottom - 1, bevel.top_left);
    gfx_hline(surface, rect.left, rect.bottom - 1, rect.right - 1, bevel.bottom_right);
    gfx_vline(surface, rect.right - 1, rect.top, rect.bottom, bevel.bottom_right);
}

void gfx_frame4(UiSurface& surface, const Rect& rect, FrameCode frame) {
    gfx_frame2(surface, rect, frame.outer);
    gfx_frame2(surface, rect_inset(rect, 1), frame.inner);
}

void gfx_panel(UiSurface& surface, const Rect& rect, FrameCode frame, Colour ground) {
    // The ground fills the whole rectangle, edges included, so the frame has to come after it.
    gfx_fill(surface, rect, ground);
    gfx_frame4(surface, rect, frame);
}

// Returns the pen behind the last glyph. Clipping cuts pixels but not the advance, so the result
// may lie beyond the clip.
Point gfx_draw_text(UiSurface& surface, GlyphRenderer& font, std::string_view text, u32 rgb, Point pen,
                    const Area& clip) {
    const Rect limits = gfx_clip_rect(surface, clip);
    while (const GlyphBitmap* glyph = glyph_get(font, text)) {
        const Rect cell = rect_at(pen, glyph->width, glyph->height);
        for_each_point(rect_intersection(cell, limits), [&](s32 x, s32 y) {
            // Indexed from the pen and not from the clipped cell, so a glyph cut at the left still
            // shows its right part. For a glyph 8 wide at pen (10, 5), pixel (12, 6) is 1 * 8 + 2
            // = 10. Zero coverage leaves both pixel and mask untouched.
            if (const u8 coverage = glyph->coverage[(y - pen.y) * glyph->width + x - pen.x]) {
                put_ink(surface, x, y, rgb, coverage);
            }
        });
        pen.x += glyph->advance;
        // A character may take more than one byte.
        text.remove_prefix(str_char_length(text));
    }
    return pen;
}

void gfx_draw_label(UiSurface& surface, GlyphRenderer& font, std::string_view text, bool enabled, Point pen,
                    const Rect& clip) {
    if (!enabled) {
        // The embossed copy goes first, so that the text proper covers it where the two overlap.
        gfx_draw_text(surface, font, text, rgb_of(Colour::Emboss), pen + kNudge, clip);
    }
    gfx_draw_text(surface, font, text, rgb_of(enabled ? Colour::Text : Colour::DisabledText), pen, clip);
}

void gfx_draw_image(UiSurface& surface, Point at, const UiSurface& image) {
    if (image.has_mask()) {
        gfx_blit_transparent(surface, at, image);
    } else {
        gfx_blit(surface, at, image);
    }
}

void gfx_gradient(UiSurface& surface, const Rect& rect, u32 from_rgb, u32 to_rgb) {
    if (!surface.is_rgb565()) {
        return;
    }
    // The gradient spans the clipped rectangle, so both end colours stay in view when part of the
    // rectangle is cut off. An empty cut has no points, and so no division by its width.
    const Rect cut = gfx_clip_rect(surface, rect);
    for_each_point(cut, [&](s32 x, s32 y) {
        u32 rgb = 0;
        for (const s32 shift : {4, 12, 20}) {  // to the high nibble of blue, green and red
            // Only the high nibble of a channel counts: 0x000080 has blue level 8, and red and
            // green 0.
            const auto level = [&](u32 colour) { return static_cast<s32>(colour >> shift & 0x0F); };
            rgb |= dithered_level(level(from_rgb), level(to_rgb), cut.width(), Point{x, y} - cut.top_left())
                   << shift;
        }
        surface.set_rgb565(x, y, hostscr_to_rgb565(rgb));
    });
}

OwnedSurface gfx_create_window(s32 width, s32 height) {
    OwnedSurface surface = gfx_create_surface(width, height);
    if (surface) {
        gfx_paint_window(*surface);
    }
    return surface;
}

void gfx_paint_window(UiSurface& surface) {
    gfx_panel(surface, surface.bounds(), kFrameRaised, Colour::Face);
}

void gfx_draw_caption(UiSurface& surface, const Rect& rect, ImageId icon, std::string_view title) {
    constexpr s32 kGap = 2;
    gfx_gradient(surface, rect, kCaptionLeftColour, kCaptionRightColour);
    // Centres the text by the font's size: a height of 18 and a size of 12 leave 3 pixels above
    // it.
    Point pen{rect.left + kGap, rect.top + (rect.height() - ui_font().size) / 2};
    if (SharedImage image =
            img_get_scaled(icon, kCaptionIconSize, kCaptionIconSize, surface.bits_per_pixel)) {
        gfx_draw_image(surface, rect.top_left() + kCaptionIconOffset, *image);
        // Given back as soon as it is drawn; the title moves right only when there was an icon.
        img_release(image);
        pen.x += kCaptionIconSize + kGap;
    }
    gfx_draw_text(surface, ui_font(), title, rgb_of(Colour::White), pen, rect);
}

void gfx_draw_close_box(UiSurface& surface, const Rect& rect, bool pressed) {
    gfx_draw_glyph_box(surface, rect, pictures::kCloseBoxGlyph, pressed);
}

void gfx_draw_minimize_box(UiSurface& surface, const Rect& rect, bool pressed) {
    gfx_draw_glyph_box(surface, rect, pictures::kMinimizeBoxGlyph, pressed);
}

}  // namespace mge
