// The GDC's figures, and the time that they keep it busy.

#include "video/gdc/gdc_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "video/gdc/gdc_plotter.h"

namespace mge {
namespace {

constexpr s32 kMaxPatternCells = 768;  // across and down
constexpr u8 kZoomMask = 0x0F;

// Two ways to move, in dots.
struct Steps {
    Point first;
    Point second;
};

// By direction: along a row or the first side, and on to the next. The second eight are the slanted forms.
constexpr std::array<Steps, 16> kDirectionSteps = {{
    {{0, 1}, {1, 0}},
    {{1, 1}, {1, -1}},
    {{1, 0}, {0, -1}},
    {{1, -1}, {-1, -1}},
    {{0, -1}, {-1, 0}},
    {{-1, -1}, {-1, 1}},
    {{-1, 0}, {0, 1}},
    {{-1, 1}, {1, 1}},
    {{0, 1}, {1, 1}},
    {{1, 1}, {1, 0}},
    {{1, 0}, {1, -1}},
    {{1, -1}, {0, -1}},
    {{0, -1}, {-1, -1}},
    {{-1, -1}, {-1, 0}},
    {{-1, 0}, {-1, 1}},
    {{-1, 1}, {0, 1}},
}};

// By direction, for lines and arcs: the axis that advances with every dot, and the one that lags behind.
constexpr std::array<Steps, 8> kOctantSteps = {{
    {{0, 1}, {1, 0}},
    {{1, 0}, {0, 1}},
    {{1, 0}, {0, -1}},
    {{0, -1}, {1, 0}},
    {{0, -1}, {-1, 0}},
    {{-1, 0}, {0, -1}},
    {{-1, 0}, {0, 1}},
    {{0, 1}, {-1, 0}},
}};

// How far an eighth of a circle falls away from its tangent, in 32768ths of the radius, at each of
// kArcSteps even steps along it.
constexpr u32 kArcSteps = 4096;
constexpr unsigned kArcFractionBits = 15;
using GdcArcTable = std::array<u16, kArcSteps + 1>;
GdcArcTable arc_table;

// The clocks that a dot takes at a multiple of 1, as a fraction; and those that any drawing takes.
constexpr s64 kDotClocks8MHzFamily = 22464;
constexpr s64 kDotClocks10MHzFamily = 27648;
constexpr s64 kDotClocksDivisor = 15625;
constexpr s64 kSetUpClocks = 30;
// A guest that never waits piles up drawing time; it stops at the latest deadline that the scheduler
// knows of, less the part of the slice that it adds.
s64 max_busy_clocks() {
    return sched_latest_deadline(machine_settings.multiple) - kMaxSliceClocks;
}

constexpr Point moved(Point from, Point step, s32 count) {
    return {from.x + step.x * count, from.y + step.y * count};
}

unsigned direction_of(const GdcFigureParams& params) {
    return params.direction & kFigureDirectionMask;
}

bool is_slanted(const GdcFigureParams& params) {
    return (params.direction & kFigureSlanted) != 0;
}

// Runs `draw` between the preparation of a plotter and the charge for its dots.
template <typename Drawing>
void draw_figure(u32 address, u16 pattern, GdcDrawMode mode, Drawing draw) {
    GdcPlotter plotter{};
    gdcdraw_begin(plotter, address, pattern, mode);
    draw(plotter);
    gdcdraw_charge_dots(plotter.dots);
}

void plot_in_octant(GdcPlotter& plotter, const GdcFigureParams& params, u32 along, u32 aside) {
    const Steps& steps = kOctantSteps[direction_of(params)];
    gdcdraw_plot(plotter, moved(moved(plotter.start, steps.first, along), steps.second, aside));
}

// The steps from `first` up to but not including `end`.
struct StepRange {
    s32 first;
    s32 end;
};

// Narrows the range to the steps at which a coordinate lies between 0 and `limit`.
StepRange steps_within(StepRange range, s32 start, s32 step, s32 limit) {
    if (step == 0) {
        return start >= 0 && start < limit ? range : StepRange{};
    }
    const s32 entry = step > 0 ? -start : start - limit + 1;
    return {std::max(range.first, entry), std::min(range.end, entry + limit)};
}

s32 pattern_width(const GdcFigureParams& params) {
    return std::min(((params.d - 1) & kGdcParameterMask) + 1, kMaxPatternCells);
}

s32 drawing_zoom() {
    return (gdc.graphic.zoom & kZoomMask) + 1;
}

// Draws a row of cells, each as many dots long as the zoom says, where the repeating pattern has a set bit;
// then moves the plotter's start to the next row. A zoomed pattern can be hundreds of times the size of the
// plane, so the dots beyond it are only counted.
void draw_pattern_row(GdcPlotter& plotter, const Steps& steps, u16 pattern, s32 cells) {
    const s32 zoom = drawing_zoom();
    const unsigned last_cells = pattern & ((1U << cells % 16) - 1);
    const u32 dots_after =
        plotter.dots + zoom * (cells / 16 * std::popcount(pattern) + std::popcount(last_cells));

    StepRange visible = {0, cells * zoom};
    visible = steps_within(visible, plotter.start.x, steps.first.x, kGdcPlaneWidth);
    visible = steps_within(visible, plotter.start.y, steps.first.y, kGdcPlaneHeight);
    for (s32 step = visible.first; step < visible.end; ++step) {
        if ((std::rotr(pattern, step / zoom) & 1) != 0) {
            gdcdraw_plot(plotter, moved(plotter.start, steps.first, step));
        }
    }
    plotter.dots = dots_after;
    plotter.start = moved(plotter.start, steps.second, 1);
}

// Where a line from `address` puts its last dot.
Point line_end_from(u32 address, const GdcFigureParams& params) {
    GdcPlotter plotter{};
    gdcdraw_begin(plotter, address, 0, GdcDrawMode::Replace);
    const u32 length = params.dc & kGdcParameterMask;
    if (length == 0) {
        return plotter.start;
    }
    const Steps& steps = kOctantSteps[direction_of(params)];
    return moved(moved(plotter.start, steps.first, length), steps.second, (params.d1 + 1) / 2);
}

// CSRW's third byte holds the address bits above the word's, with the dot where a GDC address has it.
static_assert(16 + kGdcCursorDotShift == kGdcDotShift);

u32 cursor_address() {
    return gdc.graphic.cursor_word | gdc.graphic.cursor_dot << 16;
}

// Draws every figure whose bit is set, all from the cursor. FIGD and GCHRD differ in their patterns.
template <typename CharacterDrawing>
void draw_commanded_figures(u16 pattern, CharacterDrawing draw_character) {
    GdcUnit& unit = gdc.graphic;
    const GdcFigureParams& params = unit.figure;
    const u32 address = cursor_address();
    const GdcDrawMode mode = gdc_draw_mode(unit.write_mode);
    const Point line_end = line_end_from(address, params);
    if ((params.direction & kFigureLine) != 0) {
        gdcdraw_line(address, params, pattern, mode);
    }
    if ((params.direction & kFigureCharacter) != 0) {
        draw_character(address, params, pattern, mode);
    }
    if ((params.direction & kFigureArc) != 0) {
        gdcdraw_arc(address, params, pattern, mode);
    }
    if ((params.direction & kFigureRectangle) != 0) {
        gdcdraw_rectangle(address, params, pattern, mode);
    }
    if ((params.direction & kFigureLine) != 0) {
        // The chip draws with its cursor, which a line leaves on its last dot. Dots wrap as the plotter's do.
        const u32 x = static_cast<u16>(line_end.x);
        const u32 word = static_cast<u16>(line_end.y) * kGdcWordsPerLine + x / 16;
        gdc_move_cursor_word(unit, word);
        gdc_move_cursor_dot(unit, x % 16);
    }
    gdc_reset_figure_params(GdcId::Graphic);
}

std::span<const u8, 8> pattern_ram() {
    return std::span(gdc.graphic.pram).subspan<kGdcPatternOffset>();
}

// The direction of a line's octant as kOctantSteps numbers them: 0 runs steeply down and to the right, and
// each next one is an eighth turn further, through right, up and left, as the screen shows it.
unsigned line_direction(int dx, int dy) {
    const int across = std::abs(dx);
    const int down = std::abs(dy);
    if (dx == 0) {
        return dy >= 0 ? 7 : 3;
    }
    if (dx > 0) {
        return dy > 0 ? (across < down ? 0 : 1) : (across > down ? 2 : 3);
    }
    return dy >= 0 ? (across > down ? 6 : 7) : (across < down ? 4 : 5);
}

}  // namespace

// DC is the length along the longer axis, D1 twice that along the shorter.
void gdcdraw_line(u32 address, const GdcFigureParams& params, u16 pattern, GdcDrawMode mode) {
    const u32 length = params.dc & kGdcParameterMask;
    draw_figure(address, pattern, mode, [&](GdcPlotter& plotter) {
        gdcdraw_plot(plotter, plotter.start);
        for (u32 along = 1; along <= length; ++along) {
            plot_in_octant(plotter, params, along, (along * params.d1 / length + 1) / 2);
        }
    });
}

// An eighth of a circle, of which the steps from DM to DC are drawn. D is the radius less one, as programs
// and the BIOS give it to the chip.
void gdcdraw_arc(u32 address, const GdcFigureParams& params, u16 pattern, GdcDrawMode mode) {
    const u32 radius = (params.d & kGdcParameterMask) + 1;
    const u32 steps = (radius * 10000 + 14141) / 14142;  // the radius over the root of 2, rounded up
    const u32 last = std::min<u32>(params.dc & kGdcParameterMask, steps);
    draw_figure(address, pattern, mode, [&](GdcPlotter& plotter) {
        for (u32 along = params.dm & kGdcParameterMask; along <= last; ++along) {
            const u32 fall = arc_table[along * kArcSteps / steps] * radius;
            plot_in_octant(plotter, params, along, (fall + (1U << kArcFractionBits) / 2) >> kArcFractionBits);
        }
    });
}

// The sides are D and D2 steps long.
void gdcdraw_rectangle(u32 address, const GdcFigureParams& params, u16 pattern, GdcDrawMode mode) {
    const Steps& steps = kDirectionSteps[direction_of(params)];
    draw_figure(address, pattern, mode, [&](GdcPlotter& plotter) {
        Point at = plotter.start;
        const auto draw_side = [&](Point step, s32 sign, u16 length) {
            for (u32 i = 0; i < (length & kGdcParameterMask); ++i) {
                gdcdraw_plot(plotter, at);
                at = moved(at, step, sign);
            }
        };
        for (const s32 sign : {1, -1}) {
            draw_side(steps.first, sign, params.d);
            draw_side(steps.second, sign, params.d2);
        }
    });
}

// One row of D cells. Where the zoom repeats the row, the pattern runs on.
void gdcdraw_pattern_block(u32 address, const GdcFigureParams& params, u16 pattern, GdcDrawMode mode) {
    if (is_slanted(params)) {
        pattern =
            make_word(gdcdraw_reverse_bits(high_byte(pattern)), gdcdraw_reverse_bits(low_byte(pattern)));
    }
    const s32 cells = pattern_width(params);
    draw_figure(address, kSolidPattern, mode, [&](GdcPlotter& plotter) {
        for (s32 row = 0; row < drawing_zoom(); ++row) {
            draw_pattern_row(plotter, kDirectionSteps[direction_of(params)], std::rotr(pattern, row * cells),
                             cells);
        }
    });
}

// DC + 1 rows of D cells, tiled with the 8x8 pattern from its last byte backwards.
void gdcdraw_graphic_char(u32 address, const GdcFigureParams& params, std::span<const u8, 8> pattern,
                          GdcDrawMode mode) {
    const Steps& steps = kDirectionSteps[direction_of(params) + (is_slanted(params) ? 8 : 0)];
    const s32 rows = std::min((params.dc & kGdcParameterMask) + 1, kMaxPatternCells);
    const s32 zoom = drawing_zoom();
    draw_figure(address, kSolidPattern, mode, [&](GdcPlotter& plotter) {
        for (s32 line = 0; line < rows * zoom; ++line) {
            const u8 bits = pattern[7 - line / zoom % 8];
            draw_pattern_row(plotter, steps, make_word(bits, bits), pattern_width(params));
        }
    });
}

Point gdc_direction_step(u8 direction) {
    return kDirectionSteps[direction & kFigureDirectionMask].first;
}

void gdcdraw_start_figure() {
    const u16 pattern = load_le<u16>(pattern_ram().data());
    if ((gdc.graphic.figure.direction & kFigureTypes) == 0) {
        // With no figure named the chip draws the one dot under its cursor, by the pattern's first bit.
        draw_figure(cursor_address(), pattern, gdc_draw_mode(gdc.graphic.write_mode),
                    [](GdcPlotter& plotter) { gdcdraw_plot(plotter, plotter.start); });
    }
    draw_commanded_figures(pattern, gdcdraw_pattern_block);
}

void gdcdraw_start_graphic_char() {
    const u8 first_row = pattern_ram().back();
    draw_commanded_figures(make_word(first_row, first_row),
                           [](u32 address, const GdcFigureParams& params, u16 /*pattern*/, GdcDrawMode mode) {
                               gdcdraw_graphic_char(address, params, pattern_ram(), mode);
                           });
}

void gdcdraw_make_line_params(GdcFigureParams& params, int x1, int y1, int x2, int y2) {
    const int major = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    const int minor = std::min(std::abs(x2 - x1), std::abs(y2 - y1));
    params.direction = kFigureLine | line_direction(x2 - x1, y2 - y1);
    params.dc = major;
    params.d = 2 * minor - major;
    params.d2 = 2 * minor - 2 * major;
    params.d1 = 2 * minor;
}

u8 gdcdraw_reverse_bits(u8 value) {
    u8 reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        reversed = reversed << 1 | (value >> bit & 1);
    }
    return reversed;
}

void gdcdraw_charge_dots(u32 dots) {
    const s64 per_dot = machine_settings.is_8mhz_family() ? kDotClocks8MHzFamily : kDotClocks10MHzFamily;
    const s64 multiple = machine_settings.multiple;
    gdcdraw_set_busy(dots * per_dot * multiple / kDotClocksDivisor + kSetUpClocks * multiple);
}

void gdcdraw_set_busy(s64 clocks) {
    const s64 still_busy = std::max(sched_time_left(EventId::GdcBusy), 0);
    gdc.busy_status = kGdcStatusDrawing;
    sched_arm(EventId::GdcBusy, static_cast<s32>(std::min(still_busy + clocks, max_busy_clocks())),
              gdcdraw_on_busy_end, From::Now);
}

void gdcdraw_on_busy_end(EventItem& event) {
    if (event.fired()) {
        gdc.busy_status = 0;
    }
}

void gdcdraw_build_arc_table() {
    constexpr double kSineOf45Degrees = 0.70710678118654;
    for (u32 step = 0; step <= kArcSteps; ++step) {
        const double sine = step * kSineOf45Degrees / kArcSteps;
        arc_table[step] = static_cast<u16>((1U << kArcFractionBits) * (1 - std::sqrt(1 - sine * sine)));
    }
}

}  // namespace mge
