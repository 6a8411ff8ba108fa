// Draws a page of graphics VRAM into its layer as the graphic GDC shows it: its display areas, pitch and line
// repetition. Only what is marked as written is converted, unless a redraw is asked for.

#pragma once

#include "base/types.h"

namespace mge {

// Colour mode: a dot's colour is its bit of each of the four planes.
void render_graphics_planes(unsigned page, bool redraw_all);

// Monochrome mode: a lit dot takes the colour of the text cell above it.
void render_mono_graphics_80(unsigned page, bool text_redraw, bool graph_redraw);
void render_mono_graphics_40(unsigned page, bool text_redraw, bool graph_redraw);

}  // namespace mge
