// The host palette and the tables from which it is made.

#include "video/render/palette.h"

#include <algorithm>

#include "core/host.h"
#include "core/settings/settings.h"
#include "video/render/layers.h"

namespace mge {

// Builds the host palette in two stages: base tables of full, dimmed and grey levels are worked
// out from the configuration, then the machine's digital or analog palette and the text colours
// are looked up in them and written as host entries. A refresh picks the digital, analog or
// monochrome path from the GDC state, sets the background entry after the graphics colours it may
// copy, and marks the lines for presentation. The tables must be built before a refresh can give
// right colours. Alongside this, a log is opened or closed at the start of each frame for palette
// changes.
PaletteTables palette_tables;
HostPalette host_palette;
PaletteEventLog palette_log;

namespace {

constexpr u32 kFullLight = 0xFF;

// The host palette at full depth, as 0x00RRGGBB.
using Palette32 = std::array<u32, kPaletteSize>;
// Written together with host_palette by set_entry, so that the background can be copied from an
// entry at full depth instead of from its RGB565 form.
Palette32 palette32;

constexpr u32 make_rgb(u32 red, u32 green, u32 blue) {
    return red << 16 | green << 8 | blue;
}

constexpr u32 digital_rgb(u32 colour, u32 light) {
    const auto level = [=](u32 bit) { return (colour & bit) != 0 ? light : 0; };
    return make_rgb(level(kColourRed), level(kColourGreen), level(kColourBlue));
}

// Entries 8-15 repeat 0-7.
u32 digital_colour(const DigitalPalette& registers, u32 entry) {
    // Each register holds two colours: entries 0-3 take the high nibble of registers 0-3, entries
    // 4-7 the low nibble. Entry 13 gives register 1 and 13 % 8 = 5, so the low nibble, just as
    // entry 5 does.
    return (registers[entry % 4] >> (entry % kColourCount < 4 ? 4 : 0)) % kColourCount;
}

u32 analog_level(const AnalogColour& colour, unsigned component) {
    return colour[component] & kAnalogLevelMask;
}

u32 analog_rgb(const AnalogColour& colour, const std::array<u8, 16>& levels) {
    return make_rgb(levels[analog_level(colour, kAnalogRed)], levels[analog_level(colour, kAnalogGreen)],
                    levels[analog_level(colour, kAnalogBlue)]);
}

bool is_lcd() {
    return (machine_config.lcd_mode & kLcdGreys) != 0;
}

// The greys have a step between each two digital colours.
u32 digital_grey(u32 colour) {
    // Colours 0-7 land on the even greys 0-14, so colour 7 reaches the last of the 15.
    return palette_tables.lcd_grey[2 * colour];
}

void set_entry(u32 index, u32 rgb) {
    palette32[index] = rgb;
    host_palette[index] = hostscr_to_rgb565(rgb);
}

void set_text_colour(u32 colour, u32 rgb) {
    set_entry(kPaletteText + colour, rgb);
    for (u32 beneath = 0; beneath < kGraphicsColourCount; ++beneath) {
        // The index equals kPaletteGraphics plus the ORed layer byte: text colour 2 over graphics
        // colour 5 is byte 0x35, and 26 + 53 = 42 + 2 * 16 + 5 = 79. All 16 entries of a text
        // colour are alike, so text hides the graphics beneath it.
        set_entry(kPaletteTextOverGraphics + colour * kGraphicsColourCount + beneath, rgb);
    }
}

void set_graphics_colour(u32 entry, u32 rgb, u32 skip_line_rgb) {
    set_entry(kPaletteGraphics + entry, rgb);
    set_entry(kPaletteSkipLine + entry, skip_line_rgb);
}

// Copies dimmed graphics colour 0 when lines are skipped, otherwise text colour 0, so it has to
// run after those entries are set.
void set_background() {
    set_entry(kPaletteBackground,
              palette32[machine_config.skip_line ? kPaletteSkipLine : kPaletteTextOverGraphics]);
}

void palette_set_text_colours() {
    for (u32 colour = 0; colour < kColourCount; ++colour) {
        set_text_colour(colour, palette_tables.digital_rgb[colour]);
    }
}

void palette_set_text_colours_lcd() {
    for (u32 colour = 0; colour < kColourCount; ++colour) {
        set_text_colour(colour, digital_grey(colour));
    }
}

void palette_set_digital(const DigitalPalette& registers) {
    for (u32 entry = 0; entry < kGraphicsColourCount; ++entry) {
        const u32 colour = digital_colour(registers, entry);
        set_graphics_colour(entry, palette_tables.digital_rgb[colour], palette_tables.skip_rgb[colour]);
    }
}

// An LCD does not dim its skipped lines.
void palette_set_digital_lcd(const DigitalPalette& registers) {
    for (u32 entry = 0; entry < kGraphicsColourCount; ++entry) {
        const u32 grey = digital_grey(digital_colour(registers, entry));
        set_graphics_colour(entry, grey, grey);
    }
}

void palette_set_analog(const AnalogPalette& colours) {
    for (u32 entry = 0; entry < kGraphicsColourCount; ++entry) {
        set_graphics_colour(entry, analog_rgb(colours[entry], palette_tables.analog_level),
                            analog_rgb(colours[entry], palette_tables.skip_level));
    }
}

void palette_set_analog_lcd(const AnalogPalette& colours) {
    for (u32 entry = 0; entry < kGraphicsColourCount; ++entry) {
        const AnalogColour& colour = colours[entry];
        const u32 grb = analog_level(colour, kAnalogGreen) << 8 | analog_level(colour, kAnalogRed) << 4 |
                        analog_level(colour, kAnalogBlue);
        const u32 grey = palette_tables.lcd_grey[palette_tables.lcd_map[grb]];
        set_graphics_colour(entry, grey, grey);
    }
}

void show_digital(const DigitalPalette& registers) {
    (is_lcd() ? palette_set_digital_lcd : palette_set_digital)(registers);
    set_background();
}

// A monochrome monitor sees the top bit of green.
void palette_update_mono_flags() {
    constexpr u8 kTopBit = 0x08;
    const auto before = palette_tables.mono_flags;
    for (u32 entry = 0; entry < kGraphicsColourCount; ++entry) {
        palette_tables.mono_flags[entry] =
            gdc.is_analog() ? (gdc.analog_palette[entry][kAnalogGreen] & kTopBit) != 0
                            : (digital_colour(gdc.digital_palette, entry) & kColourGreen) != 0;
    }
    // Flags are compared first because a full redraw is needed only if some colour went from lit
    // to unlit or back; other palette changes leave the layer's dots as they are.
    if (palette_tables.mono_flags != before) {
        gdc_flags.graphics |= kLayerRedrawAll;  // the layers hold the result of these flags
    }
}

}  // namespace

bool is_loadable(const PaletteEventLog& log) {
    // A full log of kMaxPaletteEvents is accepted here although is_open() is false for it.
    if (log.event_count < kPaletteLogClosed || log.event_count > kMaxPaletteEvents) {
        return false;
    }
    // The max keeps a closed log's -1 from putting the end before the beginning. A slot is a byte
    // position in the analog palette, so it must lie within its size.
    return std::all_of(log.events.begin(), log.events.begin() + std::max(log.event_count, 0),
                       [](const PaletteEvent& event) { return event.slot < sizeof(AnalogPalette); });
}

void palette_build_lcd_map() {
    // By whether green, red and blue are each dark, middling or bright; blue changes fastest.
    constexpr std::array<u8, 27> kGreys = {0, 1, 2, 3, 5, 2, 4,  4, 6, 7,  9,  2,  11, 13,
                                           2, 4, 4, 6, 8, 8, 10, 8, 8, 10, 12, 12, 14};
    const auto brightness = [](u32 bits) {
        const u32 level = bits & kAnalogLevelMask;
        return level < 4 ? 0 : (level < 11 ? 1 : 2);
    };
    // The map holds grey numbers, not colours, so it does not depend on the configured LCD
    // colours. For 0xF50 green is bright, red middling and blue dark: 9 * 2 + 3 * 1 + 0 = 21,
    // which is grey 8.
    for (u32 grb = 0; grb < palette_tables.lcd_map.size(); ++grb) {
        palette_tables.lcd_map[grb] =
            kGreys[9 * brightness(grb >> 8) + 3 * brightness(grb >> 4) + brightness(grb)];
    }
}

void palette_build_lcd_greys() {
    u32 from = machine_config.lcd_background;
    u32 to = machine_config.lcd_foreground;
    if ((machine_config.lcd_mode & kLcdReversed) != 0) {
        std::swap(from, to);
    }
    palette_make_gradient(palette_tables.lcd_grey, from, to);
}

void palette_build_base_tables() {
    // Capped so that the dimmed levels fit the bytes of skip_level and cannot spill into the
    // neighbouring component.
    const u32 skip_light = std::min<u32>(machine_config.skip_line_light, kFullLight);
    for (u32 colour = 0; colour < kColourCount; ++colour) {
        palette_tables.digital_rgb[colour] = digital_rgb(colour, kFullLight);
        palette_tables.skip_rgb[colour] = digital_rgb(colour, skip_light);
    }
    for (u32 level = 0; level <= kAnalogLevelMask; ++level) {
        palette_tables.analog_level[level] = level * kFullLight / kAnalogLevelMask;
        palette_tables.skip_level[level] = level * skip_light / kAnalogLevelMask;
    }
}

void palette_make_gradient(std::span<u32> colours, u32 from, u32 to) {
    // A single colour would make steps zero and divide by it; an empty span would make it wrap
    // round.
    if (colours.size() < 2) {
        return;
    }
    const u32 steps = colours.size() - 1;
    for (u32 i = 0; i <= steps; ++i) {
        const auto mix = [=](u32 shift) {
            // Each component is weighted on its own and rounded down; both ends come out exact.
            // From 0 to 255 over 15 colours, i = 7 gives 255 * 7 / 14 = 127.
            return (low_byte(from >> shift) * (steps - i) + low_byte(to >> shift) * i) / steps;
        };
        colours[i] = make_rgb(mix(16), mix(8), mix(0));
    }
}

void palette_show_analog(const AnalogPalette& colours) {
    (is_lcd() ? palette_set_analog_lcd : palette_set_analog)(colours);
    // Colour 0 may have changed with the palette, and the background may be its dimmed copy. Text
    // entries and line marks are left alone.
    set_background();
}

void palette_refresh(bool with_text) {
    // Text colours go first, since the background set further down may be copied from text colour
    // 0.
    if (with_text) {
        (is_lcd() ? palette_set_text_colours_lcd : palette_set_text_colours)();
    }
    if ((gdc.mode1 & kMode1Monochrome) != 0) {
        show_digital(kDefaultDigitalPalette);  // the layers hold text colours
        palette_update_mono_flags();
    } else if (gdc.is_analog()) {
        palette_show_analog(gdc.analog_palette);
    } else {
        show_digital(gdc.digital_palette);
    }
    // The layers' bytes need not have changed, so their own marks would not get the new colours
    // presented.
    lines_mark_all_forced();
}

void palette_begin_frame_events() {
    palette_log.reserved = 0;
    // Closed unless the conditions below open it, so a frame that is not drawn, or is drawn
    // without real_palette, logs nothing.
    palette_log.event_count = kPaletteLogClosed;
    if (machine_draw_frame && machine_config.real_palette) {
        palette_log.start_palette = gdc.analog_palette;
        palette_log.retrace_pending = 0;
        palette_log.event_count = 0;
    }
}

}  // namespace mge
