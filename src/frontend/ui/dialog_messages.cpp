// The messages that a dialog's owner sends to its items.

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "frontend/ui/controls.h"
#include "frontend/ui/list_box.h"

namespace mge {

namespace {

// Implements the messages as plain functions on one item, published at the end as the DLGMSG
// constants that dlg_send_item calls. Each setter first checks that the item's type or state suits
// it, where that matters, then changes the item and invalidates it or leaves that to the control's
// own code. dlg_send_item holds a DialogUpdate around the call, so several changes within one
// message are painted once, after it returns.
bool is_one_of(const DialogItem& item, std::initializer_list<ItemType> types) {
    return std::ranges::find(types, item.type) != types.end();
}

// These types show item.label; list boxes and tab controls keep a list of labels in their state
// instead.
bool shows_one_text(const DialogItem& item) {
    return is_one_of(item, {ItemType::Button, ItemType::Radio, ItemType::CheckBox, ItemType::TextBox,
                            ItemType::StaticText});
}

// What a hidden item leaves uncovered belongs to the items before it, which an invalidation of the item
// itself does not reach; so the whole dialog is painted again.
bool set_hidden(DialogItem& item, bool hidden) {
    const bool was_hidden = item.hidden();
    // Has to come before the invalidation, which ignores an item that is still hidden.
    item.set(kItemHidden, hidden);
    dlg_invalidate(hidden ? nullptr : &item);
    return was_hidden;
}

// Disabling does not end a capture: the flag is looked at only when a press seeks its item.
bool set_enabled(DialogItem& item, bool enabled) {
    const bool was_enabled = item.enabled();
    item.set(kItemDisabled, !enabled);
    dlg_invalidate(&item);
    return was_enabled;
}

s32 set_value(DialogItem& item, s32 value) {
    // Read before the handler runs, as that may change it. A type without a handler keeps its
    // value, and the handler sees to the repainting.
    const s32 previous = item.value;
    if (const auto handler = control_class(item.type).set_value) {
        handler(item, value);
    }
    return previous;
}

void set_text(DialogItem& item, std::string_view text) {
    if (shows_one_text(item)) {
        item.label.text.assign(text);
        dlg_invalidate(&item);
    }
}

void set_icon(DialogItem& item, ImageId image) {
    if (shows_one_text(item)) {
        // The image is asked for as a square as high as a line of text: 12 by 12 for a line height
        // of 12.
        ctl_set_label_image(item.label, image, ctl_line_height(item), ctl_line_height(item));
        dlg_invalidate(&item);
    }
}

void add_string(DialogItem& item, std::string_view text) {
    if (auto* list = std::get_if<ListBoxState>(&item.state)) {
        list->rows.push_back(ctl_new_label(text));
    } else if (auto* control = std::get_if<TabState>(&item.state)) {
        control->tabs.push_back(ctl_new_label(text));
    }
    dlg_invalidate(&item);
}

void reset_list(DialogItem& item) {
    // Comes before the emptying, so that the release handler still finds the rows that the stylus
    // was pressed on. The notice from that release is dropped, and the procedure hears nothing of
    // it.
    dlg_cancel_capture(item);
    if (item.type == ItemType::ListBox) {
        list_box_empty(item);
    }
}

void set_row(DialogItem& item, ListRow row) {
    if (item.type == ItemType::ListBox) {
        list_box_set_row(item, row);
    }
}

s32 set_top_row(DialogItem& item, s32 row) {
    return item.type == ItemType::ListBox ? list_box_scroll_to(item, row) : 0;
}

// Null means that the type does not take a font; set_font relies on that, as dlg_add_item gives
// every item one.
GlyphRenderer* get_font(DialogItem& item) {
    return is_one_of(item, {ItemType::ListBox, ItemType::Tab, ItemType::StaticText}) ? item.font : nullptr;
}

GlyphRenderer* set_font(DialogItem& item, GlyphRenderer& font) {
    GlyphRenderer* previous = get_font(item);
    if (previous != nullptr) {
        // Only the address is kept, so the font must live until it is replaced or the dialog
        // closes.
        item.font = &font;
        dlg_invalidate(&item);
    }
    return previous;
}

void move_item(DialogItem& item, Rect rect) {
    if (item.type == ItemType::StaticText) {
        // Counted from the dialog's outer corner, as DLGMSG_GET_RECT answers it, and not from
        // below the caption as in a template.
        item.rect = rect;
        dlg_invalidate(nullptr);  // for its old place, as for a hidden item
    }
}

const UiSurface* set_image(DialogItem& item, const UiSurface* image) {
    auto* shown = std::get_if<const UiSurface*>(&item.state);
    if (shown == nullptr) {
        return nullptr;
    }
    // The old image is still set here; the update held by dlg_send_item delays the painting until
    // the new one is in place.
    dlg_invalidate(&item);
    return std::exchange(*shown, image);
}

}  // namespace

// The extern declarations in the header give these constants external linkage, which a const at
// namespace scope would otherwise lack.
const DialogMessage<bool, bool> DLGMSG_SET_HIDDEN = set_hidden;
const DialogMessage<bool> DLGMSG_GET_HIDDEN = [](DialogItem& item) { return item.hidden(); };
const DialogMessage<bool, bool> DLGMSG_SET_ENABLED = set_enabled;
const DialogMessage<bool> DLGMSG_GET_ENABLED = [](DialogItem& item) { return item.enabled(); };
const DialogMessage<s32, s32> DLGMSG_SET_VALUE = set_value;
const DialogMessage<s32> DLGMSG_GET_VALUE = [](DialogItem& item) { return item.value; };
const DialogMessage<Rect> DLGMSG_GET_RECT = [](DialogItem& item) { return item.rect; };
const DialogMessage<void, std::string_view> DLGMSG_SET_TEXT = set_text;
const DialogMessage<void, ImageId> DLGMSG_SET_ICON = set_icon;
const DialogMessage<void, std::string_view> DLGMSG_ADD_STRING = add_string;
const DialogMessage<void> DLGMSG_RESET_LIST = reset_list;
const DialogMessage<void, ListRow> DLGMSG_SET_ROW = set_row;
const DialogMessage<s32, s32> DLGMSG_SET_TOP_ROW = set_top_row;
const DialogMessage<GlyphRenderer*, GlyphRenderer&> DLGMSG_SET_FONT = set_font;
const DialogMessage<GlyphRenderer*> DLGMSG_GET_FONT = get_font;
const DialogMessage<void, Rect> DLGMSG_MOVE = move_item;
const DialogMessage<const UiSurface*, const UiSurface*> DLGMSG_SET_IMAGE = set_image;

}  // namespace mge
