// How a dot of the GDC's drawing reaches VRAM: into one plane under a drawing mode, through the GRCG, or
// through the EGC.

#pragma once

#include "base/rect.h"
#include "base/types.h"
#include "video/gdc/gdc_draw.h"

namespace mge {

// A plane holds 409 lines of 640 dots and a part of one more.
constexpr s32 kGdcPlaneWidth = 640;
constexpr s32 kGdcPlaneHeight = 410;

// The context of one drawing.
struct GdcPlotter {
    // `dot` is a bit of the byte at `offset` in the plane.
    using Routine = void (*)(const GdcPlotter& plotter, u32 offset, u8 dot);

    std::array<Routine, 2> routines;  // by pattern bit
    unsigned page;
    unsigned plane;
    u16 pattern;
    Point start;
    u32 dots;  // offered so far, whether drawn or not: the drawing time is charged from it
};

void gdcdraw_begin(GdcPlotter& plotter, u32 address, u16 pattern, GdcDrawMode mode);

// Uses up one bit of the pattern. Coordinates wrap at 16 bits, and dots beyond the plane are left out.
void gdcdraw_plot(GdcPlotter& plotter, Point at);

}  // namespace mge
