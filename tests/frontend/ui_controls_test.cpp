// The controls under the stylus, the dialog that holds them, and the message box.

#include "base/encoding.h"
#include "frontend/ui/message_box.h"
#include "frontend/ui_test.h"

namespace mge::test {
namespace {

using namespace form;
using enum ItemType;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr ItemId kFirst = 10;
constexpr ItemId kSecond = 11;
constexpr ItemId kThird = 12;
// Recorded in place of the item's id when a command is a second tap.
constexpr int kSecondTap = -1;

class Controls : public UiTest {
protected:
    // Replaces whatever dialog is open. A failed assertion leaves only this helper, and the test
    // goes on.
    void open(const std::vector<DialogItemTemplate>& items) {
        dlg_create(300, 200, "Test", [this](const DialogEvent& event) {
            if (event.code == DialogCode::Command) {
                commands_.push_back(event.second_tap ? kSecondTap : event.id);
            }
        });
        ASSERT_TRUE(dlg_add_items(items));
    }

    // 128 pixels high: ten rows show, and the scroll bar's track runs from y = 18 to 110.
    void open_list(int rows) {
        open({{ListBox, kFirst, {}, 0, 0, 200, 128}});
        for (int row = 0; row < rows; ++row) {
            dlg_send_item(DLGMSG_ADD_STRING, kFirst, "row " + std::to_string(row));
        }
    }

    // Rows are 12 pixels high. At x = 190 the point is also where a scroll bar would be, so this
    // suits only lists that need none.
    Point on_row(int row) { return on(kFirst, 190, 2 + row * 12); }
    // Hands over the commands and forgets them, so each expectation sees only what came since the
    // last call.
    std::vector<int> commands() { return std::exchange(commands_, {}); }

private:
    std::vector<int> commands_;
};

TEST_F(Controls, AButtonActsWhenTheStylusIsLiftedOnIt) {
    open({{Button, kFirst, "Go", 0, 0, 80, 21}});
    const Picture at_rest = rig.picture();
    // The button is 80 by 21, so (79, 20) is its last pixel and x = 80 the first one outside.
    const Point inside = on(kFirst, 79, 20);
    const Point outside = on(kFirst, 80, 20);

    press(inside);
    EXPECT_FALSE(rig.picture() == at_rest);
    move(outside);
    EXPECT_TRUE(rig.picture() == at_rest);
    lift(outside);
    EXPECT_THAT(commands(), IsEmpty());

    press(inside);
    move(outside);
    // Only the place of the lift decides: the stylus left the button and comes back with the lift
    // itself, without a move before it.
    lift(inside);
    EXPECT_THAT(commands(), ElementsAre(kFirst));
    EXPECT_TRUE(rig.picture() == at_rest);
}

TEST_F(Controls, RadioButtonsExcludeTheirGroupAndOnlyTextAndMarkTakeATap) {
    open({{Radio, kFirst, "a", 0, 0, 200, 13, kItemNewGroup},
          {Radio, kSecond, "b", 0, 20, 200, 13},
          {Radio, kThird, "c", 0, 40, 200, 13, kItemNewGroup},
          {CheckBox, kIdOk, "d", 0, 60, 200, 13}});
    // The second button is tapped after the first and clears it, while the third, in a group of
    // its own, stays set.
    for (const ItemId id : {kThird, kFirst, kSecond, kIdOk}) {
        tap(on(id, 20, 5));
    }
    // These points lie inside the 200-pixel items but past their text. A tap that counted would
    // add a command, and would also clear the check box again.
    tap(on(kFirst, 100, 5));
    tap(on(kIdOk, 100, 5));
    tap(on(kFirst, 30, 5));  // a few dots past the end of the text
    tap(on(kIdOk, 31, 5));
    EXPECT_THAT(commands(), ElementsAre(kThird, kFirst, kSecond, kIdOk));
    EXPECT_THAT((std::array{value_of(kFirst), value_of(kSecond), value_of(kThird), value_of(kIdOk)}),
                ElementsAre(0, 1, 1, 1));
}

TEST_F(Controls, WhatIsHiddenOrDisabledLetsATapThrough) {
    open({{Button, kFirst, "under", 0, 0, 80, 21}});
    const Picture alone = rig.picture();
    dlg_add_item({Button, kSecond, "over", 10, 5, 80, 21});
    // Lies on both buttons: (5, 5) of the upper one is (15, 10) of the lower. The one added last
    // gets the tap while it is enabled and shown.
    const Point shared = on(kSecond, 5, 5);

    tap(shared);
    // Both messages return the state from before the change: it was enabled, and it was not
    // hidden.
    EXPECT_TRUE(dlg_send_item(DLGMSG_SET_ENABLED, kSecond, false));
    tap(shared);
    dlg_send_item(DLGMSG_SET_ENABLED, kSecond, true);
    EXPECT_FALSE(dlg_send_item(DLGMSG_SET_HIDDEN, kSecond, true));
    tap(shared);
    EXPECT_THAT(commands(), ElementsAre(kSecond, kFirst, kFirst));
    EXPECT_TRUE(rig.picture() == alone);
}

TEST_F(Controls, AnItemThatIsChangedLooksLikeOneMadeThatWay) {
    const auto large = glyph_create_renderer(16, 0);
    const SharedImage image = img_get_scaled(ImageId::Warning, 20, 20);
    open({{StaticText, kFirst, "new", 100, 50, 90, 20, kTextCentred},
          {Icon, kSecond, ImageId::Warning, 0, 0, 20, 20}});
    dlg_send_item(DLGMSG_SET_FONT, kFirst, *large);
    const Picture made = rig.picture();
    // Read now, since the next dialog replaces the one it comes from.
    const Rect place = dlg_send_item(DLGMSG_GET_RECT, kFirst);

    open({{StaticText, kFirst, "old text", 30, 0, 60, 13, kTextCentred}, {Image, kSecond, {}, 0, 0, 20, 20}});
    EXPECT_EQ(dlg_send_item(DLGMSG_SET_FONT, kFirst, *large), &ui_font());
    dlg_send_item(DLGMSG_MOVE, kFirst, place);
    dlg_send_item(DLGMSG_SET_TEXT, kFirst, "new");
    dlg_send_item(DLGMSG_SET_IMAGE, kSecond, image.get());
    EXPECT_TRUE(rig.picture() == made);
    // Closed while the font and the image that the dialog was given still exist; both end with
    // this function.
    ui_close_overlay();
}

TEST_F(Controls, ASliderStepsAtATapAndFollowsItsKnob) {
    // A tap beside the knob steps by a sixteenth of the span, rounded down but at least 1: 255 /
    // 16 gives 15, 99 / 16 gives 6 and 15 / 16 becomes 1. The third range runs downwards, and the
    // last has a single value that nothing may change.
    const struct {
        SliderRange range;
        ItemFlags flags;
        s32 at_first;
        s32 after_tap;
        s32 halfway;
    } cases[] = {
        {{1, 16}, 0, 1, 2, 8},
        {{0, 255}, kSliderVertical, 0, 15, 126},
        {{-1, -100}, 0, -1, -7, -50},
        {{5, 5}, 0, 5, 5, 5},
    };
    for (const auto& c : cases) {
        const bool vertical = c.flags != 0;
        open({{Slider, kFirst, c.range, 0, 0, vertical ? 9 : 80, vertical ? 80 : 9, c.flags}});
        const auto at = [&](s32 along) { return vertical ? on(kFirst, 4, along) : on(kFirst, along, 4); };
        EXPECT_EQ(value_of(kFirst), c.at_first);
        tap(at(70));
        EXPECT_EQ(value_of(kFirst), c.after_tap);

        set_value(kFirst, c.range.minimum);
        // Two pixels in is on the knob, which is 5 long here and so can travel 75. Moving it by 37
        // gives 255 * 37 / 75 = 125.8, rounded to 126.
        press(at(2));
        move(at(2 + 37));
        EXPECT_EQ(value_of(kFirst), c.halfway);
        // The lift's own position counts, and beyond the end it means the maximum.
        lift(at(200));
        EXPECT_EQ(value_of(kFirst), c.range.maximum);
    }
}

TEST_F(Controls, ATapOnTheKnobLeavesTheValue) {
    const struct {
        SliderRange range;
        s32 width;
        s32 height;
        s32 value;
    } cases[] = {
        {{100, 1000}, 160, 13, 156}, {{100, 1000}, 160, 13, 995}, {{0, 255}, 160, 11, 254},
        {{0, 255}, 160, 11, 1},      {{-1, -100}, 80, 9, -60},    {{1, 16}, 80, 13, 16},
    };
    // The knob has fewer positions than the range has values. For 156 in 100 to 1000 it stands at
    // 153 * 56 / 900 = 9, and pixel 9 would read back as 153. A tap on the knob must therefore not
    // work out the value anew from its position.
    for (const auto& c : cases) {
        open({{Slider, kFirst, c.range, 0, 0, c.width, c.height}});
        set_value(kFirst, c.value);
        const Point knob = dlg_find_item(kFirst)->rect.top_left();
        const s32 span = std::abs(c.range.maximum - c.range.minimum);
        const s32 knob_width = c.height >= 13 ? 7 : 5;
        // Two pixels into the knob from its near edge. The absolute differences make this work for
        // the range that runs downwards as well.
        const s32 at = (c.width - knob_width) * std::abs(c.value - c.range.minimum) / span + 2;
        tap(knob + dlg_surface().origin + Point{at, 4});
        EXPECT_EQ(value_of(kFirst), c.value) << c.range.minimum << ".." << c.range.maximum;
    }
}

TEST_F(Controls, ADragThatEndedBeyondTheScreenDoesNotTakeTheNextTap) {
    open({{Slider, kFirst, SliderRange{0, 100}, 0, 0, 80, 9}, {Button, kSecond, "OK", 0, 20, 80, 21}});
    drag(rig, on(kFirst, 2, 4), on(kFirst, 500, 4));
    // Drops what the drag reported, so that only the button's command is left to check.
    commands();
    tap_item(rig, kSecond);
    EXPECT_EQ(value_of(kFirst), 100);
    EXPECT_THAT(commands(), ElementsAre(kSecond));
}

TEST_F(Controls, AStrokeThatLeavesTheScreenIsFollowedToItsEnd) {
    open({{Slider, kFirst, SliderRange{0, 100}, 0, 0, 80, 9}, {Button, kSecond, "OK", 0, 20, 80, 21}});
    set_value(kFirst, 100);
    const Picture at_maximum = rig.picture();
    set_value(kFirst, 0);
    const Picture at_rest = rig.picture();
    const Point beyond{700, 500};  // right of and below the 640 x 480 screen

    press(on(kFirst, 2, 4));
    move(beyond);
    lift(beyond);
    EXPECT_EQ(value_of(kFirst), 100);
    EXPECT_TRUE(rig.picture() == at_maximum);
    // One command for the whole stroke, though it moved and ended beyond the screen.
    EXPECT_THAT(commands(), ElementsAre(kFirst));

    set_value(kFirst, 0);
    press(on(kSecond, 40, 10));
    move(beyond);
    lift(beyond);
    // A button left with the stylus down must look released again, though the lift came from
    // outside the screen.
    EXPECT_TRUE(rig.picture() == at_rest);
    EXPECT_THAT(commands(), IsEmpty());

    rig.key_down(kF11);  // closes the dialog
    // The second press opens the menu that the next stroke starts on. Lifting beyond the screen
    // must close it.
    rig.key_down(kF11);
    press(menu_route({"FDD1"}).front());
    move(beyond);
    lift(beyond);
    EXPECT_FALSE(ui_is_open());

    rig.key_down(kF11);  // a stroke beside the screen touches nothing
    press(beyond);
    lift(beyond);
    EXPECT_TRUE(ui_is_open());
}

TEST_F(Controls, AListSelectsAtThePressAndReportsASecondTap) {
    open_list(10);  // no scroll bar, so the taps at its right edge are on rows
    tap(on_row(3));
    EXPECT_EQ(value_of(kFirst), 3);
    tap(on_row(3));
    // The first tap reports the selection. The second reports it again at the press, and then the
    // second tap.
    EXPECT_THAT(commands(), ElementsAre(kFirst, kFirst, kSecondTap));

    drag(rig, on_row(3), on_row(7));
    EXPECT_EQ(value_of(kFirst), 7);
    // No second tap, though the stroke started on the row that was already selected.
    EXPECT_THAT(commands(), ElementsAre(kFirst, kFirst, kFirst));
    // y = 122 is inside the box but below its ten rows, and a tap there clears the selection.
    tap(on_row(10));
    EXPECT_EQ(value_of(kFirst), kNoSelection);
    tap(on_row(10));  // below the rows again: nothing was selected, so it is no second tap
    EXPECT_THAT(commands(), ElementsAre(kFirst, kFirst));
}

TEST_F(Controls, AListScrollsByArrowPageAndThumb) {
    open_list(30);
    // Thirty rows with ten in view scroll from 0 to 20. The thumb takes 30 of the track's 92
    // pixels, leaving 62 to travel: at the top it covers 18 to 47, so 47 grips it and 48 pages. A
    // drag of 31 is half the travel, row 10. Paging down from 15 stops at 20, and the arrows end
    // at 17 and begin at 110.
    const struct {
        s32 top_row;
        s32 from_y;
        s32 to_y;
        s32 expected;
    } cases[] = {
        {0, 10, 10, 0},  {5, 17, 17, 4},       {5, 110, 110, 6}, {15, 109, 109, 20},
        {15, 18, 18, 5}, {0, 47, 47 + 31, 10}, {0, 48, 48, 10},  {20, 100, -50, 0},
    };
    for (const auto& c : cases) {
        dlg_send_item(DLGMSG_SET_TOP_ROW, kFirst, c.top_row);
        drag(rig, on(kFirst, 190, c.from_y), on(kFirst, 190, c.to_y));
        // Selects the first row in view, so the value read next is the top row.
        tap(on(kFirst, 10, 2));
        EXPECT_EQ(value_of(kFirst), c.expected) << c.top_row << ' ' << c.from_y;
    }
}

TEST_F(Controls, ATapOnTheThumbOfALongListLeavesItWhereItWas) {
    open_list(5000);  // each pixel of the thumb's travel stands for about 58 rows
    const auto top_row = [] { return std::get<ListBoxState>(dlg_find_item(kFirst)->state).top_row; };
    for (const s32 top : {57, 100, 2500, 4989, 4990}) {
        dlg_send_item(DLGMSG_SET_TOP_ROW, kFirst, top);
        // The thumb is 6 pixels long, which leaves 86 for 4990 rows. Row 100 puts it at 18 + 1,
        // and that pixel alone would read back as row 58, so a press without movement must not set
        // the row.
        const s32 thumb_top = 18 + (92 - 6) * top / 4990;
        tap(on(kFirst, 190, thumb_top + 3));
        EXPECT_EQ(top_row(), top);
    }
    // The loop left the thumb at its end, from 104 to 109. Moving 86 pixels up is exactly its
    // whole travel; the 100 pixels back down go past it and must stop at the last top row.
    drag(rig, on(kFirst, 190, 106), on(kFirst, 190, 20));
    EXPECT_EQ(top_row(), 0);
    drag(rig, on(kFirst, 190, 20), on(kFirst, 190, 120));
    EXPECT_EQ(top_row(), 4990);
}

TEST_F(Controls, ATabIsHitPastItsFirstFourPixels) {
    open({{Tab, kFirst, {}, 0, 0, 200, 100}});
    dlg_send_item(DLGMSG_ADD_STRING, kFirst, "Video");
    dlg_send_item(DLGMSG_ADD_STRING, kFirst, "Chip");
    const s32 width = glyph_measure_text(ui_font(), "Video").width + 12;
    // Each tab takes its text's width plus 12, and its first four pixels do not respond. The
    // second therefore starts at `width` but is hit only from `width + 4`. Row 18 is the last that
    // counts.
    const std::pair<Point, s32> cases[] = {
        {{3, 5}, kNoSelection},         {{4, 18}, 0},        {{4, 19}, kNoSelection},  {{width - 1, 5}, 0},
        {{width + 3, 5}, kNoSelection}, {{width + 4, 5}, 1}, {{190, 5}, kNoSelection},
    };
    for (const auto& [point, tab] : cases) {
        // Cleared each time, so that a miss cannot pass for the tab selected before.
        set_value(kFirst, kNoSelection);
        tap(on(kFirst, point.x, point.y));
        EXPECT_EQ(value_of(kFirst), tab) << point.x << ',' << point.y;
    }
}

TEST_F(Controls, TheProcedureMayReplaceItsDialogInTheMiddleOfAStroke) {
    dlg_create(300, 200, "First", [&](const DialogEvent& event) {
        // The lift takes the slider past 50, so the dialog is replaced while that very lift is
        // being handled. The new button has the same id and lies under the stylus, and must not
        // take the lift as its own.
        if (event.is_command(kFirst) && value_of(kFirst) > 50) {
            open({{Button, kFirst, "Go", 0, 0, 80, 21}});
        }
    });
    dlg_add_item({Slider, kFirst, SliderRange{0, 100}, 0, 0, 80, 9});
    press(on(kFirst, 2, 4));
    lift(on(kFirst, 70, 4));
    EXPECT_THAT(commands(), IsEmpty());

    // The replacement must look exactly like one opened afresh, with nothing pressed or left over
    // from the stroke.
    const Picture replaced = rig.picture();
    open({{Button, kFirst, "Go", 0, 0, 80, 21}});
    EXPECT_TRUE(rig.picture() == replaced);
}

class MessageBox : public UiTest {
protected:
    // The room below the caption.
    static Point size() { return {dlg_surface().width - 6, dlg_surface().height - 25}; }

    static std::vector<std::string> texts(ItemType type) {
        std::vector<std::string> found;
        chunklist_for_each(dlg_items(), [&](const DialogItem& item) {
            if (item.type == type) {
                found.emplace_back(item.label.text.view());
            }
        });
        return found;
    }
};

TEST_F(MessageBox, AnswersItsButtonOrThatItWasDismissedInBothPrograms) {
    using enum MessageBoxAnswer;
    const std::pair<std::function<void()>, MessageBoxAnswer> cases[] = {
        {[&] { tap_item(rig, 6); }, Yes},
        {[&] { tap_item(rig, 7); }, No},
        {[&] { tap_item(rig, kIdCancel); }, Cancel},
        {[&] { tap_item(rig, kIdCloseBox); }, Dismissed},
        {[&] { rig.key_down(kF11); }, Dismissed},
        {[&] { rig.send({platform::MessageKind::Quit}); }, Dismissed},
    };
    const Picture before = rig.picture();
    for (const auto& way_out : cases) {
        // Set up before the call, because msgbox_show returns only once the box is gone.
        when_modal([&] {
            EXPECT_THAT(texts(Button),
                        ElementsAre(str_from_utf8("はい"), str_from_utf8("いいえ"), str_from_utf8("ｷｬﾝｾﾙ")));
            way_out.first();
        });
        EXPECT_EQ(msgbox_show("Continue?", "Resume", kMsgBoxYesNoCancel | kMsgBoxQuestion), way_out.second);
        EXPECT_TRUE(rig.picture() == before);
    }
}

TEST_F(MessageBox, ItsWaitEndsThoughAMenuHasTakenItsPlace) {
    // The first F11 dismisses the box and the second opens the menu, both while msgbox_show is
    // still waiting. Its wait must end with its own box, not when no overlay is left, or it would
    // go on for as long as the menu stays open.
    when_modal([&] {
        rig.key_down(kF11);
        rig.key_down(kF11);
    });
    EXPECT_EQ(msgbox_show("", "", kMsgBoxOk), MessageBoxAnswer::Dismissed);
    EXPECT_EQ(ui_mode(), UiMode::Menu);
}

TEST_F(MessageBox, IsSizedAroundItsWrappedTextInBothPrograms) {
    const s32 letter = glyph_measure_text(ui_font(), "W").width;
    // As many letters as fit into the widest line, 439 pixels. One more must wrap onto a second
    // line.
    const s32 fitting = 439 / letter;
    // Both kinds of line end break a line. Of nine lines seven are shown, followed by an empty
    // one, and a character cut off at the end of the text is dropped.
    const struct {
        std::string text;
        u32 flags;
        std::vector<std::string> lines;
        Point size;
    } cases[] = {
        {"one\r\ntwo", 0x07, {"one", "two"}, {114, 80}},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9", kMsgBoxYesNo, {"1", "2", "3", "4", "5", "6", "7", ""}, {209, 152}},
        {"cut\xE3", kMsgBoxError, {"cut"}, {114, 88}},
        {std::string(fitting + 1, 'W'),
         kMsgBoxWarning,
         {std::string(fitting, 'W'), "W"},
         {fitting * letter + 73, 88}},
    };
    for (const auto& c : cases) {
        when_modal([&] {
            EXPECT_EQ(texts(StaticText), c.lines);
            EXPECT_EQ(size(), c.size) << c.text;
            rig.key_down(kF11);
        });
        msgbox_show(c.text, "", c.flags);
    }
}

}  // namespace
}  // namespace mge::test
