// What the dialog engine and its controls share: the item record, and the handlers that make a control.

#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "base/chunk_list.h"
#include "base/strings.h"
#include "frontend/ui/dialog.h"

namespace mge {

struct DialogLabel {
    FixedText<96> text;
    SharedImage image;
};

struct CaptionState {
    OwnedSurface bar;
    std::optional<Point> grab;  // where the bar is held
};

enum class ListZone { Outside, Rows, SelectedRow, UpArrow, PageUp, Thumb, PageDown, DownArrow };

struct ListBoxState {
    OwnedSurface inner;  // what lies inside the frame
    std::vector<DialogLabel> rows;
    s32 top_row = 0;
    ListZone pressed = ListZone::Outside;
    bool arrow_held = false;  // the stylus is still on the arrow that it pressed
    s32 grab = 0;             // how far below its top the thumb is held
};

struct SliderState {
    SliderRange range{};
    std::optional<s32> grab;  // how far from its start the knob is held; it is lit meanwhile
};

struct TabState {
    std::vector<DialogLabel> tabs;
};

struct DialogItem {
    ItemType type = ItemType::Caption;
    ItemId id = kNoId;
    ItemFlags flags = 0;
    u16 page = 0;
    u16 group = 0;
    Rect rect{};  // on the dialog's surface
    bool needs_paint = false;

    s32 value = 0;  // pressed, checked, the selected row or tab, or where the slider stands
    GlyphRenderer* font = nullptr;
    DialogLabel label;
    // What the type keeps beside the value; an image item's surface belongs to the dialog's owner.
    std::variant<std::monostate, CaptionState, ListBoxState, SliderState, TabState, const UiSurface*> state;

    [[nodiscard]] bool has(ItemFlags flag) const { return (flags & flag) != 0; }
    [[nodiscard]] bool hidden() const { return has(kItemHidden); }
    [[nodiscard]] bool enabled() const { return !has(kItemDisabled); }
    void set(ItemFlags flag, bool on) { flags = on ? flags | flag : flags & ~flag; }
};

// What the dialog's procedure is to be told. A control never calls it: the procedure may destroy the
// dialog, and with it the control, so the engine passes this on once the handler has returned.
using Notice = std::optional<DialogEvent>;

inline Notice command_from(const DialogItem& item) {
    return DialogEvent{DialogCode::Command, item.id};
}

// A control ignores what it has no handler for. Points are relative to the item's top left corner.
struct ControlClass {
    bool (*create)(DialogItem&, const ItemParameter&) = nullptr;
    void (*paint)(UiSurface&, DialogItem&) = nullptr;
    void (*set_value)(DialogItem&, s32) = nullptr;
    Notice (*press)(DialogItem&, Point) = nullptr;
    Notice (*move)(DialogItem&, Point, bool inside) = nullptr;
    Notice (*release)(DialogItem&, bool inside) = nullptr;
};

const ControlClass& control_class(ItemType type);

// Of the open dialog.
UiSurface& dlg_surface();
ChunkList<DialogItem>& dlg_items();

// Has the item painted again, and the later ones that overlap it. Null stands for the whole dialog.
void dlg_invalidate(const DialogItem* item);

// Takes the stylus from the item, if it holds it, as a release outside would.
void dlg_cancel_capture(DialogItem& item);

}  // namespace mge
