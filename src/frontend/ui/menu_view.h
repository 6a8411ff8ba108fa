// The menu tree's nodes, and how one level of them is laid out and drawn: as the bar or as a popup.

#pragma once

#include <vector>

#include "base/strings.h"
#include "frontend/ui/menu.h"

namespace mge {

struct MenuNode {
    FixedText<32> text;
    MenuId id = kNoCommand;
    MenuFlags flags = 0;
    BarItemKind kind = BarItemKind::Text;
    std::vector<MenuNode*> children;
    Rect rect{};  // on the surface of its level, once that is laid out

    [[nodiscard]] bool has(MenuFlags flag) const { return (flags & flag) != 0; }
    [[nodiscard]] bool enabled() const { return !has(kMenuDisabled); }
    [[nodiscard]] bool selectable() const { return !has(kMenuHidden | kMenuSeparator); }
};

struct MenuLevel {
    OwnedSurface surface;
    bool is_bar = false;
    std::vector<MenuNode*> shown;  // the nodes that are not hidden and found room
    MenuNode* highlighted = nullptr;
};

// A popup makes no difference between the two ways of being highlighted.
enum class MenuLook { Normal, Open, Hover };

// Both leave the surface at the screen's top left corner.
MenuLevel menu_build_bar(std::span<MenuNode* const> nodes, ImageId icon, std::string_view title);
MenuLevel menu_build_popup(std::span<MenuNode* const> nodes);

// Where a popup goes that opens from `node` of the level `parent`. `invocation` is where the menu was
// called for.
Point menu_place_popup(const UiSurface& popup, const MenuLevel& parent, const MenuNode& node,
                       Point invocation);

void menu_draw_item(MenuLevel& level, const MenuNode& node, MenuLook look);

}  // namespace mge
