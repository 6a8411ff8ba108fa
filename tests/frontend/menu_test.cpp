// The menu machinery, and the rows of the application menu.

#include "frontend/ui/menu.h"

#include "core/cpu/cpu.h"
#include "frontend/host/config_file.h"
#include "frontend/host/shell.h"
#include "frontend/ui_test.h"
#include "platform/clock.h"
#include "support/audio.h"

namespace mge::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using AppMenu = UiTest;

// Returns the checked ids from first to last, both included, in rising order, so a caller can
// compare the whole group and notice a mark left on a row that should have lost it.
std::vector<MenuId> checked_among(MenuId first, MenuId last) {
    std::vector<MenuId> checked;
    for (MenuId id = first; id <= last; ++id) {
        if (menu_item_state(MenuItemCode::GetChecked, id)) {
            checked.push_back(id);
        }
    }
    return checked;
}

TEST_F(AppMenu, EverySettingReachesTheConfigurationFileAndItsCheckMark) {
    // The cases run in order on one machine and their settings add up: Joy Rapid expects 87 as
    // well as 88 because Joy Reverse was switched on just before. A row that stands alone is
    // toggled, so Disp Vsync, which starts switched on, ends as false without a mark.
    const struct {
        MenuPath path;
        const char* line;
        ConfigChangeFlags change;
        MenuId first;  // of the rows that share the setting
        MenuId last;
        std::vector<MenuId> checked;
    } cases[] = {
        {{"Screen", "Disp Vsync"}, "DispSync=false", 1, 28, 28, {}},
        {{"Screen", "Real Palettes"}, "Real_Pal=true", 1, 29, 29, {29}},
        {{"Screen", "No Wait"}, "s_NOWAIT=true", 1, 30, 30, {30}},
        {{"Screen", "1/3 frame"}, "SkpFrame=3", 1, 31, 35, {34}},
        {{"Device", "Cursor", "Tenkey"}, "pbindcur=2", 2, 37, 39, {39}},
        {{"Device", "Button", "RET/SPACE"}, "pbindbtn=1", 2, 40, 42, {41}},
        {{"Device", "Keyboard", "Mouse-Key"}, "", 1, 43, 46, {46}},
        {{"Device", "Keyboard", "mechanical CTRL"}, "", 1, 47, 49, {48}},
        {{"Device", "Beep", "low"}, "BEEP_vol=1", 1, 55, 58, {56}},
        {{"Device", "SoundBoard", "PC-9801-86 + ADPCM"}, "SNDboard=14", 1, 59, 68, {64}},
        {{"Device", "SoundBoard", "PC-9801-118"}, "SNDboard=8", 1, 59, 68, {65}},
        {{"Device", "SoundBoard", "AMD-98"}, "SNDboard=80", 1, 59, 68, {68}},
        {{"Device", "SoundBoard", "JAST SOUND"}, "jast_snd=true", 2, 69, 69, {69}},
        {{"Device", "SoundBoard", "Seek Sound"}, "Seek_Snd=false", 1, 70, 70, {}},
        {{"Device", "Memory", "7.6MB"}, "ExMemory=7", 1, 71, 74, {74}},
        {{"Other", "Joy Reverse"}, "btn_MODE=true", 1, 87, 89, {87}},
        {{"Other", "Joy Rapid"}, "btnRAPID=true", 1, 87, 89, {87, 88}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.back());
        // Flags from the case before would otherwise remain and spoil the exact comparison below.
        config_changes = 0;
        choose_menu(rig, c.path);
        EXPECT_FALSE(ui_is_open());
        EXPECT_EQ(config_changes, c.change);
        cfg_save();
        EXPECT_THAT(read_text(rig.dir / edition.config_file), HasSubstr(std::string(c.line) + "\r\n"));

        // F11 opens the menu for reading the marks, and the second F11 closes it so that the next
        // case starts from a closed menu.
        rig.key_down(kF11);
        EXPECT_EQ(checked_among(c.first, c.last), c.checked);
        rig.key_down(kF11);
    }
}

TEST_F(AppMenu, TheBeepVolumeActsAtOnce) {
    rig.start_guest("busy_screen");
    // The guest must be heard first, or the silence after the menu choice would prove nothing.
    EXPECT_GT(record_audio(rig, 0.1).left.peak(), 0);
    choose_menu(rig, {"Device", "Beep", "off"});
    EXPECT_EQ(record_audio(rig, 0.1).left.peak(), 0);
}

TEST_F(AppMenu, DisabledRowsAndSeparatorsDoNothingAndATapOutsideCloses) {
    rig.run_frames(1);
    const Picture before = rig.picture();
    // With the menu closed, a tap here opens it, and the routes below start from the open menu.
    tap({10, 470});  // the corner
    for (const MenuPath& path :
         {MenuPath{"Other", "Mouse Rapid"}, {"Other", "Shortcut Key"}, {"Emulate", "Font..."}}) {
        for (const Point point : menu_route(path)) {
            tap(point);
        }
        EXPECT_TRUE(ui_is_open());
    }
    // The separator under Reset: neither the command nor a highlight.
    const Picture open = rig.picture();
    // Twelve dots below the middle of the Reset row lies the separator. An unchanged picture shows
    // that no highlight was drawn, and a clock that is not zero shows that the machine was not
    // reset.
    tap(menu_route({"Emulate", "Reset"}).back() + Point{0, 12});
    EXPECT_TRUE(ui_is_open());
    EXPECT_TRUE(rig.picture() == open);
    EXPECT_NE(cpu_now(), 0U);

    tap({600, 100});
    EXPECT_FALSE(ui_is_open());
    EXPECT_EQ(config_changes, 0U);
    EXPECT_TRUE(rig.picture() == before);
}

// The same submenu is reached twice, first by taps and then in one stroke with the stylus held
// down. The stroke passes through SoundBoard on its way, so equal pictures also prove that the
// submenu it left was taken off the screen.
TEST_F(AppMenu, OneStrokeRunsThroughTheMenus) {
    choose_menu(rig, {"Device", "Memory"});
    const Picture tapped = rig.picture();
    rig.key_down(kF11);

    rig.key_down(kF11);
    press(menu_route({"Screen"})[0]);
    for (const MenuPath& path : {MenuPath{"Device", "SoundBoard", "AMD-98"}, {"Device", "Memory"}}) {
        for (const Point point : menu_route(path)) {
            move(point);
        }
    }
    EXPECT_TRUE(rig.picture() == tapped);
    // Lifting the stylus on a row chooses it, just as a tap would: 640KB means no extended memory.
    lift(menu_route({"Device", "Memory", "640KB"}).back());
    EXPECT_EQ(machine_config.ext_mb, 0);
}

TEST_F(AppMenu, TheCaptionMinimisesAndCloses) {
    const Point minimize_box{608, 448};
    const Point close_box{626, 448};
    const Point icon{12, 448};
    const Point minimize_row{40, 388};
    const Point close_row{40, 428};
    const std::pair<std::vector<Point>, bool> cases[] = {{{minimize_box}, true},
                                                         {{icon, minimize_row}, true},
                                                         {{close_box}, false},
                                                         {{icon, close_row}, false}};
    for (const auto& [taps, minimises] : cases) {
        // Two of the cases end the program, so each one starts from a fresh power-on.
        rig.power_on();
        const u32 start = platform::tick_ms();
        rig.key_down(kF11);
        for (const Point point : taps) {
            tap(point);
        }
        // Minimising shows itself in the time that passes during the taps, at least 500 ms, while
        // closing takes less. Afterwards app_wait_ms tells whether the program goes on, which it
        // does only in the minimising cases.
        EXPECT_EQ(platform::tick_ms() - start >= 500, minimises);
        EXPECT_EQ(app_wait_ms(0), minimises) << "the program runs on";
    }
}

// Trees that the application does not have.
class Menus : public UiTest {
protected:
    // The callback given to menu_create captures nothing and can reach this list only because it
    // is static. It therefore outlives each test, and open has to clear it.
    static inline std::vector<MenuId> commands;

    void open(std::span<const MenuTemplateRow> bar, Point at = {}) {
        commands.clear();
        menu_create(
            bar, [](MenuId id) { commands.push_back(id); }, ImageId::None, "");
        menu_open(at);
    }

    // Tells whether the user interface, and not the machine's picture, owns a dot. It reads the
    // overlay's mask, so a menu has to be open.
    static bool covered(s32 x, s32 y) { return ui_overlay()->mask[ui_overlay()->index(x, y)] == kMaskUi; }
};

TEST_F(Menus, AContextMenuOpensBelowTheBarWithTheRowsThatFit) {
    std::vector<MenuTemplateRow> rows{{"hidden", 100, kMenuHidden}, {"silent", 101, kMenuSilent}};
    for (MenuId id = 1; id <= 40; ++id) {
        rows.push_back({"row", id});
    }
    const MenuTemplateRow bar[] = {{.text = {}, .submenu = rows, .kind = BarItemKind::Context}};
    open(bar, {100, 0});
    EXPECT_TRUE(covered(0, 23));
    EXPECT_FALSE(covered(0, 24));
    tap({110, 14});  // 29 rows fit, and are pushed up to y = 10
    // The hidden row takes no place, so the 29 visible rows are the silent one and ids 1 to 28.
    // The first tap hits the silent row and reports nothing, and this one hits the last row, id
    // 28.
    tap({110, 476});
    EXPECT_THAT(commands, ElementsAre(28));
}

TEST_F(Menus, AChangedItemIsRedrawnAndLevelsEndAtEight) {
    std::array<MenuTemplateRow, 9> chain;
    for (std::size_t depth = 0; depth < chain.size(); ++depth) {
        // Each row has the next one as its only submenu row. The condition gives a length of 1 up
        // to depth 7 and 0 at depth 8, where nothing is left to point to.
        chain[depth] = {"", static_cast<MenuId>(depth + 1), kMenuSilent,
                        std::span(chain).subspan(depth + 1).first(depth < 8)};
    }
    open(std::span(chain).first(1));
    tap({10, 30});
    const Picture plain = rig.picture();
    // Setting a mark returns the state before the change: false here, and true when it is cleared
    // below.
    EXPECT_FALSE(menu_item_state(MenuItemCode::SetChecked, 2, true));
    EXPECT_FALSE(rig.picture() == plain);
    // The mark has to go before the text changes, or the comparison after it would still see the
    // mark and not the new text.
    EXPECT_TRUE(menu_item_state(MenuItemCode::SetChecked, 2, false));
    menu_item_set_text(2, "x");
    EXPECT_FALSE(rig.picture() == plain);

    // Each popup is 38 wide, and stands 35 to the right of the last and 3 lower.
    for (s32 popup = 0; popup < 7; ++popup) {
        ASSERT_TRUE(covered(20 + popup * 35, 50 + popup * 3));
        tap({20 + popup * 35, 50 + popup * 3});
    }
    // The bar and seven popups make eight levels. The row tapped last does have a submenu, the
    // ninth row of the chain, so it is the limit on levels that keeps this popup closed.
    EXPECT_FALSE(covered(20 + 7 * 35, 50 + 7 * 3));
}

}  // namespace
}  // namespace mge::test
