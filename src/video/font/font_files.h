// Fills the character generator from font files. Several layouts are understood; each loader supplies only
// what is still missing, and what no file supplies is drawn once from the host's font and kept as "font.tmp".

#pragma once

#include <string_view>

#include "base/types.h"

namespace mge {

// The parts of FontRom that are still missing.
using FontPartMask = u8;
constexpr FontPartMask kFontPartAnk8 = 0x01;
constexpr FontPartMask kFontPartAnk16Low = 0x02;   // codes 00h-7Fh
constexpr FontPartMask kFontPartAnk16High = 0x04;  // codes 80h-FFh
constexpr FontPartMask kFontPartLevel1 = 0x08;     // symbols and the common kanji
constexpr FontPartMask kFontPartLevel2 = 0x10;
constexpr FontPartMask kFontPartExtension = 0x20;
constexpr FontPartMask kFontNothingLoaded = 0xFF;

constexpr FontPartMask kFontPartsAnk16 = kFontPartAnk16Low | kFontPartAnk16High;
constexpr FontPartMask kFontPartsOfBmp =
    kFontPartsAnk16 | kFontPartLevel1 | kFontPartLevel2 | kFontPartExtension;

// True when the part was missing: it is then the caller's to fill.
constexpr bool font_claim_part(FontPartMask& missing, FontPartMask part) {
    const bool was_missing = (missing & part) != 0;
    missing &= ~part;
    return was_missing;
}

struct FontRows {
    FontPartMask part;
    u32 first;
    u32 last;
};
constexpr FontRows kFontLevel1Rows = {kFontPartLevel1, 0x01, 0x2F};
constexpr FontRows kFontLevel2Rows = {kFontPartLevel2, 0x30, 0x55};
constexpr FontRows kFontExtensionRows = {kFontPartExtension, 0x58, 0x5F};

enum class FontFileKind : u8 { None, Bmp, FontRom, Kanji12, KanjiRom, Fnt, CgRom };

FontFileKind fontrom_kind_of(std::string_view path);

// Loads the named font, then whatever the program directory has. Unless `force` is set, a name of no known
// kind changes nothing.
FontFileKind fontrom_load(std::string_view path, bool force);

// Each returns the mask without the parts that it filled. A missing, short or malformed file fills none.
FontPartMask fontrom_load_bmp(std::string_view path, FontPartMask missing);
FontPartMask fontrom_load_font_rom(std::string_view path, FontPartMask missing);
FontPartMask fontrom_load_cgrom(std::string_view path, FontPartMask missing);
// These read their set of files from the directory of `path`.
FontPartMask fontrom_load_kanji12(std::string_view path, FontPartMask missing);
FontPartMask fontrom_load_kanji_rom(std::string_view path, FontPartMask missing);
FontPartMask fontrom_load_fnt(std::string_view path, FontPartMask missing);

// Writes a BMP font drawn from the host's font, whole or not at all. Without a Japanese font there is none.
void fontrom_make_tmp(std::string_view path);

}  // namespace mge
