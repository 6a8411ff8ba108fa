// The small run-length-coded pictures of the controls: marks, arrows, radio circles and slider knobs.
// They are drawn in assets/ui and coded by tools/make_ui_pictures.py.

#pragma once

#include <array>
#include <span>

#include "frontend/ui/colours.h"
#include "frontend/ui/surface.h"

namespace mge {

// The data are 4-bit values, the low half of each byte first, and cover the pixels row by row.
struct RleImage {
    s32 width;
    s32 height;
    std::span<const u8> data;
};

// Coloured: a value up to 6 is one pixel of that colour; a higher one is a run of value - 4 pixels, and
// their colour follows. Colour 0 is transparent, the others count through the colour scheme from 1.
void gfx_draw_image_rle(UiSurface& surface, const RleImage& image, Point at);

// Two-colour: the runs are transparent and ink by turns, transparent first. A value below 8 is the length
// of a run; a higher one holds three high bits of it, and the low four follow.
void gfx_draw_glyph_rle(UiSurface& surface, const RleImage& glyph, Point at, Colour ink);

namespace pictures {

// A two-colour k...Glyph for each picture of glyphs.txt; the coloured kRadioCircle, kDisabledRadioCircle
// and kKnobs.
#include "ui_glyphs.inc"

}  // namespace pictures

}  // namespace mge
