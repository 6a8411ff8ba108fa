// The drawing engine of the graphic GDC: lines, arcs, rectangles, patterns and characters, started by the
// guest's commands or called by the firmware. A figure is drawn at once; only the busy bit takes time.
// A line leaves the cursor on its last dot, a data write on the word after its last.
// Not emulated: the cursor's movement over arcs, rectangles and characters.

#pragma once

#include <span>

#include "base/rect.h"
#include "base/types.h"
#include "video/gdc/gdc.h"
#include "video/vram.h"

namespace mge {

struct EventItem;

// What a pattern bit does to its dot. Only Replace acts on a clear bit.
enum class GdcDrawMode : u8 { Replace, Complement, Clear, Set };

// A data command carries the drawing mode, which the figures that follow use too, and the size of its datum.
enum class GdcDataSize : u8 { Word, None, LowByte, HighByte };

constexpr GdcDrawMode gdc_draw_mode(u8 data_command) {
    return static_cast<GdcDrawMode>(data_command & 3);
}

constexpr GdcDataSize gdc_data_size(u8 data_command) {
    return static_cast<GdcDataSize>(data_command >> 3 & 3);
}

// A GDC address names a dot: the word within its plane, the plane (E, B, R, G) and the dot within the word.
constexpr u32 kGdcWordMask = 0x3FFF;
constexpr u32 kGdcAddressMask = 0x3FFFF;    // the cursor's eighteen bits
constexpr u8 kGdcCursorHighBits = 0x03;     // of GdcUnit::cursor_dot: address bits 16-17...
constexpr unsigned kGdcCursorDotShift = 4;  // ...and the dot above them
constexpr unsigned kGdcPlaneShift = 14;
constexpr unsigned kGdcDotShift = 20;
constexpr unsigned kGdcWordsPerLine = 40;

// What to add to a GDC address to reach plane 0-3 (B, R, G, E).
constexpr u32 gdc_plane_address(unsigned plane) {
    return ((plane + 1) % kPlaneCount) << kGdcPlaneShift;
}

// The GDC address of a dot of the screen, without a plane.
constexpr u32 gdc_dot_address(u32 x, u32 y) {
    return y * kGdcWordsPerLine + (x >> 4) + ((x & 15) << kGdcDotShift);
}

// The mask of one dot of a word, as MASK takes it and WDAT applies it to the word's two bytes: the left byte
// low, its first dot in bit 7. CSRW's dot address loads it, as a line's end does.
constexpr u16 gdc_dot_mask(unsigned dot) {
    return static_cast<u16>((0x80U >> (dot & 7)) << (dot & 8));
}

constexpr u16 kSolidPattern = 0xFFFF;

// Moves the cursor to a word of the plane it is in, as a figure or a data write leaves it.
inline void gdc_move_cursor_word(GdcUnit& unit, u32 word) {
    unit.cursor_word = static_cast<u16>((unit.cursor_word & ~kGdcWordMask) | (word & kGdcWordMask));
}

// Moves the cursor to a dot of the word it is on, and the mask with it.
inline void gdc_move_cursor_dot(GdcUnit& unit, unsigned dot) {
    constexpr u8 kDotBits = 0x0F << kGdcCursorDotShift;
    unit.cursor_dot = static_cast<u8>((unit.cursor_dot & ~kDotBits) | (dot & 15) << kGdcCursorDotShift);
    unit.mask = gdc_dot_mask(dot);
}

// One step along the figure's direction, in dots or words.
Point gdc_direction_step(u8 direction);

// Patterns are used from bit 0 upwards.
void gdcdraw_line(u32 address, const GdcFigureParams& params, u16 pattern, GdcDrawMode mode);
void gdcdraw_pattern_block(u32 address, const GdcFigureParams& params, u16 pattern, GdcDrawMode mode);
void gdcdraw_arc(u32 address, const GdcFigureParams& params, u16 pattern, GdcDrawMode mode);
void gdcdraw_rectangle(u32 address, const GdcFigureParams& params, u16 pattern, GdcDrawMode mode);
void gdcdraw_graphic_char(u32 address, const GdcFigureParams& params, std::span<const u8, 8> pattern,
                          GdcDrawMode mode);

// The commands FIGD, GCHRD and WDAT, which take their operands from the graphic unit.
void gdcdraw_start_figure();
void gdcdraw_start_graphic_char();
void gdcdraw_write_data();

// Fills in the figure parameters of the line from (x1, y1) to (x2, y2).
void gdcdraw_make_line_params(GdcFigureParams& params, int x1, int y1, int x2, int y2);
u8 gdcdraw_reverse_bits(u8 value);

// Both keep the busy bit set for longer: by processor clocks, or by the time that the dots take.
void gdcdraw_set_busy(s64 clocks);
void gdcdraw_charge_dots(u32 dots);
void gdcdraw_on_busy_end(EventItem& event);

void gdcdraw_build_arc_table();

}  // namespace mge
