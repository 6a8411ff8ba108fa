// The list box. All its geometry is on the inner surface, and follows from the rows and the top row.

#include "frontend/ui/list_box.h"

#include <algorithm>
#include <utility>

#include "frontend/ui/controls.h"
#include "frontend/ui/drawing.h"
#include "frontend/ui/rle_image.h"

namespace mge {

namespace {

// Shows a scrolling list with one row selected, and turns presses, moves and releases into
// selections, scrolling and events. Painting and pointer handling both work from a layout that
// layout_of computes afresh, so there is no stored geometry to update when the rows change. A
// press stores the zone it hit in `pressed`, the moves after it act on that zone, and the release
// resets it. Rows and scroll bar are drawn on an inner surface, which list_paint then copies
// inside the frame.
constexpr s32 kScrollBarWidth = 16;  // also the height of its arrow boxes
constexpr s32 kShortestTrack = 8;
constexpr s32 kShortestThumb = 6;
constexpr Point kInnerOrigin{kFrameWidth, kFrameWidth};

// Without a scroll bar, its rectangles are empty.
struct ListLayout {
    s32 row_height = 0;
    // Whole rows only; draw_rows may show part of one more below them.
    s32 visible_rows = 0;
    // The top row that brings the last row fully into view; 0 when all rows fit.
    s32 last_top_row = 0;
    Rect rows{};
    Rect up_arrow{};
    Rect track{};
    Rect thumb{};
    Rect down_arrow{};

    // Zero without a scroll bar. With one it is at least 1, because the thumb is always shorter
    // than the track.
    [[nodiscard]] s32 thumb_travel() const { return track.height() - thumb.height(); }
};

ListBoxState& list_of(DialogItem& item) {
    return std::get<ListBoxState>(item.state);
}

ListLayout layout_of(DialogItem& item) {
    const ListBoxState& list = list_of(item);
    const auto count = static_cast<s32>(list.rows.size());
    ListLayout layout;
    layout.rows = list.inner->bounds();
    layout.row_height = ctl_line_height(item);
    layout.visible_rows = layout.rows.height() / layout.row_height;
    layout.last_top_row = std::max(count - layout.visible_rows, 0);

    const s32 track_length = layout.rows.height() - 2 * kScrollBarWidth;
    // An inner height below 40, which is 2 * 16 + 8, leaves no room for a bar, but last_top_row is
    // already set and list_box_scroll_to still works. The return also keeps an empty list away
    // from the divisions below.
    if (layout.last_top_row == 0 || track_length < kShortestTrack) {
        return layout;
    }
    layout.rows.right -= kScrollBarWidth;
    const auto bar_part = [&](s32 top, s32 height) {
        return rect_at({layout.rows.right, top}, kScrollBarWidth, height);
    };
    layout.up_arrow = bar_part(0, kScrollBarWidth);
    layout.track = bar_part(layout.up_arrow.bottom, track_length);
    layout.down_arrow = bar_part(layout.track.bottom, kScrollBarWidth);

    // With 100 pixels of height and 20 rows of 12, 8 rows are visible, the last top row is 12 and
    // the track is 68 long. The thumb is then 8 * 68 / 20 = 27 long, and top row 6 puts it 41 * 6
    // / 12 = 20 pixels down the track.
    const s32 thumb_length = std::max(layout.visible_rows * track_length / count, kShortestThumb);
    const s32 thumb_offset = (track_length - thumb_length) * list.top_row / layout.last_top_row;
    layout.thumb = bar_part(layout.track.top + thumb_offset, thumb_length);
    return layout;
}

ListZone zone_at(const ListLayout& layout, Point point) {
    const auto within = [&](const Rect& rect) { return rect_contains(rect, point.x, point.y); };
    if (within(layout.rows)) {
        return ListZone::Rows;
    }
    if (within(layout.up_arrow)) {
        return ListZone::UpArrow;
    }
    if (within(layout.down_arrow)) {
        return ListZone::DownArrow;
    }
    // The thumb lies on the track, so it has to be tested first. What remains of the track is then
    // either above or below it.
    if (within(layout.thumb)) {
        return ListZone::Thumb;
    }
    if (within(layout.track)) {
        return point.y < layout.thumb.top ? ListZone::PageUp : ListZone::PageDown;
    }
    return ListZone::Outside;
}

// Turns a number outside the list into kNoSelection, so pointing at the empty space below the last
// row clears the selection.
s32 existing_row(const ListBoxState& list, s32 row) {
    return row >= 0 && row < std::ssize(list.rows) ? row : kNoSelection;
}

s32 row_at(const ListBoxState& list, const ListLayout& layout, Point point) {
    return existing_row(list, list.top_row + point.y / layout.row_height);
}

void draw_rows(DialogItem& item, const ListLayout& layout) {
    ListBoxState& list = list_of(item);
    UiSurface& inner = *list.inner;
    gfx_fill(inner, layout.rows, Colour::Window);
    Rect place = rect_at({}, layout.rows.width(), layout.row_height);
    // Runs to the bottom of the surface and not for visible_rows, so that a row cut off by the
    // lower edge is drawn too. row_at finds such a row as well.
    for (s32 row = list.top_row; row < std::ssize(list.rows) && place.top < inner.height; ++row) {
        const bool selected = row == item.value;
        if (selected) {
            gfx_fill(inner, place, Colour::Highlight);
        }
        const DialogLabel& label = list.rows[row];
        const Point pen = ctl_draw_label_image(inner, label, place.top_left());
        gfx_draw_text(inner, *item.font, label.text, rgb_of(selected ? Colour::HighlightText : Colour::Text),
                      pen, place);
        place = rect_moved(place, {0, layout.row_height});
    }
}

void draw_scroll_bar(ListBoxState& list, const ListLayout& layout) {
    UiSurface& inner = *list.inner;
    const auto draw_arrow = [&](ListZone zone, const Rect& box, const RleImage& arrow) {
        // `pressed` tells which arrow the press began on, `arrow_held` whether the stylus is still
        // over it. Both are needed, as the arrow rises when the stylus slides off but stays the
        // one pressed.
        const bool pressed = list.pressed == zone && list.arrow_held;
        gfx_panel(inner, box, pressed ? kFramePressedArrow : kFrameRaised, Colour::ButtonFace);
        const Point face = rect_inset(box, kFrameWidth).top_left();
        gfx_draw_glyph_rle(inner, arrow, pressed ? face + kNudge : face, Colour::Text);
    };
    draw_arrow(ListZone::UpArrow, layout.up_arrow, pictures::kScrollUpGlyph);
    draw_arrow(ListZone::DownArrow, layout.down_arrow, pictures::kScrollDownGlyph);
    gfx_fill(inner, layout.track, Colour::Track);
    gfx_panel(inner, layout.thumb, kFrameRaised, Colour::ButtonFace);
}

void hold_arrow(DialogItem& item, bool held) {
    if (std::exchange(list_of(item).arrow_held, held) != held) {
        dlg_invalidate(&item);
    }
}

bool list_create(DialogItem& item, const ItemParameter& /*parameter*/) {
    const Rect inside = rect_inset(item.rect, kFrameWidth);
    ListBoxState& list = item.state.emplace<ListBoxState>();
    list.inner = gfx_create_surface(inside.width(), inside.height());
    if (!list.inner) {
        return false;
    }
    // Puts the inner surface inside the frame, where gfx_blit_placed copies it in list_paint.
    list.inner->origin = inside.top_left();
    item.value = kNoSelection;
    return true;
}

void list_paint(UiSurface& surface, DialogItem& item) {
    const ListLayout layout = layout_of(item);
    draw_rows(item, layout);
    if (!layout.track.empty()) {
        draw_scroll_bar(list_of(item), layout);
    }
    gfx_frame4(surface, item.rect, kFrameSunken);
    gfx_blit_placed(surface, kWholeSurface, *list_of(item).inner);
}

void list_select(DialogItem& item, s32 row) {
    ctl_show_value(item, existing_row(list_of(item), row));
}

Notice list_press(DialogItem& item, Point point) {
    ListBoxState& list = list_of(item);
    const ListLayout layout = layout_of(item);
    // The point counts from the corner of the item, the layout from the corner of the inner
    // surface.
    point = point - kInnerOrigin;
    list.pressed = zone_at(layout, point);
    switch (list.pressed) {
        case ListZone::Rows: {
            const s32 row = row_at(list, layout, point);
            // Has to be compared before list_select changes the value. A press on the row that is
            // already selected may become a second tap, which list_release reports.
            if (row != kNoSelection && row == item.value) {
                list.pressed = ListZone::SelectedRow;
            }
            list_select(item, row);
            return command_from(item);
        }
        case ListZone::UpArrow:
        case ListZone::DownArrow:
            hold_arrow(item, true);
            list_box_scroll_to(item, list.top_row + (list.pressed == ListZone::UpArrow ? -1 : 1));
            break;
        case ListZone::PageUp:
            list_box_scroll_to(item, list.top_row - layout.visible_rows);
            break;
        case ListZone::PageDown:
            list_box_scroll_to(item, list.top_row + layout.visible_rows);
            break;
        case ListZone::Thumb:
            // Where on the thumb it was taken hold of, so that it does not jump to put its top
            // under the stylus.
            list.grab = point.y - layout.thumb.top;
            break;
        default:
            break;
    }
    return {};
}

Notice list_move(DialogItem& item, Point point, bool /*inside*/) {
    ListBoxState& list = list_of(item);
    const ListLayout layout = layout_of(item);
    point = point - kInnerOrigin;
    const ListZone zone = zone_at(layout, point);
    switch (list.pressed) {
        case ListZone::Rows:
        case ListZone::SelectedRow:
            if (zone == ListZone::Rows && row_at(list, layout, point) != item.value) {
                // Once the stylus has reached another row, the release no longer counts as a
                // second tap, even if it comes back to the first one.
                list.pressed = ListZone::Rows;
                list_select(item, row_at(list, layout, point));
                return command_from(item);
            }
            break;
        case ListZone::UpArrow:
        case ListZone::DownArrow:
            hold_arrow(item, zone == list.pressed);
            break;
        case ListZone::Thumb:
            // A pixel of travel may stand for many rows: a thumb that stays on its pixel keeps the top row.
            if (const s32 travel = layout.thumb_travel(); travel > 0) {
                // Clamped, so the thumb stops at the ends of the track however far the stylus
                // goes.
                const s32 offset = std::clamp(point.y - list.grab - layout.track.top, 0, travel);
                // With 1000 rows, 8 of them visible and a travel of 62, a pixel stands for 16
                // rows. Top row 10 is drawn at offset 0, and without this test a move that stays
                // there would scroll to row 0.
                if (offset != layout.thumb.top - layout.track.top) {
                    list_box_scroll_to(item, layout.last_top_row * offset / travel);
                }
            }
            break;
        default:
            break;
    }
    return {};
}

Notice list_release(DialogItem& item, bool /*inside*/) {
    hold_arrow(item, false);
    // Resetting the zone makes later moves do nothing until the next press.
    if (std::exchange(list_of(item).pressed, ListZone::Outside) == ListZone::SelectedRow) {
        return DialogEvent{.code = DialogCode::Command, .id = item.id, .second_tap = true};
    }
    return {};
}

}  // namespace

const ControlClass kListBox{list_create, list_paint, list_select, list_press, list_move, list_release};

void list_box_empty(DialogItem& item) {
    ListBoxState& list = list_of(item);
    list.rows.clear();
    list.top_row = 0;
    item.value = kNoSelection;
    dlg_invalidate(&item);
}

void list_box_set_row(DialogItem& item, const ListRow& row) {
    ListBoxState& list = list_of(item);
    // Replaces a row that exists and does not add any; other numbers are ignored.
    if (existing_row(list, row.row) != kNoSelection) {
        DialogLabel& label = list.rows[row.row];
        label.text.assign(row.text);
        ctl_set_label_image(label, row.image, ctl_line_height(item), ctl_line_height(item));
        dlg_invalidate(&item);
    }
}

s32 list_box_scroll_to(DialogItem& item, s32 row) {
    const s32 top_row = std::clamp(row, 0, layout_of(item).last_top_row);
    // The old row is returned even when nothing moves, and a redraw is asked for only when the top
    // row changes.
    const s32 previous = std::exchange(list_of(item).top_row, top_row);
    if (top_row != previous) {
        dlg_invalidate(&item);
    }
    return previous;
}

}  // namespace mge
