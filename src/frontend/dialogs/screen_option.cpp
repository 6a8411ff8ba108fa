// The Screen Option dialog and its three pages. The graphic charger and the 16-colour board change at the
// next machine reset, everything else at once.

#include <array>
#include <string>

#include "core/settings/config.h"
#include "frontend/dialogs/dialogs.h"
#include "frontend/dialogs/form.h"
#include "video/gdc/gdc.h"
#include "video/render/palette.h"
#include "video/render/present.h"

namespace mge {

namespace {

using namespace form;
using enum ItemType;

// The text that shows a slider's value has the id after the slider's.
enum : ItemId {
    kIdTabs = 9,
    kIdLcd,
    kIdLcdReverse,
    kIdSkipLine,
    // This slider is 13 and its text 14, so the next name starts at 15. The same gap follows each
    // slider below.
    kIdSkipLight,
    kIdUpd7220 = 15,
    kIdUpd72020,
    // The four charger ids, 17 to 20, stand in the order of charger_level 0 to 3. Both filling and
    // reading the page count from this one.
    kIdNoCharger,
    kIdGrcg,
    kIdGrcgPlus,
    kIdEgc,
    kIdColor16,
    kIdTextWait = 22,
    kIdGraphicsWait = 24,
    kIdGrcgWait = 26,
    kIdPaletteTiming = 28,
};

// Added before any page is set, so the tabs and the two buttons stay in view whichever page is
// shown.
constexpr DialogItemTemplate kFrameItems[] = {
    {Tab, kIdTabs, {}, 7, 6, 379, 196},
    {Button, kIdOk, "OK", 204, 208, 88, 21},
    {Button, kIdCancel, kCancelText, 299, 208, 88, 21},
};

constexpr DialogItemTemplate kVideoItems[] = {
    {CheckBox, kIdLcd, "Liquid Crystal Display", 25, 40, 358, 13},
    {CheckBox, kIdLcdReverse, "Reverse", 46, 64, 337, 13},
    {CheckBox, kIdSkipLine, "Use skipline revisions", 25, 88, 358, 13},
    {StaticText, kNoId, "Ratio", 46, 109, 40, 13},
    {Slider, kIdSkipLight, SliderRange{0, 255}, 92, 110, 160, 11, kKnobPlain},
    {StaticText, kIdSkipLight + 1, {}, 264, 109, 26, 13, kTextRight},
};

// kItemNewGroup on the first button of each set keeps the GDC pair and the four chargers apart as
// two separate choices.
constexpr DialogItemTemplate kChipItems[] = {
    {GroupBox, kNoId, "GDC", 25, 39, 214, 42},
    {Radio, kIdUpd7220, "uPD7220", 47, 58, 90, 13, kItemNewGroup},
    {Radio, kIdUpd72020, "uPD72020", 138, 58, 90, 13},
    {GroupBox, kNoId, "Graphic Charger", 25, 90, 273, 42},
    {Radio, kIdNoCharger, "None", 47, 109, 60, 13, kItemNewGroup},
    {Radio, kIdGrcg, "GRCG", 107, 109, 60, 13},
    {Radio, kIdGrcgPlus, "GRCG+", 167, 109, 69, 13},
    {Radio, kIdEgc, "EGC", 236, 109, 60, 13},
    {CheckBox, kIdColor16, "Enable 16color (PC-9801-24)", 39, 148, 224, 13, kItemNewGroup},
};

constexpr SliderRange kWaitRange{0, 48};

constexpr DialogItemTemplate kTimingItems[] = {
    {StaticText, kNoId, "T-RAM", 24, 41, 60, 13},
    {Slider, kIdTextWait, kWaitRange, 86, 42, 130, 11, kKnobPlain},
    {StaticText, kIdTextWait + 1, {}, 234, 41, 28, 13, kTextRight},
    {StaticText, kNoId, "clock", 268, 41, 48, 13},

    {StaticText, kNoId, "V-RAM", 24, 65, 60, 13},
    {Slider, kIdGraphicsWait, kWaitRange, 86, 66, 130, 11, kKnobPlain},
    {StaticText, kIdGraphicsWait + 1, {}, 234, 65, 28, 13, kTextRight},
    {StaticText, kNoId, "clock", 268, 65, 48, 13},

    {StaticText, kNoId, "GRCG", 24, 89, 60, 13},
    {Slider, kIdGrcgWait, kWaitRange, 86, 90, 130, 11, kKnobPlain},
    {StaticText, kIdGrcgWait + 1, {}, 234, 89, 28, 13, kTextRight},
    {StaticText, kNoId, "clock", 268, 89, 48, 13},

    {StaticText, kNoId, "RealPalettes Adjust", 24, 116, 224, 13},
    {Slider, kIdPaletteTiming, SliderRange{0, 64}, 86, 137, 130, 11, kKnobPlain},
    {StaticText, kIdPaletteTiming + 1, {}, 234, 136, 28, 13, kTextRight},
};

// One tab with its controls. The number must be the tab's position plus 1, as scrdlg_show_page
// counts on that.
struct Page {
    u16 number;
    std::string_view name;
    std::span<const DialogItemTemplate> items;
};

constexpr Page kPages[] = {{1, "Video", kVideoItems}, {2, "Chip", kChipItems}, {3, "Timing", kTimingItems}};

// MachineConfig::vram_waits holds a pair of bytes for each: the wait, and 1 unless that is 0.
constexpr std::array<ItemId, 3> kWaitSliders{kIdTextWait, kIdGraphicsWait, kIdGrcgWait};

// Keeps the level within 0 to 3, so that adding it to kIdNoCharger cannot run past kIdEgc.
constexpr u8 kChargerLevelMask = 0x03;
// The slider runs from 0 to 64 and that raw value is what gets stored. Only the text beside it
// counts from the centre, from -32 to 32.
constexpr s32 kPaletteTimingCentre = 32;

// Tabs count from 0 and pages from 1: tab 2 shows page 3, Timing, and hides the other two.
void scrdlg_show_page(s32 tab) {
    for (const Page& page : kPages) {
        dlg_set_page_hidden(page.number, page.number != tab + 1);
    }
}

// Brings what depends on other controls up to date.
void update_dependents() {
    // Greying the box out does not clear it. Its check survives while the LCD box is off, and
    // apply_video_page still stores it.
    dlg_send_item(DLGMSG_SET_ENABLED, kIdLcdReverse, is_checked(kIdLcd));
    for (const ItemId slider : {kIdSkipLight, kIdTextWait, kIdGraphicsWait, kIdGrcgWait, kIdPaletteTiming}) {
        // With the palette slider at 40 the text reads 8, and at 0 it reads -32. The other sliders
        // show their value as it is.
        const s32 zero = slider == kIdPaletteTiming ? kPaletteTimingCentre : 0;
        set_text(slider + 1, std::to_string(value_of(slider) - zero));
    }
}

// Creates the controls first, then fills them from the configuration. update_dependents comes
// after that because it reads the controls, not the configuration.
void scrdlg_init() {
    dlg_add_items(kFrameItems);
    for (const Page& page : kPages) {
        // The items added from here on belong to this page, until the next one is set.
        dlg_set_page(page.number);
        dlg_send_item(DLGMSG_ADD_STRING, kIdTabs, page.name);
        dlg_add_items(page.items);
    }

    const MachineConfig& config = machine_config;
    set_checked(kIdLcd, (config.lcd_mode & kLcdGreys) != 0);
    set_checked(kIdLcdReverse, (config.lcd_mode & kLcdReversed) != 0);
    set_checked(kIdSkipLine, config.skip_line);
    set_value(kIdSkipLight, config.skip_line_light);
    set_checked(config.upd72020 ? kIdUpd72020 : kIdUpd7220);
    // A level of 2 checks 17 + 2 = 19, GRCG+.
    set_checked(kIdNoCharger + (config.charger_level & kChargerLevelMask));
    set_checked(kIdColor16, config.color16);
    for (std::size_t index = 0; index < kWaitSliders.size(); ++index) {
        // Only the first byte of each pair is shown. The second follows from it and is worked out
        // again on OK.
        set_value(kWaitSliders[index], config.vram_waits[index * 2]);
    }
    set_value(kIdPaletteTiming, config.real_palette_timing);
    update_dependents();

    set_value(kIdTabs, 0);
    // The pages lie over one another in the same area, so all but one must be hidden before the
    // dialog is used.
    scrdlg_show_page(0);
}

// Each of the three tells whether it changed anything.
bool apply_video_page(MachineConfig& config) {
    bool skip_lines_changed = store(config.skip_line, is_checked(kIdSkipLine));
    // With || in place of |= the second setting would not be stored once the first had changed.
    skip_lines_changed |= store(config.skip_line_light, value_of(kIdSkipLight));
    if (skip_lines_changed) {
        // The rebuild takes no arguments, so both settings have to be in the configuration by now.
        palette_build_base_tables();
    }
    const bool lcd_changed = store(config.lcd_mode, (is_checked(kIdLcd) ? kLcdGreys : 0) |
                                                        (is_checked(kIdLcdReverse) ? kLcdReversed : 0));
    if (lcd_changed) {
        palette_build_lcd_greys();
    }
    // One repaint serves both changes, and it waits until both tables are rebuilt.
    if (skip_lines_changed || lcd_changed) {
        present_repaint_all();
    }
    return skip_lines_changed || lcd_changed;
}

bool apply_chip_page(MachineConfig& config) {
    const bool gdc_changed = store(config.upd72020, is_checked(kIdUpd72020));
    if (gdc_changed) {
        gdc_update_code_mask();
    }
    // Counts from kIdNoCharger, so EGC gives 3. That is also the result if none of the four is
    // checked.
    const bool charger_changed = store(config.charger_level, selected_radio(kIdNoCharger, kIdEgc));
    if (gdc_changed || charger_changed) {
        gdc_redraw_layer(GdcId::Graphic);
    }
    // The store stands first on purpose: behind a true operand of || it would be skipped, and the
    // 16-colour setting lost.
    return store(config.color16, is_checked(kIdColor16)) || gdc_changed || charger_changed;
}

// For each slider the wait goes into the even byte and its flag into the odd one. A GRCG wait of
// 12 puts 12 and 1 into bytes 4 and 5, and a wait of 0 clears both.
bool apply_timing_page(MachineConfig& config) {
    bool changed = store(config.real_palette_timing, value_of(kIdPaletteTiming));
    for (std::size_t index = 0; index < kWaitSliders.size(); ++index) {
        const s32 wait = value_of(kWaitSliders[index]);
        changed |= store(config.vram_waits[index * 2], wait);
        changed |= store(config.vram_waits[index * 2 + 1], wait != 0 ? 1 : 0);
    }
    return changed;
}

// Each page is applied even if an earlier one has changed something. The configuration is marked
// as changed only if at least one setting really differs.
void scrdlg_apply() {
    for (const auto apply_page : {apply_video_page, apply_chip_page, apply_timing_page}) {
        if (apply_page(machine_config)) {
            config_changes |= kMachineConfigChanged;
        }
    }
}

// The dialog has no state of its own. The controls hold the pending values, and because only OK
// reads them into the configuration, Cancel just closes.
void scrdlg_proc(const DialogEvent& event) {
    if (event.code == DialogCode::Initialise) {
        scrdlg_init();
    } else if (event.is_command(kIdOk)) {
        scrdlg_apply();
        ui_close_overlay();
    } else if (event.is_cancel()) {
        ui_close_overlay();
    } else if (event.is_command(kIdTabs)) {
        scrdlg_show_page(value_of(kIdTabs));
    } else if (event.code == DialogCode::Command) {
        // Comes last, as the general case: any other control may have moved a slider or switched
        // the LCD box, so the texts and the Reverse box are refreshed.
        update_dependents();
    }
}

}  // namespace

void scrdlg_open() {
    dlg_create(393, 235, "Screen Option", scrdlg_proc);
}

}  // namespace mge
