// Menus: a bar across the screen, with a caption line and a row of texts from which popups open. The tree is
// built once, and drawn while the overlay is open in menu mode. A command closes the overlay.

#pragma once

#include <span>
#include <string_view>

#include "frontend/ui/images.h"
#include "frontend/ui/overlay.h"

namespace mge {

using MenuId = u16;
constexpr MenuId kNoCommand = 0;
// The commands of the caption's boxes, and of the menu behind its icon.
constexpr MenuId kMenuMinimize = 0x7FFE;
constexpr MenuId kMenuClose = 0x7FFF;

using MenuFlags = u16;
constexpr MenuFlags kMenuHidden = 0x0001;
constexpr MenuFlags kMenuDisabled = 0x0002;
constexpr MenuFlags kMenuChecked = 0x0004;
constexpr MenuFlags kMenuSeparator = 0x0008;
constexpr MenuFlags kMenuSilent = 0x2000;  // has an id, but sends no command

// What an item of the bar is.
enum class BarItemKind : u8 {
    Text,
    Context,  // not shown; its submenu opens with the bar, where that was called for
    System,   // the caption's icon
    MinimizeBox,
    CloseBox,
};

struct MenuTemplateRow {
    std::string_view text;  // source text (UTF-8)
    MenuId id = kNoCommand;
    MenuFlags flags = 0;
    std::span<const MenuTemplateRow> submenu{};
    BarItemKind kind = BarItemKind::Text;
};

constexpr MenuTemplateRow kSeparatorRow{{}, kNoCommand, kMenuSeparator};

constexpr MenuTemplateRow submenu_row(std::string_view text, std::span<const MenuTemplateRow> rows,
                                      MenuFlags flags = 0) {
    return {text, kNoCommand, flags, rows};
}

// The application's bar items follow those of the caption. There need be no command handler.
void menu_create(std::span<const MenuTemplateRow> bar, void (*on_command)(MenuId), ImageId icon,
                 std::string_view title);
void menu_free();

constexpr u16 kMenuBarAtBottom = 0x0001;
void menu_set_flags(u16 flags);

bool menu_open(Point point);

// The overlay's.
void menu_on_pointer(Point point, PointerKind kind);
void menu_close_all();

enum class MenuItemCode { SetHidden, GetHidden, SetEnabled, GetEnabled, SetChecked, GetChecked };

// Both concern the first item with that id. Answers the state before the call; false when there is no item.
bool menu_item_state(MenuItemCode code, MenuId id, bool state = false);
void menu_item_set_text(MenuId id, std::string_view text);

}  // namespace mge
