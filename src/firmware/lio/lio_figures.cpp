// The LIO commands for points, lines, boxes and circles. Lines and boxes are drawn by the GDC, plane by
// plane, and so pass through the graphic chargers; points and circles are written directly.

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "firmware/lio/lio_commands.h"
#include "video/gdc/gdc_draw.h"
#include "video/vram_access.h"

namespace mge {
namespace {

constexpr u32 kCircleStepClocks = 240;
constexpr u8 kPointOutsideView = 0xFF;
constexpr u8 kSetPointInForeground = 1;  // in AH

struct PointBlock {
    s16 x;
    s16 y;
    u8 colour;  // only for setting a point
};

enum class LineKind : u8 { Line, Box, FilledBox };

// LineBlock::style of a filled box. For the other kinds any style but 0 means that there is a pattern.
constexpr u8 kFillWithOwnColour = 1;
constexpr u8 kFillWithTile = 2;

struct LineBlock {
    LioCorners corners;
    u8 colour;
    LineKind kind;
    u8 style;
    u8 pattern_or_fill;  // a filled box finds its own colour here
    u8 pattern_start;    // the first eight dots, leftmost in bit 7; the byte before it has the next eight
    u8 tile_length;
    u16 tile_offset;
    u16 tile_segment;
};
static_assert(sizeof(LineBlock) == 18);

// The block goes on with the ends of an arc and a fill, which are not drawn.
struct CircleBlock {
    s16 x;
    s16 y;
    s16 radius_x;
    s16 radius_y;
    u8 colour;
};

void draw_in_plane(const LioDrawState& state, Point from, Point to, unsigned plane, u8 colour, u16 pattern) {
    GdcFigureParams params{};
    gdcdraw_make_line_params(params, from.x, from.y, to.x, to.y);
    gdcdraw_line(gdc_dot_address(from.x, state.first_line + from.y) + gdc_plane_address(plane), params,
                 pattern, state.lights(colour, plane) ? GdcDrawMode::Set : GdcDrawMode::Clear);
}

// Cuts a line to the range from `low` to `high` on one axis; false when nothing is left of it.
bool clip_on_axis(Point& from, Point& to, s32 Point::*axis, s32 Point::*other, s32 low, s32 high) {
    Point& first = from.*axis <= to.*axis ? from : to;
    Point& last = &first == &from ? to : from;
    if (last.*axis < low || first.*axis > high) {
        return false;
    }
    const s64 run = last.*axis - first.*axis;
    const s64 rise = last.*other - first.*other;
    const auto rise_over = [run, rise](s32 cut) { return static_cast<s32>((cut * rise * 2 / run + 1) >> 1); };
    if (first.*axis < low) {
        first.*other += rise_over(low - first.*axis);
        first.*axis = low;
    }
    if (last.*axis > high) {
        last.*other -= rise_over(last.*axis - high);
        last.*axis = high;
    }
    return true;
}

void draw_line(const LioDrawState& state, Point given_start, Point to, u8 colour, u16 pattern) {
    const Rect& clip = state.clip;
    Point from = given_start;
    if (clip.empty() || !clip_on_axis(from, to, &Point::x, &Point::y, clip.left, clip.right - 1) ||
        !clip_on_axis(from, to, &Point::y, &Point::x, clip.top, clip.bottom - 1)) {
        return;
    }
    // The pattern stays in phase with the given start.
    const s32 dots_cut = std::max(std::abs(from.x - given_start.x), std::abs(from.y - given_start.y));
    for (const unsigned plane : state.planes) {
        draw_in_plane(state, from, to, plane, colour, std::rotr(pattern, dots_cut));
    }
}

void draw_outline(const LioDrawState& state, LioCorners box, u8 colour, u16 pattern) {
    draw_line(state, {box.x1, box.y1}, {box.x2, box.y1}, colour, pattern);
    draw_line(state, {box.x1, box.y1}, {box.x1, box.y2}, colour, pattern);
    draw_line(state, {box.x2, box.y1}, {box.x2, box.y2}, colour, pattern);
    draw_line(state, {box.x1, box.y2}, {box.x2, box.y2}, colour, pattern);
}

constexpr std::array<u8, 1> kSolidTile = {0xFF};

// A tile has a byte for each plane of each line, counted from the top of the view, and repeats.
void fill_box(const LioDrawState& state, const Rect& whole, u8 colour,
              std::span<const u8> tile = kSolidTile) {
    const Rect box = rect_intersection(whole, state.clip);
    if (box.empty()) {
        return;
    }
    std::size_t position = (box.top - state.clip.top) * state.planes.size();
    for (s32 y = box.top; y < box.bottom; ++y) {
        for (const unsigned plane : state.planes) {
            const u8 bits =
                std::rotr(gdcdraw_reverse_bits(tile[position++ % tile.size()]), box.left - state.clip.left);
            draw_in_plane(state, {box.left, y}, {box.right - 1, y}, plane, colour, make_word(bits, bits));
        }
    }
}

LioResult draw_filled_box(const LioDrawState& state, const LineBlock& block, u8 colour) {
    const auto [left, right] = std::minmax(block.corners.x1, block.corners.x2);
    const auto [top, bottom] = std::minmax(block.corners.y1, block.corners.y2);
    const Rect box = LioCorners{left, top, right, bottom}.rect();

    if (block.style == kFillWithTile) {
        if (block.tile_length == 0) {
            return LioResult::BadParameter;
        }
        std::array<u8, 255> storage{};
        const std::span<u8> tile = std::span(storage).first(block.tile_length);
        mem_read_seg_block(block.tile_segment, block.tile_offset, tile);
        fill_box(state, box, colour, tile);
    } else if (block.style == kFillWithOwnColour) {
        fill_box(state, box, block.pattern_or_fill);
        draw_outline(state, block.corners, colour, kSolidPattern);
    } else {
        fill_box(state, box, colour);
    }
    return LioResult::Success;
}

u8 colour_at(const LioDrawState& state, s32 x, s32 y) {
    u8 colour = 0;
    for (const unsigned plane : state.planes) {
        if ((*vram_at(state.page, plane, state.offset_of(x, y)) & vram_dot_mask(x)) != 0) {
            colour |= 1U << (plane - state.planes.front());
        }
    }
    return colour;
}

}  // namespace

LioResult lio_clear_view(LioDrawState& state) {
    lio_prepare_draw(state);
    fill_box(state, state.clip, state.work.background);
    return LioResult::Success;
}

LioResult lio_set_point(LioDrawState& state) {
    lio_prepare_draw(state);
    const auto block = lio_read_parameters<PointBlock>();
    const u8 usual = cpu.ah() == kSetPointInForeground ? state.work.foreground : state.work.background;
    lio_plot(state, block.x, block.y, block.colour == kLioDefault ? usual : block.colour);
    return LioResult::Success;
}

LioResult lio_read_point(LioDrawState& state) {
    lio_prepare_draw(state);
    const auto block = lio_read_parameters<PointBlock>();
    cpu.al() =
        rect_contains(state.clip, block.x, block.y) ? colour_at(state, block.x, block.y) : kPointOutsideView;
    return LioResult::Success;
}

LioResult lio_line(LioDrawState& state) {
    lio_prepare_draw(state);
    const auto block = lio_read_parameters<LineBlock>();
    const u8 colour = state.colour_or_foreground(block.colour);
    if (colour >= 1U << state.colour_bits() || block.kind > LineKind::FilledBox) {
        return LioResult::BadParameter;
    }
    if (block.kind == LineKind::FilledBox) {
        return draw_filled_box(state, block, colour);
    }

    const LioCorners& ends = block.corners;
    const u16 pattern = block.style == 0 ? kSolidPattern
                                         : make_word(gdcdraw_reverse_bits(block.pattern_start),
                                                     gdcdraw_reverse_bits(block.pattern_or_fill));
    if (block.kind == LineKind::Box) {
        draw_outline(state, ends, colour, pattern);
    } else {
        draw_line(state, {ends.x1, ends.y1}, {ends.x2, ends.y2}, colour, pattern);
    }
    return LioResult::Success;
}

// Walks an eighth of the circle and mirrors each dot into the others.
LioResult lio_circle(LioDrawState& state) {
    lio_prepare_draw(state);
    const auto block = lio_read_parameters<CircleBlock>();
    if (block.radius_x != block.radius_y) {
        return LioResult::Success;
    }
    const u8 colour = state.colour_or_foreground(block.colour);
    s32 y = block.radius_x;
    s32 error = -y;
    for (s32 x = 0; x <= y;) {
        for (const auto& [across, down] : {std::pair{x, y}, std::pair{y, x}}) {
            lio_plot(state, block.x - across, block.y - down, colour);
            lio_plot(state, block.x - across, block.y + down, colour);
            lio_plot(state, block.x + across, block.y - down, colour);
            lio_plot(state, block.x + across, block.y + down, colour);
        }
        state.drawing_clocks += kCircleStepClocks;
        ++x;
        error += 2 * x - 1;
        if (error >= 0) {
            --y;
            error -= 2 * y;
        }
    }
    return LioResult::Success;
}

}  // namespace mge
