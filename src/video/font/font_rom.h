// The character generator's ROM (FontRom): where each glyph lies, and the glyphs that are built in. A glyph
// line is one byte, its leftmost dot in bit 7.

#pragma once

#include <array>
#include <span>

#include "base/types.h"
#include "core/memory/memory.h"

namespace mge {

// A two-byte character has a row (its first JIS byte less 20h) and a cell (its second JIS byte). Each half of
// its glyph is 16 lines of 8 dots.
constexpr u32 kGlyphLines = 16;
constexpr u32 kKanjiGlyphSize = 2 * kGlyphLines;
constexpr u32 kFontCellCount = 0x80;
constexpr u32 kFontRightHalf = 0x800;
constexpr u32 kFontRowMask = 0x7F;
constexpr u32 kJisRowBias = 0x20;
constexpr u32 kFirstJisCell = 0x21;
constexpr u32 kLastJisCell = 0x7E;
constexpr u32 kJisCellsPerRow = 94;

constexpr u32 kFirstHalfWidthRow = 0x09;  // three rows whose glyphs have a left half only
constexpr u32 kLastHalfWidthRow = 0x0B;
constexpr u32 kRulesRow = 0x0C;
constexpr u32 kFirstRulesCell = 0x24;
constexpr u32 kFirstUserRow = 0x56;  // two rows that the guest defines
constexpr u32 kLastUserRow = 0x57;

// Single-byte (ANK) characters: three areas of 16 bytes a code.
constexpr u32 kFontAnk16 = 0x80000;
constexpr u32 kFontBlocks16 = 0x81000;  // block graphics for 16-line cells
constexpr u32 kFontAnk8 = 0x82000;      // 8 lines of the glyph, then 8 of the block graphics
constexpr u32 kAnk8Lines = 8;
constexpr u32 kAnkCodeCount = 0x100;
constexpr u32 kFirstLowGraphic = 0x80;  // the graphic characters lie on both sides of the katakana
constexpr u32 kFirstHighGraphic = 0xE0;

constexpr u32 kFontBlankGlyph = 0;
constexpr u32 kFontNoGlyph = 0x7FFF0;  // also blank: where the glyph window points when it shows nothing

// The left half of a glyph; from its row and cell, or from its code as text VRAM holds it (cell high, row
// low).
constexpr u32 font_kanji_offset(u32 row, u32 cell) {
    return (cell & 0x7F) << 12 | (row & kFontRowMask) << 4;
}
constexpr u32 font_kanji_offset(u32 code) {
    return font_kanji_offset(code, code >> 8);
}

constexpr u32 font_ank_offset(u32 area, u32 code) {
    return area + (code & 0xFF) * kGlyphLines;
}

constexpr bool is_half_width_row(u32 row) {
    return row >= kFirstHalfWidthRow && row <= kLastHalfWidthRow;
}

constexpr bool is_user_row(u32 row) {
    return row == kFirstUserRow || row == kLastUserRow;
}

inline std::span<u8> font_rom() {
    return guest_area(kFontRom, kFontRomSize);
}

// Builds the block-graphics patterns.
void fontrom_init();
// Blanks every two-byte glyph but those of the user rows.
void fontrom_clear_kanji();

// `glyphs` holds whole glyphs of 8 or 16 lines, for consecutive codes.
void fontrom_put_ank8(std::span<const u8> glyphs, u32 first_code);
void fontrom_put_ank16(std::span<const u8> glyphs, u32 first_code);
// `lines` holds 16 lines of two bytes, the left one first.
void fontrom_put_kanji(u32 row, u32 cell, std::span<const u8> lines);

// The built-in 8x8 set; with every line doubled it also stands in for the 8x16 set.
void fontrom_put_builtin_ank();
void fontrom_put_ank16_controls();
void fontrom_put_ank16_graphics();
// The half-width rows and the rules, which no other machine's font has.
void fontrom_put_builtin_kanji();

// The user rows as the state file holds them: by half, then by cell, then by row.
using UserGlyphs = std::array<u8, 8192>;
UserGlyphs fontrom_get_user_glyphs();
void fontrom_put_user_glyphs(const UserGlyphs& glyphs);

}  // namespace mge
