// The dialog engine: the items of the open dialog, their repainting, and which of them has the stylus.
// It knows a control only by its handlers.

#include "frontend/ui/dialog.h"

#include <string>
#include <utility>

#include "base/encoding.h"
#include "frontend/ui/dialog_item.h"
#include "frontend/ui/drawing.h"

namespace mge {

namespace {

// Keeps the one open dialog in a single record: the surface it paints on, and its items in the
// order they were added, which is also the order of painting and so of stacking. Changes only mark
// items; the marked ones are painted, and the changed areas copied to the overlay, when the
// outermost DialogUpdate ends. A press captures the topmost item under it, and later pointer
// events go to that item until a release or a cancel. Handlers return a Notice instead of calling
// the procedure, which may destroy the dialog and every item in it.
constexpr std::size_t kItemsPerBlock = 32;

constexpr ItemId kIdCaption = 0x7FFD;
constexpr ItemId kIdCloseBox = 0x7FFF;

constexpr Point kClientOrigin{kWindowBorder, kWindowBorder + kCaptionHeight + 1};
constexpr s32 kCloseBoxMargin = kWindowBorder + 2;

// An empty surface stands for no open dialog. dlg_destroy assigns a fresh record, so anything that
// must not carry over to the next dialog belongs in here.
struct Dialog {
    OwnedSurface surface;
    ChunkList<DialogItem> items = chunklist_create<DialogItem>(kItemsPerBlock);
    DialogProc procedure;
    u32 update_depth = 0;
    DialogItem* captured = nullptr;  // has the stylus from a press until the release

    // For the items that are added next.
    Point client_origin{};
    u16 page = 0;
    u16 group = 0;
};

Dialog dialog;

void default_procedure(const DialogEvent& event) {
    if (event.code == DialogCode::CloseRequest) {
        ui_close_overlay();
    }
}

// No item may be touched after this without asking whether the dialog survives.
void notify(const Notice& notice) {
    if (notice) {
        const DialogProc procedure = dialog.procedure;  // outlives the dialog, should it close it
        procedure(*notice);
    }
}

// Runs from the first item to the last, so later items cover earlier ones. The exchange comes
// before the test for hidden, so a hidden item loses its mark as well.
void paint_marked_items() {
    chunklist_for_each(dialog.items, [](DialogItem& item) {
        if (std::exchange(item.needs_paint, false) && !item.hidden()) {
            control_class(item.type).paint(*dialog.surface, item);
            ui_invalidate(*dialog.surface, item.rect);
        }
    });
    ui_flush([](UiSurface& overlay, const Area& changed) {
        gfx_blit_placed_mark(overlay, changed, *dialog.surface, kMaskUi);
    });
}

enum class UpdateEdge { End, Begin };

// An update can also begin and end with no dialog open, through dlg_set_page_hidden for one; the
// test of the surface then skips the painting.
void dlg_update(UpdateEdge edge) {
    if (edge == UpdateEdge::Begin) {
        ++dialog.update_depth;
    } else if (--dialog.update_depth == 0 && dialog.surface) {
        paint_marked_items();
    }
}

// The last match wins, being the one painted on top. Hidden and disabled items are passed over, so
// a press on a disabled button reaches whatever lies beneath it, if only the caption item.
DialogItem* topmost_item_at(Point point) {
    DialogItem* hit = nullptr;
    chunklist_for_each(dialog.items, [&](DialogItem& item) {
        if (!item.hidden() && item.enabled() && rect_contains(item.rect, point.x, point.y)) {
            hit = &item;
        }
    });
    return hit;
}

// The capture ends first, so that the procedure finds none when it answers the release.
Notice release_capture(bool inside) {
    // Something must be captured here, as the pointer is dereferenced unchecked; each caller tests
    // for that first.
    DialogItem& item = *std::exchange(dialog.captured, nullptr);
    const auto release = control_class(item.type).release;
    return release != nullptr ? release(item, inside) : std::nullopt;
}

void press_at(Point point) {
    if (dialog.captured != nullptr) {
        release_capture(false);  // the stylus was lifted beyond the screen's edge, unseen
    }
    // The item is captured even if its class has no press handler, because it may still have one
    // for move or release. The capture is stored before the procedure hears of the press, so the
    // procedure can already cancel it.
    DialogItem* item = dialog.captured = topmost_item_at(point);
    if (item != nullptr && control_class(item->type).press != nullptr) {
        notify(control_class(item->type).press(*item, point - item->rect.top_left()));
    }
}

}  // namespace

DialogUpdate::DialogUpdate() : session_(ui_session()) {
    dlg_update(UpdateEdge::Begin);
}

DialogUpdate::~DialogUpdate() {
    // If the dialog was destroyed meanwhile, update_depth was reset with it, and this update no
    // longer counts. Decrementing it then would wrap the unsigned zero around or end an update of
    // the next dialog.
    if (dialog_survives()) {
        dlg_update(UpdateEdge::End);
    }
}

bool dlg_create(s32 width, s32 height, std::string_view title, DialogProc procedure) {
    const s32 outer_width = width + 2 * kWindowBorder;
    const s32 outer_height = height + kClientOrigin.y + kWindowBorder;
    // Held in a local until the overlay is open, and the overlay is opened only for positive sizes
    // and an existing surface.
    OwnedSurface surface = gfx_create_surface(outer_width, outer_height);
    if (width <= 0 || height <= 0 || !surface || !ui_open_overlay(UiMode::Dialog)) {
        ui_close_overlay();
        return false;
    }
    // Centres the window: 206 pixels on an overlay of 640 begin at (640 - 206) >> 1 = 217.
    surface->origin = {(ui_overlay()->width - outer_width) >> 1, (ui_overlay()->height - outer_height) >> 1};
    dialog.surface = std::move(surface);
    dialog.procedure = procedure ? std::move(procedure) : default_procedure;

    // The caption item is the whole window, and so the ground under every other item.
    const DialogUpdate update;
    dlg_add_item({ItemType::Caption, kIdCaption, title, 0, 0, outer_width, outer_height});
    dlg_add_item({ItemType::CloseBox,
                  kIdCloseBox,
                  {},
                  outer_width - kCloseBoxMargin - kCaptionBoxWidth,
                  kCloseBoxMargin,
                  kCaptionBoxWidth,
                  kCaptionBoxHeight});
    // The caption and the close box were placed while this was still zero, that is, from the outer
    // corner; the items that follow count from below the caption.
    dialog.client_origin = kClientOrigin;
    // The update above is still open, so what the procedure adds is painted together with the
    // frame.
    notify(DialogEvent{DialogCode::Initialise});
    return true;
}

// The procedure is told while the items still exist, and the surface is erased while its origin is
// still known; the assignment then drops both. A dialog must be open.
void dlg_destroy() {
    notify(DialogEvent{DialogCode::Destroy});
    ui_erase_surface(*dialog.surface);
    dialog = {};
}

bool dlg_add_item(const DialogItemTemplate& row) {
    if (!dialog.surface) {
        return false;
    }
    if ((row.flags & kItemNewGroup) != 0) {
        ++dialog.group;
    }
    DialogItem item;
    item.type = row.type;
    item.id = row.id;
    item.flags = row.flags;
    item.page = dialog.page;
    item.group = dialog.group;
    item.rect = rect_at(dialog.client_origin + Point{row.x, row.y}, row.width, row.height);
    item.font = &ui_font();
    // The handler works on the local item, so one that it refuses never enters the list. A new
    // group begun by the refused row stays in force.
    if (const auto create = control_class(row.type).create;
        create != nullptr && !create(item, row.parameter)) {
        return false;
    }
    // The capture and the results of dlg_find_item point into the list, so appending must leave
    // the earlier items where they are.
    dlg_invalidate(&chunklist_append(dialog.items, std::move(item)));
    return true;
}

bool dlg_add_items(std::span<const DialogItemTemplate> rows) {
    bool all_added = true;
    for (DialogItemTemplate row : rows) {
        std::string internal_text;
        if (const auto* source_text = std::get_if<std::string_view>(&row.parameter)) {
            // The parameter only views this string, which ends with the loop pass, so a create
            // handler has to copy the text it keeps.
            internal_text = str_from_utf8(*source_text);
            row.parameter = std::string_view(internal_text);
        }
        // With &= the call is made even after a failure; && would skip the remaining rows.
        all_added &= dlg_add_item(row);
    }
    return all_added;
}

void dlg_set_page(u16 page) {
    dialog.page = page;
}

// Overwrites the hidden flag of each item on the page, including one that was set on an item by
// itself. Everything is painted again, since hiding uncovers items of other pages.
void dlg_set_page_hidden(u16 page, bool hidden) {
    chunklist_for_each(dialog.items, [&](DialogItem& item) {
        if (item.page == page) {
            item.set(kItemHidden, hidden);
        }
    });
    dlg_invalidate(nullptr);
}

void dlg_on_pointer(Point point, PointerKind kind) {
    const DialogUpdate update;
    point = point - dialog.surface->origin;
    if (kind == PointerKind::Press) {
        press_at(point);
        return;
    }
    DialogItem* item = dialog.captured;
    if (item == nullptr) {
        return;
    }
    const bool inside = rect_contains(item->rect, point.x, point.y);
    if (const auto move = control_class(item->type).move) {
        notify(move(*item, point - item->rect.top_left(), inside));
    }
    // The move's notice may have closed the dialog or cancelled the capture, so both are asked
    // again, the session first. From here on only `inside` is used, not the item pointer.
    if (kind == PointerKind::Release && update.dialog_survives() && dialog.captured != nullptr) {
        notify(release_capture(inside));
    }
}

void dlg_cancel_capture(DialogItem& item) {
    if (dialog.captured == &item) {
        release_capture(false);
    }
}

DialogItem* dlg_find_item(ItemId id) {
    return chunklist_find(dialog.items, [&](const DialogItem& item) { return item.id == id; });
}

UiSurface& dlg_surface() {
    return *dialog.surface;
}

ChunkList<DialogItem>& dlg_items() {
    return dialog.items;
}

// Items before the given one are left alone, and later ones are marked only if they overlap it
// directly. With a caption, a button and an icon on the button, invalidating the button marks the
// button and the icon. Without an outer update, the painting happens before this returns.
void dlg_invalidate(const DialogItem* item) {
    if (item != nullptr && item->hidden()) {
        return;
    }
    const DialogUpdate update;
    bool reached = item == nullptr;
    chunklist_for_each(dialog.items, [&](DialogItem& other) {
        reached |= &other == item;
        if (reached && !other.hidden() && (item == nullptr || rect_intersects(other.rect, item->rect))) {
            other.needs_paint = true;
        }
    });
}

}  // namespace mge
