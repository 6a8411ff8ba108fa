// The tab control. The selected tab is a little larger than the others, and open towards the page.

#include "frontend/ui/tab_control.h"

#include "frontend/ui/controls.h"
#include "frontend/ui/drawing.h"

namespace mge {

namespace {

constexpr s32 kTabRowExtra = 7;    // the row's height beyond its text
constexpr s32 kTabPadding = 6;     // on either side of a text
constexpr s32 kTextDrop = 3;       // below the tab's top
constexpr s32 kSelectedSwell = 2;  // to the left, to the right and upwards
// A tap counts each tab's span from the item's left edge, so the span starts kSelectedSwell left of the
// tab as drawn. Its first pixels, the edge where two tabs meet, select neither.
constexpr s32 kDeadStrip = 4;

const std::vector<DialogLabel>& tabs_of(const DialogItem& item) {
    return std::get<TabState>(item.state).tabs;
}

s32 row_height(const DialogItem& item) {
    return ctl_line_height(item) + kTabRowExtra;
}

s32 tab_width(const DialogItem& item, const DialogLabel& tab) {
    return ctl_text_width(item, tab) + 2 * kTabPadding;
}

// The left, top and right edges, with the two corners between them cut off.
void draw_outline(UiSurface& surface, const Rect& tab) {
    const s32 inner_left = tab.left + kFrameWidth;
    const s32 inner_right = tab.right - kFrameWidth;
    const s32 shoulder = tab.top + kFrameWidth;
    gfx_vline(surface, tab.left, shoulder, tab.bottom, Colour::Window);
    gfx_vline(surface, tab.left + 1, shoulder, tab.bottom, Colour::Light);
    gfx_dot(surface, {tab.left + 1, tab.top + 1}, Colour::Window);
    gfx_hline(surface, inner_left, tab.top, inner_right, Colour::Window);
    gfx_hline(surface, inner_left, tab.top + 1, inner_right, Colour::Light);
    gfx_dot(surface, {inner_right, tab.top + 1}, Colour::Dark);
    gfx_vline(surface, inner_right, shoulder, tab.bottom, Colour::Shadow);
    gfx_vline(surface, inner_right + 1, shoulder, tab.bottom, Colour::Dark);
}

// `place` is that of an unselected tab, whose bottom is the top of the page.
void draw_tab(UiSurface& surface, const DialogItem& item, const DialogLabel& tab, Rect place, bool selected) {
    const s32 text_left = place.left + kTabPadding;
    if (selected) {
        place = {place.left - kSelectedSwell, place.top - kSelectedSwell, place.right + kSelectedSwell,
                 place.bottom + 1};
        gfx_fill(surface, place, Colour::Face);
    }
    draw_outline(surface, place);
    gfx_draw_text(surface, *item.font, tab.text, rgb_of(Colour::Text), {text_left, place.top + kTextDrop},
                  item.rect);
}

bool tab_create(DialogItem& item, const ItemParameter& /*parameter*/) {
    item.state = TabState{};
    item.value = kNoSelection;
    return true;
}

void tab_paint(UiSurface& surface, DialogItem& item) {
    const Rect& rect = item.rect;
    const s32 page_top = rect.top + row_height(item);
    gfx_fill(surface, rect, Colour::Face);
    gfx_frame4(surface, {rect.left, page_top, rect.right, rect.bottom}, kFrameButton);

    // The selected tab comes last, since it overlaps its neighbours.
    for (const bool selected : {false, true}) {
        Rect place{0, rect.top + kSelectedSwell, rect.left + kSelectedSwell, page_top};
        for (s32 index = 0; const DialogLabel& tab : tabs_of(item)) {
            place.left = place.right;
            place.right += tab_width(item, tab);
            if ((index++ == item.value) == selected) {
                draw_tab(surface, item, tab, place, selected);
            }
        }
    }
}

Notice tab_press(DialogItem& item, Point point) {
    if (point.y >= row_height(item)) {
        return {};
    }
    for (s32 index = 0; const DialogLabel& tab : tabs_of(item)) {
        const s32 width = tab_width(item, tab);
        if (point.x >= kDeadStrip && point.x < width) {
            ctl_show_value(item, index);
            return command_from(item);
        }
        point.x -= width;
        ++index;
    }
    return {};
}

}  // namespace

const ControlClass kTabControl{tab_create, tab_paint, ctl_show_value, tab_press};

}  // namespace mge
