// Writing glyphs into the character generator's ROM.

#include "video/font/font_rom.h"

#include <algorithm>

#include "video/font/builtin_glyphs.h"

namespace mge {

namespace {

// Writes glyphs into the ROM and converts between the layouts of files and the layout that the ROM
// uses. Two-byte glyphs lie below kFontAnk16, their halves 800h apart, and the single-byte areas
// follow. fontrom_init makes the block patterns, which the other functions leave alone, while the
// put functions replace glyphs when a font is loaded. The user rows lie in among the kanji, so
// they are copied out and back when the kanji are cleared.
constexpr u32 kUserRowsSize = 2 * kGlyphLines;  // of one half of one cell

void put_bytes(u32 offset, std::span<const u8> bytes) {
    std::ranges::copy(bytes, font_rom().begin() + offset);
}

// Block graphics divide a cell into 2 x 4 blocks: bits 0-3 of the code run down the left, bits 4-7 the right.
constexpr u8 block_pattern(u32 code, u32 quarter) {
    // For code 21h, quarter 0 gives F0h from bit 0 and quarter 1 gives 0Fh from bit 5; the other
    // two quarters are empty.
    return ((code >> quarter & 0x01) != 0 ? 0xF0 : 0) | ((code >> quarter & 0x10) != 0 ? 0x0F : 0);
}

void fontrom_put_halfwidth_row(u32 row) {
    for (u32 cell = kFirstJisCell; cell <= kLastJisCell; ++cell) {
        // Writes at the offset of the left half; the right half is not touched.
        put_bytes(font_kanji_offset(row, cell), builtin_half_width_glyph(row, cell));
    }
}

void fontrom_put_row0c() {
    for (u32 number = 0; number < kRuleCount; ++number) {
        fontrom_put_kanji(kRulesRow, kFirstRulesCell + number, builtin_rule_glyph(number));
    }
}

// The piece of FontRom that the byte at `position` of UserGlyphs starts.
std::span<u8> user_rows_at(u32 position) {
    const u32 piece = position / kUserRowsSize;
    const u32 half = piece < kFontCellCount ? 0 : kFontRightHalf;
    return font_rom().subspan(font_kanji_offset(kFirstUserRow, piece % kFontCellCount) + half, kUserRowsSize);
}

}  // namespace

void fontrom_init() {
    const std::span<u8> rom = font_rom();
    std::ranges::fill(rom.subspan(kFontBlankGlyph, kGlyphLines), 0);
    for (u32 code = 0; code < kAnkCodeCount; ++code) {
        for (u32 line = 0; line < kGlyphLines; ++line) {
            rom[font_ank_offset(kFontBlocks16, code) + line] = block_pattern(code, line / 4);
        }
        for (u32 line = 0; line < kAnk8Lines; ++line) {
            // The patterns fill the second 8 bytes of a code's 16, which fontrom_put_ank8 skips,
            // so they outlast a change of font.
            rom[font_ank_offset(kFontAnk8, code) + kAnk8Lines + line] = block_pattern(code, line / 2);
        }
    }
}

void fontrom_clear_kanji() {
    const UserGlyphs kept = fontrom_get_user_glyphs();
    // The range ends where the single-byte areas begin, so those are kept.
    std::ranges::fill(font_rom().first(kFontAnk16), 0);
    fontrom_put_user_glyphs(kept);
}

void fontrom_put_ank8(std::span<const u8> glyphs, u32 first_code) {
    for (u32 i = 0; i < glyphs.size() / kAnk8Lines; ++i) {
        // Glyphs are 8 bytes apart in the source but 16 in the ROM, so they cannot be copied in
        // one piece as in fontrom_put_ank16.
        put_bytes(font_ank_offset(kFontAnk8, first_code + i), glyphs.subspan(i * kAnk8Lines, kAnk8Lines));
    }
}

void fontrom_put_ank16(std::span<const u8> glyphs, u32 first_code) {
    put_bytes(font_ank_offset(kFontAnk16, first_code), glyphs);
}

void fontrom_put_kanji(u32 row, u32 cell, std::span<const u8> lines) {
    const std::span<u8> glyph = font_rom().subspan(font_kanji_offset(row, cell));
    for (u32 line = 0; line < kGlyphLines; ++line) {
        glyph[line] = lines[2 * line];
        glyph[kFontRightHalf + line] = lines[2 * line + 1];
    }
}

void fontrom_put_builtin_ank() {
    fontrom_put_ank8(kBuiltinAnk8, 0);
    for (u32 line = 0; line < kAnkCodeCount * kGlyphLines; ++line) {
        font_rom()[kFontAnk16 + line] = kBuiltinAnk8[line / 2];
    }
}

void fontrom_put_ank16_controls() {
    fontrom_put_ank16(kBuiltinControls, 0);
}

void fontrom_put_ank16_graphics() {
    fontrom_put_ank16(kBuiltinLowGraphics, kFirstLowGraphic);
    fontrom_put_ank16(kBuiltinHighGraphics, kFirstHighGraphic);
}

void fontrom_put_builtin_kanji() {
    for (u32 row = kFirstHalfWidthRow; row <= kLastHalfWidthRow; ++row) {
        fontrom_put_halfwidth_row(row);
    }
    fontrom_put_row0c();
}

UserGlyphs fontrom_get_user_glyphs() {
    // Needs no clearing first, as 256 pieces of 32 bytes fill the 8192 exactly.
    UserGlyphs glyphs;
    for (u32 position = 0; position < glyphs.size(); position += kUserRowsSize) {
        std::ranges::copy(user_rows_at(position), glyphs.begin() + position);
    }
    return glyphs;
}

void fontrom_put_user_glyphs(const UserGlyphs& glyphs) {
    for (u32 position = 0; position < glyphs.size(); position += kUserRowsSize) {
        std::copy_n(glyphs.begin() + position, kUserRowsSize, user_rows_at(position).begin());
    }
}

}  // namespace mge
