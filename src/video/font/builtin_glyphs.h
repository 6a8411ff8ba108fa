// The built-in glyphs, as the build makes them from the sheets in assets/glyphs.

#pragma once

#include "video/font/font_rom.h"

namespace mge {

// Embeds the glyph sheets as constant byte tables and hands out views of code groups or single
// glyphs. Each table's length is checked at build time against the counts that the indexing relies
// on, so a sheet of the wrong length stops the build.
constexpr u32 kAnkGroupSize = 32;  // codes: the controls, and each run of graphic characters
constexpr u32 kRuleCount = 76;

inline constexpr u8 kBuiltinAnk8[] = {
#include "glyphs_ank8.inc"
};
static_assert(sizeof kBuiltinAnk8 == kAnkCodeCount * kAnk8Lines);

inline constexpr u8 kBuiltinControls[] = {
#include "glyphs_ank16_controls.inc"
};
static_assert(sizeof kBuiltinControls == kAnkGroupSize * kGlyphLines);

inline constexpr u8 kBuiltinGraphics[] = {
#include "glyphs_ank16_graphics.inc"
};
static_assert(sizeof kBuiltinGraphics == 2 * kAnkGroupSize * kGlyphLines);

inline constexpr u8 kBuiltinHalfWidth[] = {
#include "glyphs_halfwidth.inc"
};
static_assert(sizeof kBuiltinHalfWidth == 3 * kJisCellsPerRow * kGlyphLines);

inline constexpr u8 kBuiltinRules[] = {
#include "glyphs_rules.inc"
};
static_assert(sizeof kBuiltinRules == kRuleCount * kKanjiGlyphSize);

constexpr auto kBuiltinLowGraphics = std::span(kBuiltinGraphics).first<kAnkGroupSize * kGlyphLines>();
constexpr auto kBuiltinHighGraphics = std::span(kBuiltinGraphics).last<kAnkGroupSize * kGlyphLines>();

// Row and cell must be in range, since a row before the first would wrap round. The first cell of
// the second row is glyph kJisCellsPerRow. One byte a line makes FontPicture::put fill the left
// place only.
constexpr std::span<const u8> builtin_half_width_glyph(u32 row, u32 cell) {
    const u32 number = (row - kFirstHalfWidthRow) * kJisCellsPerRow + cell - kFirstJisCell;
    return std::span(kBuiltinHalfWidth).subspan(number * kGlyphLines, kGlyphLines);
}

// Two bytes a line, left then right, unlike font ROM, which keeps the halves kFontRightHalf apart.
constexpr std::span<const u8> builtin_rule_glyph(u32 number) {
    return std::span(kBuiltinRules).subspan(number * kKanjiGlyphSize, kKanjiGlyphSize);
}

}  // namespace mge
