// The LIO commands that set the screen up: mode and pages, the view, the colours and the palette. A command
// that refuses its parameters leaves the work area in the guest's memory as it was.

#include "core/iobus/iobus.h"
#include "firmware/graphics_bios.h"
#include "firmware/lio/lio_commands.h"
#include "firmware/service.h"
#include "firmware/work_area.h"
#include "video/gdc/gdc.h"

namespace mge {
namespace {

// Changes the settings that later LIO drawing commands start from. The dispatcher gives a command
// its own copy of the guest's work area. The command changes that copy, passes the outcome to the
// graphics BIOS, the GDC or an I/O port where the display is affected, and stores the copy back as
// its last step. Returning early with BadParameter therefore drops whatever was already changed in
// the copy.
constexpr Port kMode2Port = 0x6A;
constexpr Port kAccessPagePort = 0xA6;
constexpr unsigned kPageCount = 2;

// The fields follow the guest's byte order. kLioDefault in a field keeps the current setting, or
// for the screens, after a change of mode, that mode's first one.
struct ScreenBlock {
    u8 mode;
    u8 display_switch;
    u8 active;  // counts through the screens of page 0, then through those of page 1
    u8 shown;   // the page above the bits that choose its screens
};
constexpr u8 kSwitchDisplayOff = 0x02;

// Read as raw bytes from the guest, so the two fields without effect must stay to keep the others
// at their offsets.
struct ColoursBlock {
    u8 unused;
    u8 background;
    u8 border;  // not used
    u8 foreground;
    u8 colour_mode;
};

struct PaletteBlock {
    u8 entry;
    u8 colour;  // digital: the colour number; analog: red in the high nibble, blue in the low
    u8 green;
};

LioResult save_work_area(const LioDrawState& state) {
    mem_write_seg_block(cpu.ds(), work::kLioState, bytes_of(state.work));
    return LioResult::Success;
}

// The colour mode lies outside the block that save_work_area stores, and the dispatcher loads it
// separately as well.
LioResult save_work_area_and_colour_mode(const LioDrawState& state) {
    mem_write8_seg(cpu.ds(), work::kLioColourMode, state.colour_mode);
    return save_work_area(state);
}

void select_analog_palette(bool analog) {
    ioport_write8(kMode2Port, analog ? 1 : 0);
}

bool has_graphics_feature(u8 flag) {
    return bios_test_bits(work::kGraphicsFlags, flag);
}

// Splits the running number into screen and page. With two halves and three colour bits a
// monochrome page has 6 screens, so 7 becomes screen 1 of page 1. The copy is changed even when
// the result is false, so the caller must not save it then.
bool choose_active_screen(LioDrawState& state, u8 active) {
    const unsigned screens_in_page = state.halves() * (state.is_monochrome() ? state.colour_bits() : 1);
    state.work.active_screen = active % screens_in_page;
    state.work.access_page = active / screens_in_page;
    return state.work.access_page < kPageCount;
}

// With three colour bits the low four bits choose the screens and the rest the page: 17 is choice
// 1 on page 1, and 32 is refused as page 2. A colour screen with two halves accepts choices 0 to 2
// and also 8. As above, false leaves the copy changed.
bool choose_shown_screens(LioDrawState& state, u8 shown) {
    const unsigned colours = 1U << state.colour_bits();
    const unsigned choices = state.halves() * (state.is_monochrome() ? colours : 1);
    const u8 screens = shown % (2 * colours);
    state.work.shown_screens = screens;
    state.work.display_page = shown / (2 * colours);
    return state.work.display_page < kPageCount && (screens <= choices || screens == colours);
}

// The half on display follows the active screen. With three colour bits, monochrome screens 0 to 2
// lie in the upper half and 3 to 5 in the lower, which matches where lio_prepare_draw puts the
// drawing.
u8 graphics_mode_of(const LioDrawState& state) {
    const unsigned planes = state.is_monochrome() ? state.colour_bits() : 1;
    const u8 half = state.work.active_screen >= planes ? kShowLowerHalf : kShowUpperHalf;
    return (state.halves() == 1 ? kShowUpperHalf | kShowLowerHalf : half) |
           (state.is_monochrome() ? kShowMonochrome : 0) | state.work.display_page * kShowPage1;
}

}  // namespace

LioResult lio_initialise(LioDrawState& state) {
    gdc_set_access_page(0);
    bios_set_graphics_mode(kShowUpperHalf);
    bios_graphics_display_on();
    select_analog_palette(false);
    gdc_reset_palettes();

    // The view may cover 400 lines even in a 200-line mode, because lio_prepare_draw cuts it to
    // the lines of the screen.
    state.work = {
        .screen_mode = kLioColour200,
        .active_screen = 0,
        .shown_screens = 1,
        .foreground = 7,
        .background = 0,
        .reserved = 0,
        .palette = {0, 1, 2, 3, 4, 5, 6, 7},
        .view = {0, 0, 639, 399},
        .display_page = 0,
        .access_page = 0,
    };
    state.colour_mode = kLioDigital;
    return save_work_area_and_colour_mode(state);
}

LioResult lio_screen(LioDrawState& state) {
    const auto block = lio_read_parameters<ScreenBlock>();
    const u8 mode = block.mode == kLioDefault ? state.work.screen_mode : block.mode;
    // The comparisons rely on the order of the mode values: kLioColour400 is the highest, and
    // those from kLioMono400 up need the 400-line display.
    if (mode > kLioColour400 ||
        (mode >= kLioMono400 && !has_graphics_feature(work::kGraphicsFlags400LineDisplay))) {
        return LioResult::BadParameter;
    }

    if (block.display_switch != kLioDefault) {
        if ((block.display_switch & kSwitchDisplayOff) != 0) {
            bios_graphics_display_off();
        } else {
            bios_graphics_display_on();
        }
    }

    // A new mode starts on its first screen.
    if (mode != state.work.screen_mode) {
        // The mode must be stored before the screens are chosen, since both helpers count screens
        // by the mode in the copy.
        state.work.screen_mode = mode;
        choose_active_screen(state, 0);
        choose_shown_screens(state, 1);
    }
    // Explicit choices come after the reset above and so override it.
    if ((block.active != kLioDefault && !choose_active_screen(state, block.active)) ||
        (block.shown != kLioDefault && !choose_shown_screens(state, block.shown))) {
        return LioResult::BadParameter;
    }

    bios_set_graphics_mode(graphics_mode_of(state));
    // Drawing takes its page from the GDC's access page and not from the work area, so the stored
    // number alone would not redirect it.
    ioport_write8(kAccessPagePort, state.work.access_page);
    return save_work_area(state);
}

// The block goes on with a colour for the view and one for its border, which are not drawn.
LioResult lio_view(LioDrawState& state) {
    const auto view = lio_read_parameters<LioCorners>();
    // Equal coordinates are refused too, so a view is at least two dots wide and high. It may
    // reach beyond the screen, as drawing clips it.
    if (view.x1 >= view.x2 || view.y1 >= view.y2) {
        return LioResult::BadParameter;
    }
    state.work.view = view;
    return save_work_area(state);
}

LioResult lio_colours(LioDrawState& state) {
    const auto block = lio_read_parameters<ColoursBlock>();
    if (block.background != kLioDefault) {
        state.work.background = block.background;
    }
    state.work.foreground = state.colour_or_foreground(block.foreground);

    if (block.colour_mode != kLioDefault) {
        if (!has_graphics_feature(work::kGraphicsFlagsExtended)) {
            // Without the extended graphics any requested mode becomes digital, and the command
            // still succeeds.
            state.colour_mode = kLioDigital;
        } else if (block.colour_mode == kLioDigital || has_graphics_feature(work::kGraphicsFlags16Colours)) {
            state.colour_mode = block.colour_mode;
            select_analog_palette(state.colour_mode != kLioDigital);
        } else {
            return LioResult::BadParameter;
        }
    }
    return save_work_area_and_colour_mode(state);
}

LioResult lio_palette(LioDrawState& state) {
    const auto block = lio_read_parameters<PaletteBlock>();
    // With three colour bits entries 0 to 7 pass.
    if (block.entry >= 1U << state.colour_bits()) {
        return LioResult::BadParameter;
    }
    if (state.colour_mode == kLioDigital) {
        // Only digital colours are recorded in the work area; analog levels go to the GDC alone.
        state.work.palette[block.entry] = block.colour & 7;
        gdc_set_digital_palette(block.entry, block.colour & 7);
    } else {
        gdc_set_analog_component(block.entry, kAnalogBlue, block.colour & kAnalogLevelMask);
        // A colour byte of A5h gives red level 10 and blue level 5.
        gdc_set_analog_component(block.entry, kAnalogRed, block.colour >> 4);
        gdc_set_analog_component(block.entry, kAnalogGreen, block.green & kAnalogLevelMask);
    }
    return save_work_area(state);
}

}  // namespace mge
