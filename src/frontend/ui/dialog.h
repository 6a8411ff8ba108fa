// Dialogs, as their owners see them: a table of items, one procedure that is told what happens, and
// messages that read and change the items. One dialog is open at a time; ui_close_overlay ends it.

#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "frontend/ui/images.h"
#include "frontend/ui/overlay.h"

namespace mge {

// --- Items

enum class ItemType : u8 {
    Caption,
    CloseBox,
    Button,
    ListBox,
    Slider,
    Tab,
    Radio,
    CheckBox,
    GroupBox,
    TextBox,  // only shows text
    StaticText,
    Icon,
    Image,
    Line,
    Box,
};

using ItemId = u16;
constexpr ItemId kNoId = 0;  // for items that need no messages
constexpr ItemId kIdOk = 1;
constexpr ItemId kIdCancel = 2;

// "Cancel", as every dialog's button has it.
constexpr std::string_view kCancelText = "ｷｬﾝｾﾙ";

using ItemFlags = u16;
constexpr ItemFlags kItemHidden = 0x0001;
constexpr ItemFlags kItemDisabled = 0x0002;
constexpr ItemFlags kItemNewGroup = 0x4000;  // radio buttons exclude one another from here on
// The others mean something to one type each.
constexpr ItemFlags kTextCentred = 0x0010;
constexpr ItemFlags kTextRight = 0x0020;
constexpr ItemFlags kLineVertical = 0x0010;
constexpr ItemFlags kKnobPlain = 0x0010;  // otherwise it points down or right
constexpr ItemFlags kKnobPointsBack = 0x0020;
constexpr ItemFlags kSliderVertical = 0x0040;

// The values at the slider's two ends; the second may be the lower.
struct SliderRange {
    s16 minimum;
    s16 maximum;
};

// A text for what has a label, a range for a slider, an id for an icon, and for an image a surface that
// its owner keeps alive.
using ItemParameter = std::variant<std::monostate, std::string_view, SliderRange, ImageId, const UiSurface*>;

struct DialogItemTemplate {
    ItemType type;
    ItemId id;
    ItemParameter parameter;
    s32 x;  // from the corner below the caption
    s32 y;
    s32 width;
    s32 height;
    ItemFlags flags = 0;
};

// --- The procedure

enum class DialogCode {
    Initialise,    // before the first paint: the time to add the items
    Command,       // from the item `id`
    CloseRequest,  // from the close box
    Destroy,
};

struct DialogEvent {
    DialogCode code;
    ItemId id = kNoId;
    bool second_tap = false;  // on the selected row of a list box

    [[nodiscard]] bool is_command(ItemId from) const { return code == DialogCode::Command && id == from; }
    [[nodiscard]] bool is_cancel() const { return code == DialogCode::CloseRequest || is_command(kIdCancel); }
};

// It may close the dialog, or open another, on any event but Destroy.
using DialogProc = std::function<void(const DialogEvent&)>;

// --- The dialog

// Opens a dialog with that much room below its caption, in the middle of the screen, and returns at once.
// Without a procedure, the close box closes it.
bool dlg_create(s32 width, s32 height, std::string_view title, DialogProc procedure);

// One row's text is internal text; a table's texts are source text (UTF-8), and each is converted. Later
// items lie on top. A table's rows are all tried, and the answer says whether all were added.
bool dlg_add_item(const DialogItemTemplate& row);
bool dlg_add_items(std::span<const DialogItemTemplate> rows);

// Items belong to the page that is set when they are added; page 0 is the dialog itself.
void dlg_set_page(u16 page);
void dlg_set_page_hidden(u16 page, bool hidden);

// What the overlay calls.
void dlg_on_pointer(Point point, PointerKind kind);
void dlg_destroy();

// --- Messages

struct DialogItem;

// Painting waits until the outermost update ends. The dialog may be closed meanwhile.
class DialogUpdate {
public:
    DialogUpdate();
    ~DialogUpdate();
    DialogUpdate(const DialogUpdate&) = delete;
    DialogUpdate& operator=(const DialogUpdate&) = delete;

    [[nodiscard]] bool dialog_survives() const { return ui_session() == session_; }

private:
    UiSession session_;
};

// The first item with that id, or null.
DialogItem* dlg_find_item(ItemId id);

// A message is what it does to an item; its type says what it carries and what it answers. One that sets
// something answers what was there before. An item of a type that it is not meant for ignores it.
template <typename Result, typename... Arguments>
using DialogMessage = Result (*)(DialogItem&, Arguments...);

// The answer is zero when there is no such item.
template <typename Result, typename... Arguments>
Result dlg_send_item(DialogMessage<Result, Arguments...> message, ItemId id,
                     std::type_identity_t<Arguments>... arguments) {
    DialogItem* item = dlg_find_item(id);
    if (item == nullptr) {
        return Result();
    }
    const DialogUpdate update;
    return message(*item, arguments...);
}

struct ListRow {
    s32 row;
    ImageId image;
    std::string_view text;
};

// The value of a list box or a tab control with nothing selected.
constexpr s32 kNoSelection = -1;

extern const DialogMessage<bool, bool> DLGMSG_SET_HIDDEN;
extern const DialogMessage<bool> DLGMSG_GET_HIDDEN;
extern const DialogMessage<bool, bool> DLGMSG_SET_ENABLED;
extern const DialogMessage<bool> DLGMSG_GET_ENABLED;
extern const DialogMessage<s32, s32> DLGMSG_SET_VALUE;
extern const DialogMessage<s32> DLGMSG_GET_VALUE;
extern const DialogMessage<Rect> DLGMSG_GET_RECT;  // from the dialog's outer corner

// Buttons, radio buttons, check boxes, text boxes and static texts.
extern const DialogMessage<void, std::string_view> DLGMSG_SET_TEXT;
extern const DialogMessage<void, ImageId> DLGMSG_SET_ICON;

// List boxes; the first also adds a tab.
extern const DialogMessage<void, std::string_view> DLGMSG_ADD_STRING;
extern const DialogMessage<void> DLGMSG_RESET_LIST;
extern const DialogMessage<void, ListRow> DLGMSG_SET_ROW;
extern const DialogMessage<s32, s32> DLGMSG_SET_TOP_ROW;

// List boxes, tab controls and static texts.
extern const DialogMessage<GlyphRenderer*, GlyphRenderer&> DLGMSG_SET_FONT;
extern const DialogMessage<GlyphRenderer*> DLGMSG_GET_FONT;

extern const DialogMessage<void, Rect> DLGMSG_MOVE;                               // static texts
extern const DialogMessage<const UiSurface*, const UiSurface*> DLGMSG_SET_IMAGE;  // images

}  // namespace mge
