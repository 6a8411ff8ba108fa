// The GDC pair as a device: its mode flip-flops, its page registers, its resets and its ports.

#include "video/gdc/gdc.h"

#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "video/crtc.h"
#include "video/gdc/gdc_ports.h"
#include "video/render/present.h"
#include "video/vram.h"

namespace mge {

// Keeps the record of both controllers and answers their ports outside the command FIFO. A port
// write is decoded into one flip-flop or page, stored in `gdc` or `gdc_flags`, and followed by its
// effects: redraw, timing or palette flags for the screen update, or a new video memory access
// mode. Power-on clears both records, works out the capabilities and then runs the soft reset,
// which depends on them. Attaching the ports derives the frame timing from the text unit's SYNC
// bytes, so a reset must have programmed those first.
GdcState gdc;
GdcDisplayFlags gdc_flags;

namespace {

constexpr Port kTextPorts = 0x60;
constexpr Port kGraphicPorts = 0xA0;

// What a reset programs for each kind of monitor.
struct MonitorSetup {
    std::array<u8, 8> text_sync;
    std::array<u8, 8> graphic_sync;
    std::array<u8, 3> cursor_form;
    u8 mode1;
};

// Read through the GdcUnit accessors, the text bytes give 80 active words (4Eh + 2) in a line of
// 106, and 400 active lines in a frame of 440. The graphic bytes give 40 words in a line of 53,
// exactly half, with the same vertical figures. The cursor form sets 16 lines per row (0Fh + 1),
// hence 25 rows.
constexpr MonitorSetup kSetup400 = {
    .text_sync = {0x10, 0x4E, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65},
    .graphic_sync = {0x06, 0x26, 0x03, 0x11, 0x83, 0x07, 0x90, 0x65},
    .cursor_form = {0x0F, 0xC0, 0x7B},
    .mode1 = kMode1DisplayOn | kMode1Lines200 | kMode1Font16,
};

constexpr MonitorSetup kSetup200 = {
    .text_sync = {0x10, 0x4E, 0x07, 0x25, 0x0D, 0x0F, 0xC8, 0x94},
    .graphic_sync = {0x06, 0x26, 0x03, 0x11, 0x86, 0x0F, 0xC8, 0x94},
    .cursor_form = {0x07, 0xC0, 0x3B},
    .mode1 = kMode1DisplayOn,
};

constexpr u8 kTextPitch = 80;
constexpr u8 kGraphicPitch = 40;

// Written 0xGRB. Bits 0, 1 and 2 of the entry number select blue, red and green: entries 1-7 use
// level 7, entries 9-15 level 15, and entry 8 is a grey.
constexpr std::array<u16, 16> kDefaultAnalogPalette = {0x000, 0x007, 0x070, 0x077, 0x700, 0x707,
                                                       0x770, 0x777, 0x444, 0x00F, 0x0F0, 0x0FF,
                                                       0xF00, 0xF0F, 0xFF0, 0xFFF};

// A byte written to port 68h or 6Ah names a flip-flop in its upper bits and gives its new state in bit 0.
constexpr u8 kMode1Values = 0x10;
constexpr u8 kMode2Values = 0x08;
// These selectors have bit 0 clear and are compared with that bit masked off, so each covers two
// bytes: 82h clears the first clock request and 83h sets it.
constexpr u8 kSelectLcdMode = 0x40;
constexpr u8 kSelectLcdModeAlias = 0x80;
constexpr u8 kSelectClock1 = 0x82;
constexpr u8 kSelectClock2 = 0x84;

// For example, 0Fh gives 1 << 7 = 80h, the display flip-flop, and its bit 0 switches it on; 0Eh
// switches it off. Callers check the range first, as a value of 10h or more would shift the bit
// out of the byte.
constexpr u8 flip_flop_bit(u8 value) {
    return low_byte(1U << (value >> 1));
}

constexpr bool flip_flop_state(u8 value) {
    return (value & 1) != 0;
}

// True when the state changed.
bool set_flip_flop(u8& flip_flops, u8 bit, bool on) {
    const u8 before = flip_flops;
    flip_flops = on ? before | bit : before & ~bit;
    return flip_flops != before;
}

// Whatever changes what is shown reaches every line of the screen.
void set_shown(u8& flags, u8 bit, bool on) {
    // Writing the state that already holds asks for no new presentation.
    if (set_flip_flop(flags, bit, on)) {
        screen_change_flags |= kScreenPresentAll;
    }
}

void gdc_arm_vsync_irq(Port /*port*/, u8 /*value*/) {
    gdc.vsync_irq_armed = 1;
}

void gdc_write_mode1(Port /*port*/, u8 value) {
    if (value < kMode1Values) {
        gdc_set_mode1(flip_flop_bit(value), flip_flop_state(value));
    }
}

u8 gdc_read_mode1(Port /*port*/) {
    return gdc.mode1;
}

void set_analog_mode(bool on) {
    gdc.analog_mode = on ? gdc.analog_mode | kAnalogPaletteOn : gdc.analog_mode & ~kAnalogPaletteOn;
    gdc_flags.palette_changed = 1;
    vram_change_access_mode(kVramPlaneE, on ? kVramPlaneE : 0);
}

void write_mode2_flip_flop(u8 value) {
    // 07h selects bit 08h and opens the lock; 05h then selects bit 04h and turns the EGC on. In
    // the other order the 05h is dropped.
    const u8 bit = flip_flop_bit(value);
    // While the mode change is locked the EGC's flip-flop keeps its state, so that the request counts again
    // once the lock is open.
    if (bit == kMode2Egc && (gdc.mode2 & kMode2EgcUnlocked) == 0) {
        return;
    }
    if (!set_flip_flop(gdc.mode2, bit, flip_flop_state(value))) {
        return;
    }
    gdc_flags.mode2 = gdc.mode2;
    const bool on = (gdc.mode2 & bit) != 0;
    // Without the 16-colour capability the flip-flop still changes and reads back, but neither the
    // palette mode nor plane E follows it.
    if (bit == kMode2Analog && (gdc.capabilities & kGdcCapability16Colours) != 0) {
        set_analog_mode(on);
    } else if (bit == kMode2Egc && grcg.chip_level == kChipLevelEgc) {
        vram_change_access_mode(kVramEgc, on ? kVramEgc : 0);
    }
}

void gdc_write_mode2(Port /*port*/, u8 value) {
    const u8 selected = value & ~1;
    if (value < kMode2Values) {
        write_mode2_flip_flop(value);
    } else if (selected == kSelectLcdMode || selected == kSelectLcdModeAlias) {
        set_flip_flop(gdc.capabilities, kGdcCapabilityLcdMode, flip_flop_state(value));
        gdc_flags.text |= kLayerTimingChanged;
    } else if (selected == kSelectClock1 || selected == kSelectClock2) {
        // Each request has its own bit, so 83h and 85h must both be written before the fast clock
        // is fully requested.
        gdc_set_graphics_clock(selected == kSelectClock1 ? kGraphicsClock1 : kGraphicsClock2,
                               flip_flop_state(value));
    }
}

u8 gdc_read_mode2(Port /*port*/) {
    return gdc.mode2;
}

void gdc_write_display_mode(Port /*port*/, u8 value) {
    if (value <= 1) {
        set_flip_flop(gdc.display_mode, kDisplayModePort6E, flip_flop_state(value));
        gdc_flags.text |= kLayerRedrawAll;
    }
}

void gdc_write_display_page(Port /*port*/, u8 value) {
    gdc_set_display_page(value & 1);
}

u8 gdc_read_display_page(Port /*port*/) {
    return gdc_flags.display_page;
}

void gdc_write_access_page(Port /*port*/, u8 value) {
    // The setter does not compare, so the test here spares a change of access mode when the page
    // stays the same.
    if ((value & 1) != gdc_flags.access_page) {
        gdc_set_access_page(value & 1);
    }
}

u8 gdc_read_access_page(Port /*port*/) {
    return gdc_flags.access_page;
}

void reset_units() {
    const bool monitor_200 = (machine_config.dip[0] & kDip1Lines200) != 0;
    const MonitorSetup& setup = monitor_200 ? kSetup200 : kSetup400;
    gdc.mode1 = setup.mode1;
    gdc.text.sync = setup.text_sync;
    gdc.text.cursor_form = setup.cursor_form;
    gdc.graphic.sync = setup.graphic_sync;
    if (monitor_200) {
        gdc.display_mode = kDisplayModeDoubleScan | kDisplayModePort6E;
    } else {
        gdc.graphic.cursor_form[0] = 1;  // graphics start with 200 lines, each repeated once
    }
    if ((machine_config.dip[0] & kDip1BasicGraphics) != 0) {
        // This must follow the copy of the SYNC bytes, which would overwrite the bit. The first
        // byte goes from 06h to 16h.
        gdc.graphic.sync[0] |= kSyncDrawInRetraceOnly;
    }
    gdc.text.pitch = kTextPitch;
    gdc.graphic.pitch = kGraphicPitch;
    gdc_reset_figure_params(GdcId::Text);
    gdc_reset_figure_params(GdcId::Graphic);
}

}  // namespace

bool is_loadable(const GdcState& state) {
    // Zero is refused as well as a period longer than one scheduler slice.
    const auto is_period = [](u32 clocks) { return clocks > 0 && clocks <= kMaxSliceClocks; };
    return is_loadable(state.text) && is_loadable(state.graphic) && is_period(state.line_clocks) &&
           is_period(state.display_clocks) && is_period(state.blanking_clocks);
}

bool is_loadable(const GdcDisplayFlags& flags) {
    return flags.access_page <= 1 && flags.display_page <= 1;
}

void gdc_set_mode1(u8 flip_flop, bool on) {
    const bool changed = set_flip_flop(gdc.mode1, flip_flop, on);
    // Holds the bit itself, 40h or 0, so test it for nonzero and not for 1. It is refreshed
    // whichever flip-flop was addressed.
    gdc_flags.switch_write_permit = gdc.mode1 & kMode1SwitchWrite;
    switch (flip_flop) {
        case kMode1BlockGraphics:
        case kMode1Columns40:
        case kMode1Lines200:
            gdc_flags.graphics |= kLayerRedrawAll;
            // The machine shows such a change on every line at once, as it reads video memory afresh for each
            // frame. The layers keep what was drawn into them, so the text, now drawn in another way, is
            // drawn again, and every line is presented, since the lines may now be paired in another way.
            if (changed) {
                gdc_flags.text |= kLayerRedrawAll;
                screen_change_flags |= kScreenPresentAll;
            }
            break;
        case kMode1Monochrome:
            gdc_flags.graphics |= kLayerRedrawAll;
            gdc_flags.palette_changed = 1;
            break;
        case kMode1Font16:
            gdc_flags.text |= kLayerRedrawAll;
            break;
        case kMode1DotAccess:
            // The mask is worked out from gdc.mode1, so the flip-flop must already be stored.
            gdc_update_code_mask();
            break;
        case kMode1DisplayOn:
            screen_change_flags |= kScreenPresentAll;
            break;
        default:
            break;
    }
}

void gdc_set_graphics_clock(u8 requests, bool on) {
    set_flip_flop(gdc.graphics_clock, requests, on);
    gdc_flags.graphics |= kLayerTimingChanged;
}

void gdc_set_display_page(unsigned page) {
    set_shown(gdc_flags.display_page, 1, page != 0);
}

void gdc_show_layer(GdcId id, bool shown) {
    set_shown(gdc_layer_flags(id), kLayerShown, shown);
}

void gdc_redraw_layer(GdcId id) {
    gdc_layer_flags(id) |= kLayerRedrawAll;
}

void gdc_set_access_page(unsigned page) {
    gdc_flags.access_page = page;
    vram_change_access_mode(kVramPage1, page != 0 ? kVramPage1 : 0);
}

// While the processor has the character generator, the older chip cannot show double-byte characters.
void gdc_update_code_mask() {
    // Only the older chip with dot access on gets 00h; a uPD72020 keeps FFh in either state.
    const u8 mask = !machine_config.upd72020 && (gdc.mode1 & kMode1DotAccess) != 0 ? 0x00 : 0xFF;
    if (gdc.code_mask != mask) {
        gdc.code_mask = mask;
        gdc_flags.text |= kLayerRedrawAll;
    }
}

void gdc_soft_reset() {
    // Fills the records directly, past the setters that raise change flags; the end of this
    // function raises them for everything at once.
    reset_units();
    gdc.graphics_clock = 0;
    // Agrees with gdc_update_code_mask, since both monitor setups leave dot access off.
    gdc.code_mask = 0xFF;

    // Cleared directly, without the effects of a port write, so the copy, the palette mode and the
    // access modes are brought into line by the calls below.
    gdc.mode2 &= ~(kMode2Analog | kMode2Egc | kMode2EgcUnlocked);
    gdc_flags.mode2 = gdc.mode2;
    set_analog_mode(false);
    vram_change_access_mode(kVramEgc, 0);
    gdc_set_access_page(0);
    gdc_flags.display_page = 0;

    gdc.digital_palette = kDefaultDigitalPalette;
    if ((gdc.capabilities & kGdcCapability16Colours) != 0) {
        gdc_load_analog_palette(kDefaultAnalogPalette);
    }

    // Assigned, not ORed: this also clears kLayerShown, so both layers stay hidden until a start
    // command or gdc_show_layer shows them.
    gdc_flags.text = kLayerTimingChanged | kLayerRedrawAll;
    gdc_flags.graphics = kLayerTimingChanged | kLayerRedrawAll;
    screen_change_flags |= kScreenPresentAll;
}

void gdc_power_on() {
    gdc = {};
    gdc_flags = {};
    // Set after the record is cleared and before the soft reset, which loads the analog palette
    // only if the 16-colour bit is present. The plasma switch is inverted: a clear bit means
    // plasma.
    gdc.capabilities = (machine_config.color16 ? kGdcCapability16Colours : 0) |
                       ((machine_config.dip[0] & kDip1NoPlasma) == 0 ? kGdcCapabilityPlasma : 0);
    gdc_soft_reset();
}

void gdc_attach_ports() {
    // Entry i serves port 60h + 2 * i, so entry 4 is 68h and entry 7 is 6Eh; the A0h tables follow
    // the same step. Entries left out at the end of a table are null.
    constexpr std::array<IoWriteHandler, 8> kTextWriters = {
        gdc_text_write_param, gdc_text_write_command, gdc_arm_vsync_irq, nullptr,
        gdc_write_mode1,      gdc_write_mode2,        nullptr,           gdc_write_display_mode};
    constexpr std::array<IoReadHandler, 8> kTextReaders = {
        gdc_text_read_status, gdc_text_read_data, nullptr, nullptr, gdc_read_mode1, gdc_read_mode2};
    constexpr std::array<IoWriteHandler, 8> kGraphicWriters = {
        gdc_graph_write_param, gdc_graph_write_command, gdc_write_display_page, gdc_write_access_page,
        gdc_write_palette_a8,  gdc_write_palette_aa,    gdc_write_palette_ac,   gdc_write_palette_ae};
    constexpr std::array<IoReadHandler, 8> kGraphicReaders = {gdc_graph_read_status, gdc_graph_read_data,
                                                              gdc_read_display_page, gdc_read_access_page};
    gdc_update_timing();
    ioport_attach_writers_10bit(kTextPorts, kPortRowMask, kTextWriters);
    ioport_attach_readers_10bit(kTextPorts, kPortRowMask, kTextReaders);
    ioport_attach_writers_10bit(kGraphicPorts, kPortRowMask, kGraphicWriters);
    ioport_attach_readers_10bit(kGraphicPorts, kPortRowMask, kGraphicReaders);
}

}  // namespace mge
