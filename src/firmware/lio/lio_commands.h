// The LIO commands. Each takes its parameter block from DS:BX.

#pragma once

#include "firmware/lio/lio_state.h"

namespace mge {

// lio_setup.cpp
LioResult lio_initialise(LioDrawState& state);
LioResult lio_screen(LioDrawState& state);
LioResult lio_view(LioDrawState& state);
LioResult lio_colours(LioDrawState& state);
LioResult lio_palette(LioDrawState& state);

// lio_figures.cpp
LioResult lio_clear_view(LioDrawState& state);
LioResult lio_set_point(LioDrawState& state);
LioResult lio_read_point(LioDrawState& state);
LioResult lio_line(LioDrawState& state);
LioResult lio_circle(LioDrawState& state);

// lio_images.cpp
LioResult lio_get(LioDrawState& state);
LioResult lio_put(LioDrawState& state);
LioResult lio_character(LioDrawState& state);

}  // namespace mge
