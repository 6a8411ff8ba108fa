// The palette registers at ports A8h-AEh: eight digital colours in four registers or, in 16-colour mode, an
// index and the three levels of the analog entry that it selects.

#include "core/cpu/cpu.h"
#include "core/scheduler/scheduler.h"
#include "video/gdc/gdc.h"
#include "video/gdc/gdc_ports.h"
#include "video/render/palette.h"

namespace mge {
namespace {

constexpr u8 kDigitalColourBits = 0x77;
constexpr unsigned kAnalogEntryMask = 0x0F;

// Notes where the beam is, so that the presentation can change colours at that line.
void log_palette_change(unsigned entry, unsigned component, u8 value) {
    if (gdc.vsync_status != 0) {
        palette_log.retrace_pending = 1;
        return;
    }
    palette_log.events[palette_log.event_count++] = {
        .clock = scheduler.item(EventId::Frame).clocks - (cpu.slice_clocks - cpu.remaining_clocks),
        .slot = static_cast<u16>(entry * sizeof(AnalogColour) + component),
        .value = value,
        .reserved = 0,
    };
}

void write_colour_port(unsigned analog_component, unsigned digital_register, u8 value) {
    if (gdc.is_analog()) {
        gdc_set_analog_component(gdc.palette_index & kAnalogEntryMask, analog_component, value);
    } else {
        gdc_set_digital_register(digital_register, value);
    }
}

// Colour 0-7 with each of its components at `level`.
AnalogColour primary_colour(unsigned colour, u8 level) {
    AnalogColour levels{};
    levels[kAnalogBlue] = (colour & kColourBlue) != 0 ? level : 0;
    levels[kAnalogRed] = (colour & kColourRed) != 0 ? level : 0;
    levels[kAnalogGreen] = (colour & kColourGreen) != 0 ? level : 0;
    return levels;
}

}  // namespace

void gdc_set_digital_register(unsigned reg, u8 value) {
    u8& stored = gdc.digital_palette[reg];
    if (((stored ^ value) & kDigitalColourBits) != 0) {
        gdc_flags.palette_changed = 1;
    }
    stored = value;
}

void gdc_set_digital_palette(unsigned entry, u8 colour) {
    const unsigned reg = entry & 3;
    const u8 stored = gdc.digital_palette[reg];
    const bool low_nibble = (entry & 4) != 0;
    gdc_set_digital_register(reg,
                             low_nibble ? (stored & 0xF0) | (colour & 0x0F) : (stored & 0x0F) | colour << 4);
}

void gdc_set_analog_component(unsigned entry, unsigned component, u8 value) {
    u8& stored = gdc.analog_palette[entry][component];
    if (((stored ^ value) & kAnalogLevelMask) != 0) {
        gdc_flags.palette_changed = 1;
        if (palette_log.is_open()) {
            log_palette_change(entry, component, value);
        }
    }
    stored = value;
}

void gdc_load_analog_palette(std::span<const u16, 16> colours) {
    for (unsigned entry = 0; entry < colours.size(); ++entry) {
        gdc_set_analog_component(entry, kAnalogGreen, colours[entry] >> 8 & kAnalogLevelMask);
        gdc_set_analog_component(entry, kAnalogRed, colours[entry] >> 4 & kAnalogLevelMask);
        gdc_set_analog_component(entry, kAnalogBlue, colours[entry] & kAnalogLevelMask);
    }
}

void gdc_reset_palettes() {
    constexpr u8 kBright = 15;
    constexpr u8 kDim = 10;
    constexpr u8 kGrey = 7;
    gdc.digital_palette = kDefaultDigitalPalette;
    for (unsigned colour = 0; colour < kColourCount; ++colour) {
        gdc.analog_palette[colour] = primary_colour(colour, kBright);
        gdc.analog_palette[kColourCount + colour] = primary_colour(colour, kDim);
    }
    gdc.analog_palette[kColourCount] = {kGrey, kGrey, kGrey, 0};  // in place of a second black
    gdc_flags.palette_changed = 1;
}

// In digital mode ports A8h, AAh, ACh and AEh are the registers of entries 3 and 7, 1 and 5, 2 and 6, 0 and
// 4; in analog mode they are the entry's index and its green, red and blue levels.
void gdc_write_palette_a8(Port /*port*/, u8 value) {
    if (gdc.is_analog()) {
        gdc.palette_index = value;
    } else {
        gdc_set_digital_register(3, value);
    }
}

void gdc_write_palette_aa(Port /*port*/, u8 value) {
    write_colour_port(kAnalogGreen, 1, value);
}

void gdc_write_palette_ac(Port /*port*/, u8 value) {
    write_colour_port(kAnalogRed, 2, value);
}

void gdc_write_palette_ae(Port /*port*/, u8 value) {
    write_colour_port(kAnalogBlue, 0, value);
}

}  // namespace mge
