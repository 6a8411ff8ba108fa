// Working the menus and dialogs as a user does: by tapping where things are.
//
//     choose_menu(rig, {"Device", "Memory", "3.6MB"});
//
//     when_modal([&] { tap_item(rig, kIdCancel); });
//     choose_menu(rig, {"FDD1", "Open..."});

#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "frontend/ui/dialog.h"
#include "support/rig.h"

namespace mge::test {

constexpr u8 kF11 = 0x7A;

using MenuPath = std::vector<std::string_view>;

// The points to tap, once the bar is open, to reach a row of the application menu. They are worked out
// from the rows' texts and the font, not asked of the menu, and so also serve for a program outside.
std::vector<Point> menu_route(const MenuPath& path);

// F11, and then those taps.
void choose_menu(Rig& rig, const MenuPath& path);

// Where an item of the open dialog is on the screen.
Rect item_place(ItemId id);
// On the mark of a radio button or check box, and on the middle of anything else.
void tap_item(Rig& rig, ItemId id);

void drag(Rig& rig, Point from, Point to);

// Runs `script` once, inside the next modal wait. Should it leave that waiting, the program is told to quit.
void when_modal(std::function<void()> script);

}  // namespace mge::test
