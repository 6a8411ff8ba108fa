// The menu tree, the levels of it that are open, and what the stylus does to them.

#include "frontend/ui/menu.h"

#include <algorithm>

#include "base/chunk_list.h"
#include "frontend/ui/menu_view.h"

namespace mge {

namespace {

// Keeps the tree of menu items and the stack of open levels, and turns stylus input into
// highlights, popups and commands. menu_create builds the tree; menu_open then shows the bar as
// level 0, and each popup is pushed above the level it was opened from. Pointer input is matched
// against the open levels from the innermost outwards. Changes are drawn on the surfaces of the
// levels first and reach the overlay in flush. The state is shared by all the functions here, so
// there is one menu at a time.
constexpr std::size_t kNodesPerBlock = 32;
// The bar is one of them, which leaves seven for popups.
constexpr std::size_t kMaxLevels = 8;
constexpr std::size_t kBarLevel = 0;

constexpr MenuTemplateRow kWindowMenu[] = {
    {"元のサイズに戻す", kNoCommand, kMenuDisabled},  // restore
    {"移動", kNoCommand, kMenuDisabled},              // move
    {"サイズ変更", kNoCommand, kMenuDisabled},        // resize
    {"最小化", kMenuMinimize},
    {"最大化", kNoCommand, kMenuDisabled},  // maximise
    kSeparatorRow,
    {"閉じる", kMenuClose},
};

// These come before the application's items in the root, so the caption is laid out before the row
// of texts.
constexpr MenuTemplateRow kCaptionItems[] = {
    {.text = {}, .submenu = kWindowMenu, .kind = BarItemKind::System},
    {.text = {}, .id = kMenuMinimize, .kind = BarItemKind::MinimizeBox},
    {.text = {}, .id = kMenuClose, .kind = BarItemKind::CloseBox},
};

struct MenuState {
    // The root, the children and the open levels hold plain pointers to these nodes, so a node
    // must keep its address while others are appended.
    ChunkList<MenuNode> nodes = chunklist_create<MenuNode>(kNodesPerBlock);
    std::vector<MenuNode*> root;  // the items of the bar
    void (*on_command)(MenuId) = nullptr;
    ImageId icon = ImageId::None;
    FixedText<128> title;
    u16 flags = 0;

    std::vector<MenuLevel> levels;  // the open ones, from the bar inwards
    bool armed = false;             // a popup was opened: from then on, moving onto an item opens its own
    Point invocation{};
};

MenuState menu;

struct MenuHit {
    // Empty when the point is outside all open levels. With a level but no node, the point is on a
    // part of it that cannot be selected.
    std::optional<std::size_t> level;
    MenuNode* node = nullptr;
};

void menu_build_level(std::vector<MenuNode*>& level, std::span<const MenuTemplateRow> rows) {
    for (const MenuTemplateRow& row : rows) {
        MenuNode& node = chunklist_append(menu.nodes);
        node.text.assign(str_from_utf8(row.text));
        node.id = row.id;
        node.flags = row.flags;
        node.kind = row.kind;
        // An empty submenu ends the recursion.
        menu_build_level(node.children, row.submenu);
        level.push_back(&node);
    }
}

void flush() {
    ui_flush([](UiSurface& overlay, const Area& changed) {
        // From the bar inwards, so that a popup covers the level it was opened from.
        for (const MenuLevel& level : menu.levels) {
            gfx_blit_placed_mark(overlay, changed, *level.surface, kMaskUi);
        }
    });
}

void show_level(MenuLevel level, Point origin) {
    // The origin has to be known before the surface is invalidated or drawn.
    level.surface->origin = origin;
    ui_invalidate(*level.surface);
    menu.levels.push_back(std::move(level));
}

void menu_close_from(std::size_t level) {
    while (menu.levels.size() > level) {
        // Erased while its surface still exists; pop_back then drops the level.
        ui_erase_surface(*menu.levels.back().surface);
        menu.levels.pop_back();
    }
}

// Opens the submenu of an item of that level, in the place of whatever was open beyond it.
void menu_open_popup(std::size_t level, const MenuNode& node) {
    // Done even if the item has no submenu, so pointing at a plain item closes the popup of its
    // neighbour.
    menu_close_from(level + 1);
    if (node.enabled() && !node.children.empty() && menu.levels.size() < kMaxLevels) {
        MenuLevel popup = menu_build_popup(node.children);
        // Worked out before show_level, whose push_back may move the levels in memory.
        const Point origin = menu_place_popup(*popup.surface, menu.levels[level], node, menu.invocation);
        show_level(std::move(popup), origin);
    }
}

MenuLook highlighted_look() {
    return menu.armed ? MenuLook::Open : MenuLook::Hover;
}

// Null leaves nothing highlighted.
void highlight(MenuLevel& level, MenuNode* node) {
    if (level.highlighted != nullptr) {
        menu_draw_item(level, *level.highlighted, MenuLook::Normal);
    }
    level.highlighted = node;
    if (node != nullptr) {
        menu_draw_item(level, *node, highlighted_look());
    }
}

// Leaves the bar alone open, with its context menu if it has one. Tells whether it has.
bool menu_open_default() {
    menu_close_from(kBarLevel + 1);
    MenuLevel& bar = menu.levels[kBarLevel];
    // The context item takes part in the search because menu_build_bar lists it as shown, though
    // with an empty rectangle that no point can hit.
    const auto context = std::ranges::find(bar.shown, BarItemKind::Context, &MenuNode::kind);
    MenuNode* node = context != bar.shown.end() ? *context : nullptr;
    highlight(bar, node);
    if (node != nullptr) {
        menu_open_popup(kBarLevel, *node);
    }
    return node != nullptr;
}

MenuHit menu_hit_test(Point point) {
    // Innermost first, since popups lie over the levels before them.
    for (std::size_t index = menu.levels.size(); index-- > 0;) {
        const MenuLevel& level = menu.levels[index];
        const Point inside = point - level.surface->origin;
        if (rect_contains(level.surface->bounds(), inside.x, inside.y)) {
            const auto hit = std::ranges::find_if(level.shown, [&](const MenuNode* node) {
                return node->selectable() && rect_contains(node->rect, inside.x, inside.y);
            });
            return {index, hit != level.shown.end() ? *hit : nullptr};
        }
    }
    return {};
}

void point_at_item(std::size_t level, MenuNode& node, PointerKind kind) {
    // Until the menu is armed, moving over the bar only highlights. The first press on an enabled
    // bar item with a submenu arms it, and after that moving is enough to open submenus.
    const bool arms = kind == PointerKind::Press && !menu.armed && level == kBarLevel && node.enabled() &&
                      !node.children.empty();
    // Pointing again at the highlighted item changes nothing, so its popup is not rebuilt with
    // each move. An arming press has to go on, as the item is highlighted already but its popup is
    // not open.
    if (!arms && &node == menu.levels[level].highlighted) {
        return;
    }
    menu.armed |= arms;
    highlight(menu.levels[level], &node);
    if (menu.armed) {
        menu_open_popup(level, node);
    }
}

void send_command(MenuId id) {
    // The overlay is closed before the handler runs, so the handler finds the menu off the screen.
    ui_close_overlay();
    if (menu.on_command != nullptr) {
        menu.on_command(id);
    }
}

MenuNode* find_node(MenuId id) {
    return chunklist_find(menu.nodes, [&](const MenuNode& node) { return node.id == id; });
}

void redraw_if_shown(const MenuNode& node) {
    // Finds nothing while the menu is closed; the change then shows when the level is next built.
    for (MenuLevel& level : menu.levels) {
        if (std::ranges::find(level.shown, &node) != level.shown.end()) {
            menu_draw_item(level, node, level.highlighted == &node ? highlighted_look() : MenuLook::Normal);
            flush();
        }
    }
}

// Returns whether the flag was set.
bool exchange_flag(MenuNode& node, MenuFlags flag, bool on) {
    const bool was_on = node.has(flag);
    if (on != was_on) {
        // The flag is known to differ here, so flipping it gives it the wanted value.
        node.flags ^= flag;
        redraw_if_shown(node);
    }
    return was_on;
}

}  // namespace

void menu_create(std::span<const MenuTemplateRow> bar, void (*on_command)(MenuId), ImageId icon,
                 std::string_view title) {
    // Clears the flags as well, so menu_set_flags has to be called after this.
    menu = {};
    menu.on_command = on_command;
    menu.icon = icon;
    menu.title.assign(title);
    menu_build_level(menu.root, kCaptionItems);
    menu_build_level(menu.root, bar);
}

void menu_free() {
    // The open levels are erased first, while their surfaces still exist.
    menu_close_all();
    menu = {};
}

void menu_set_flags(u16 flags) {
    menu.flags = flags;
}

bool menu_open(Point point) {
    if (!ui_open_overlay(UiMode::Menu)) {
        return false;
    }
    MenuLevel bar = menu_build_bar(menu.root, menu.icon, menu.title);
    // The overlay's height can be asked for only once the overlay is open. A bar with texts is 45
    // high, so on a screen of 320 its top is at 275.
    const s32 top = (menu.flags & kMenuBarAtBottom) != 0 ? ui_overlay()->height - bar.surface->height : 0;
    show_level(std::move(bar), {0, top});
    // Set before menu_open_default, which places the context menu by it.
    menu.invocation = point;
    menu.armed = menu_open_default();
    flush();
    return true;
}

void menu_on_pointer(Point point, PointerKind kind) {
    const auto [level, node] = menu_hit_test(point);
    // Lifting the stylus outside all levels dismisses the menu; a press or a move there does not.
    if (!level && kind == PointerKind::Release) {
        ui_close_overlay();
        return;
    }
    if (level && node != nullptr) {
        if (kind == PointerKind::Release && node->enabled() && node->id != kNoCommand &&
            !node->has(kMenuSilent)) {
            send_command(node->id);
            // Returns without a flush, because the overlay has been closed and the handler may
            // have changed the menu.
            return;
        }
        point_at_item(*level, *node, kind);
    } else if (level == kBarLevel && kind == PointerKind::Press) {
        // A press on an empty part of the bar goes back to the state the menu opened in.
        menu.armed = menu_open_default();
    } else if (level != menu.levels.size() - 1) {
        // Reached when the point is outside the innermost level, and also when it is outside them
        // all, since an empty optional differs from any number. On an empty part of the innermost
        // level the highlight stays.
        highlight(menu.levels.back(), nullptr);
    }
    flush();
}

void menu_close_all() {
    menu_close_from(kBarLevel);
}

bool menu_item_state(MenuItemCode code, MenuId id, bool state) {
    MenuNode* node = find_node(id);
    if (node == nullptr) {
        return false;
    }
    switch (code) {
        case MenuItemCode::SetHidden:
            return exchange_flag(*node, kMenuHidden, state);
        case MenuItemCode::GetHidden:
            return node->has(kMenuHidden);
        case MenuItemCode::SetEnabled:
            // The stored flag is the opposite of the question, so both the argument and the answer
            // are turned round. Disabling an enabled item sets a flag that was clear, and the
            // answer is true.
            return !exchange_flag(*node, kMenuDisabled, !state);
        case MenuItemCode::GetEnabled:
            return node->enabled();
        case MenuItemCode::SetChecked:
            return exchange_flag(*node, kMenuChecked, state);
        case MenuItemCode::GetChecked:
            return node->has(kMenuChecked);
    }
    return false;
}

void menu_item_set_text(MenuId id, std::string_view text) {
    if (MenuNode* node = find_node(id)) {
        // Taken as it is, without the conversion from UTF-8 that template texts go through. An
        // open level keeps its layout, so the new text is clipped to the old rectangle.
        node->text.assign(text);
        redraw_if_shown(*node);
    }
}

}  // namespace mge
