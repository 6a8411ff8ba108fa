// A machine that is switched on, and what the tests of the menus and dialogs ask about it.

#pragma once

#include <gmock/gmock.h>

#include "core/settings/settings.h"
#include "frontend/dialogs/form.h"
#include "frontend/ui/dialog_item.h"
#include "support/stylus.h"

namespace mge::test {

constexpr ItemId kIdCloseBox = 0x7FFF;

class UiTest : public testing::Test {
protected:
    void SetUp() override { rig.power_on(); }

    // From the item's top left corner.
    static Point on(ItemId id, s32 x, s32 y) { return item_place(id).top_left() + Point{x, y}; }
    static std::string text_of(ItemId id) { return std::string(dlg_find_item(id)->label.text.view()); }

    void tap(Point point) { rig.tap(point.x, point.y); }
    void press(Point point) { rig.stylus(platform::MessageKind::StylusDown, point.x, point.y); }
    void move(Point point) { rig.stylus(platform::MessageKind::StylusMove, point.x, point.y); }
    void lift(Point point) { rig.stylus(platform::MessageKind::StylusUp, point.x, point.y); }

    Rig rig;
};

}  // namespace mge::test
