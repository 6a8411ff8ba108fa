/*
 * Turns menu texts and dialog item ids into taps sent through a Rig. menu_route lays the menus out
 * again from their template rows, level by level, and choose_menu opens the bar and taps each
 * point it gives. A tap that opens a modal dialog may not return until the dialog closes, so
 * when_modal comes first, to leave a script for that wait.
 */
#include "support/stylus.h"

#include <algorithm>
#include <cstdlib>

#include "frontend/host/app_menu_tree.h"
#include "frontend/ui/dialog_item.h"

namespace mge::test {

namespace {

using platform::MessageKind;
using Rows = std::span<const MenuTemplateRow>;

constexpr s32 kBarTextTop = 458;

s32 width_of(const MenuTemplateRow& row) {
    static const auto font = glyph_create_renderer(12, kGlyphProportional);
    return glyph_measure_text(*font, row.text).width;
}

s32 height_of(Rows rows) {
    s32 height = 0;
    for (const MenuTemplateRow& row : rows) {
        height += (row.flags & kMenuSeparator) != 0 ? 9 : 16;
    }
    return height;
}

std::size_t index_of(Rows rows, std::string_view text) {
    const auto row = std::ranges::find(rows, text, &MenuTemplateRow::text);
    if (row == rows.end()) {
        std::abort();
    }
    return row - rows.begin();
}

Point centre_of(const Rect& rect) {
    return {rect.left + rect.width() / 2, rect.top + rect.height() / 2};
}

}  // namespace

std::vector<Point> menu_route(const MenuPath& path) {
    Rows rows = app_menu::kBar;
    std::size_t index = index_of(rows, path[0]);
    // An empty item at x = 4, from which each row extends to the right: texts 20 and 30 wide give
    // 4 to 38 and 38 to 82.
    Rect item = rect_at({4, kBarTextTop}, 0, 18);
    for (const MenuTemplateRow& row : rows.first(index + 1)) {
        item = rect_at({item.right, item.top}, width_of(row) + 14, item.height());
    }

    std::vector<Point> route{centre_of(item)};
    for (std::size_t depth = 1; depth < path.size(); ++depth) {
        // index is still the row chosen one level up, so this comes before the new search.
        rows = rows[index].submenu;
        index = index_of(rows, path[depth]);
        const s32 height = height_of(rows) + 6;
        Point popup{item.left, item.top - height};
        if (depth > 1) {
            popup = {item.right, item.top + height > Picture::kHeight ? item.bottom - height : item.top};
        }
        const s32 widest = width_of(*std::ranges::max_element(rows, {}, width_of));
        item = rect_at(popup + Point{3, 3 + height_of(rows.first(index))}, widest + 32, 16);
        route.push_back(centre_of(item));
    }
    return route;
}

void choose_menu(Rig& rig, const MenuPath& path) {
    rig.key_down(kF11);
    for (const Point point : menu_route(path)) {
        rig.tap(point.x, point.y);
    }
}

Rect item_place(ItemId id) {
    return rect_moved(dlg_send_item(DLGMSG_GET_RECT, id), dlg_surface().origin);
}

void tap_item(Rig& rig, ItemId id) {
    const Rect place = item_place(id);
    const ItemType type = dlg_find_item(id)->type;
    const bool has_mark = type == ItemType::Radio || type == ItemType::CheckBox;
    rig.tap(has_mark ? place.left + 6 : centre_of(place).x, centre_of(place).y);
}

void drag(Rig& rig, Point from, Point to) {
    rig.stylus(MessageKind::StylusDown, from.x, from.y);
    rig.stylus(MessageKind::StylusMove, (from.x + to.x) / 2, (from.y + to.y) / 2);
    rig.stylus(MessageKind::StylusMove, to.x, to.y);
    rig.stylus(MessageKind::StylusUp, to.x, to.y);
}

void when_modal(std::function<void()> script) {
    platform::memory::on_idle([script = std::move(script)] {
        const UiSession session = ui_session();
        // Set before the script runs, so that a handler the script installs itself stays. At the
        // next idle call, the same session means that the script left the wait open.
        platform::memory::on_idle([session] {
            if (ui_session() == session) {
                platform::memory::post_message({MessageKind::Quit});
            }
        });
        script();
    });
}

}  // namespace mge::test
