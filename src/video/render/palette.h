// Turns the machine's text colours and its digital or analog palette into host colours, also as greys for an
// LCD and dimmed for the skipped lines of 200-line graphics; and logs the palette changes within a frame.

#pragma once

#include <array>
#include <span>

#include "base/types.h"
#include "video/gdc/gdc.h"

namespace mge {

// Entries of the host palette.
constexpr unsigned kPaletteBackground = 0;         // of the skipped lines, followed by...
constexpr unsigned kPaletteText = 1;               // ...the 8 text colours: indexed by a text-layer byte >> 4
constexpr unsigned kPaletteSkipLine = 10;          // the 16 graphics colours, dimmed
constexpr unsigned kPaletteGraphics = 26;          // the 16 graphics colours, followed by...
constexpr unsigned kPaletteTextOverGraphics = 42;  // ...16 of each text colour: indexed by the layers ORed
constexpr unsigned kPaletteSize = 170;

constexpr u32 kGraphicsColourCount = 16;

using HostPalette = std::array<u16, kPaletteSize>;  // RGB565

struct PaletteTables {
    std::array<u32, 8> digital_rgb;
    std::array<u32, 8> skip_rgb;
    std::array<u8, 16> analog_level;
    std::array<u8, 16> skip_level;
    std::array<u32, 15> lcd_grey;
    std::array<u8, 4096> lcd_map;   // the grey of the analog colour 0xGRB
    std::array<u8, 16> mono_flags;  // nonzero where a colour counts as lit in monochrome mode
};

struct PaletteEvent {
    s32 clock;  // processor clocks that were left until the frame's vertical sync
    u16 slot;   // entry x 4 + component
    u8 value;
    u8 reserved;
};

constexpr s32 kPaletteLogClosed = -1;
constexpr s32 kMaxPaletteEvents = 1024;

// The analog palette port appends to it; the presentation replays it as bands of colour.
struct PaletteEventLog {
    u32 reserved;
    AnalogPalette start_palette;  // as the frame began
    u32 retrace_pending;          // a change came during the vertical retrace
    s32 event_count;              // or kPaletteLogClosed
    std::array<PaletteEvent, kMaxPaletteEvents> events;

    // A full log may have missed changes, and counts as closed.
    bool is_open() const { return event_count >= 0 && event_count < kMaxPaletteEvents; }
};
static_assert(sizeof(PaletteEventLog) == 0x204C, "saved as it stands in the state file");

extern PaletteTables palette_tables;
extern HostPalette host_palette;
extern PaletteEventLog palette_log;

bool is_loadable(const PaletteEventLog& log);

void palette_build_lcd_map();
void palette_build_lcd_greys();
void palette_build_base_tables();
// Even steps from the first colour to the last; nothing for fewer than two.
void palette_make_gradient(std::span<u32> colours, u32 from, u32 to);

// Rebuilds the graphics colours, and the text colours if asked, and has every line presented again.
void palette_refresh(bool with_text);
// Gives the graphics entries these colours in place of the machine's, until the next refresh.
void palette_show_analog(const AnalogPalette& colours);

// Opens the log for a frame that will be drawn with its palette changes, and closes it for any other.
void palette_begin_frame_events();

}  // namespace mge
