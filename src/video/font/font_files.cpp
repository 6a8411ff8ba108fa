// The order in which fonts are looked for, and the loaders of ROM dumps. Only "FONT.ROM" is this machine's
// own. The others come from other machines of its time: each has its own order of glyphs, and lacks some
// characters that the built-in glyphs then supply.

#include "video/font/font_files.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/host_file.h"
#include "video/font/font_rom.h"

namespace mge {

namespace {

using FileBytes = std::span<const u8>;

// Fills the character generator from a chain of font files that share one mask of the parts still
// missing. fontrom_load blanks the kanji, lays down the built-in single-byte glyphs, then runs the
// loader of the named file and after it those for the program directory. The take_ helpers claim a
// part in the mask before they write it, so an earlier file wins over a later one. For layouts
// unlike this machine's, a GlyphOrder function turns row and cell into a glyph number. The host's
// font is drawn only for what is then left, and built-in glyphs close the last gaps.
constexpr FontPartMask kFontPartsAnk = kFontPartAnk8 | kFontPartsAnk16;

// "FONT.ROM" and the files that go together.
constexpr std::string_view kFontRomName = "FONT.ROM";
constexpr std::string_view kKanji1Name = "KANJI1.ROM";
constexpr std::string_view kKanji2Name = "KANJI2.ROM";
constexpr std::string_view kPc88Name = "PC88.FNT";
constexpr std::string_view kSubsysName = "SUBSYS_C.ROM";
constexpr std::string_view kKanjiName = "KANJI.ROM";
constexpr std::string_view kFnt0808Name = "FNT0808.X1";
constexpr std::string_view kFnt0816Name = "FNT0816.X1";
constexpr std::string_view kFnt1616Name = "FNT1616.X1";

constexpr std::size_t kAnk8SetSize = kAnkCodeCount * kAnk8Lines;
constexpr std::size_t kAnk16SetSize = kAnkCodeCount * kGlyphLines;
// 4096 glyphs of 32 bytes are 128 KB, or 128 runs of 32 glyphs. The chip orders below stay under
// run 128, so their glyph numbers fit the file.
constexpr std::size_t kKanjiRomSize = 4096 * kKanjiGlyphSize;

// The first `size` bytes of the file, if it has that many and is of use: one of its `parts` is missing.
std::optional<std::vector<u8>> read_font_file(std::string_view path, std::size_t size, FontPartMask parts) {
    // With no part wanted the handle stays null, and takes the same way out as a file that did not
    // open.
    const HostFile file = parts != 0 ? hf_open_read(path) : nullptr;
    if (!file) {
        return std::nullopt;
    }
    std::vector<u8> bytes(size);
    // A short read rejects the whole file, so callers may cut subspans up to `size` without
    // checking again. Bytes after `size` are ignored.
    if (hf_read(file, bytes) != size) {
        return std::nullopt;
    }
    return bytes;
}

// Cuts off only the file name, so "roms/KANJI2.ROM" leaves "roms/" for `name` to be joined to. Any
// file of a set can thus stand for the whole set.
Path beside(std::string_view path, std::string_view name) {
    return path_join(path.substr(0, path.size() - path_file_name(path).size()), name);
}

// --- Single-byte characters

struct CodeRange {
    u32 first;
    u32 count;

    // `set` must begin with the glyph of code 0. With 8 lines, kLetters gives 300h bytes from
    // offset 100h.
    [[nodiscard]] FileBytes glyphs_in(FileBytes set, u32 lines) const {
        return set.subspan(first * lines, count * lines);
    }
};

constexpr CodeRange kLowCodes = {0x00, 0x80};
constexpr CodeRange kHighCodes = {0x80, 0x80};
constexpr CodeRange kLetters = {0x20, 0x60};
constexpr CodeRange kKatakana = {0xA0, 0x40};

// Sets that agree with this machine's in every code.
void take_whole_ank(FileBytes ank8, FileBytes ank16, FontPartMask& missing) {
    if (font_claim_part(missing, kFontPartAnk8)) {
        // Callers may pass a span that runs on into other data, and fontrom_put_ank8 writes as
        // many glyphs as it is given, so the set is cut to 256 glyphs here.
        fontrom_put_ank8(ank8.first(kAnk8SetSize), 0);
    }
    if (font_claim_part(missing, kFontPartAnk16Low)) {
        fontrom_put_ank16(kLowCodes.glyphs_in(ank16, kGlyphLines), kLowCodes.first);
    }
    if (font_claim_part(missing, kFontPartAnk16High)) {
        fontrom_put_ank16(kHighCodes.glyphs_in(ank16, kGlyphLines), kHighCodes.first);
    }
}

// Sets that agree only in the letters and the katakana.
void take_jis_ank8(FileBytes set, FontPartMask& missing) {
    // The codes outside the two ranges keep the glyphs of fontrom_put_builtin_ank, which
    // fontrom_load writes before it calls a loader.
    if (font_claim_part(missing, kFontPartAnk8)) {
        fontrom_put_ank8(kLetters.glyphs_in(set, kAnk8Lines), kLetters.first);
        fontrom_put_ank8(kKatakana.glyphs_in(set, kAnk8Lines), kKatakana.first);
    }
}

void take_jis_ank16(FileBytes set, FontPartMask& missing) {
    if (font_claim_part(missing, kFontPartAnk16Low)) {
        fontrom_put_ank16(kLetters.glyphs_in(set, kGlyphLines), kLetters.first);
        // The set's own glyphs below 20h are passed over. The part is claimed as a whole, so the
        // built-in controls must be put in here: no later step would do it.
        fontrom_put_ank16_controls();
    }
    if (font_claim_part(missing, kFontPartAnk16High)) {
        // Only A0h-DFh come from the file. The built-in graphics go in from 80h and from E0h, on
        // either side of them.
        fontrom_put_ank16(kKatakana.glyphs_in(set, kGlyphLines), kKatakana.first);
        fontrom_put_ank16_graphics();
    }
}

// "KANJI.ROM" has its half-width letters in the left halves of full-size glyphs.
void take_kanji_rom_letters(FileBytes file, FontPartMask& missing) {
    // 736 is 23 runs of 32 glyphs, so code 20h is glyph 768, the first of run 24. That is just
    // past the runs 0-23 that kanji_rom_order uses for symbols.
    constexpr u32 kGlyphOfCode0 = 736;
    if (!font_claim_part(missing, kFontPartAnk16Low)) {
        return;
    }
    for (u32 code = kLetters.first; code <= '~'; ++code) {
        for (u32 line = 0; line < kGlyphLines; ++line) {
            // Two bytes make a line and the even one is the left half. For 'A' (41h) the glyph is
            // 736 + 65 = 801, and its lines are the even bytes from 801 * 32 = 25632 on.
            font_rom()[font_ank_offset(kFontAnk16, code) + line] =
                file[(kGlyphOfCode0 + code) * kKanjiGlyphSize + 2 * line];
        }
    }
    fontrom_put_ank16_controls();
}

// --- Two-byte characters

// Which glyph of a file a character is; nothing when the file lacks it.
using GlyphNumber = std::optional<u32>;
using GlyphOrder = GlyphNumber (*)(u32 row, u32 cell);

constexpr u32 kLastSymbolRow = 0x07;
constexpr u32 kFirstKanjiRow = 0x10;

// Kanji ROM chips split a row into three runs of 32 cells, and scatter the runs. They are numbered 1-3.
constexpr u32 run_of(u32 cell) {
    // Cells 21h-7Eh give 1 to 3. Run 0 would hold cells below 20h, which no caller asks for.
    return cell / 32;
}

constexpr u32 glyph_in_run(u32 run_number, u32 cell) {
    return run_number * 32 + cell % 32;
}

// Symbols take runs 8-31 and kanji runs 32-127. Row 01h, cell 21h is run 8 + 1 = 9, glyph 289; row
// 10h, cell 21h is run 32 + 16 = 48, glyph 1537. Rows 20h-2Fh wrap to the start of each block of
// 32 runs, ahead of rows 10h-1Fh.
GlyphNumber kanji1_order(u32 row, u32 cell) {
    if (row <= kLastSymbolRow) {
        return glyph_in_run(8 * run_of(cell) + row, cell);
    }
    if (row >= kFirstKanjiRow) {
        return glyph_in_run(32 * run_of(cell) + row % 32, cell);
    }
    return std::nullopt;
}

// Expects rows from 30h on, as a smaller row would wrap below zero. Rows 30h-4Fh fill runs 32-127,
// and the four rows from 50h use the space below: row 50h, cell 21h is run 8, glyph 257. Rows 54h
// and 55h are not in the file.
GlyphNumber kanji2_order(u32 row, u32 cell) {
    if (row < 0x50) {
        return glyph_in_run(32 * run_of(cell) + row - 0x30, cell);
    }
    if (row <= 0x53) {
        return glyph_in_run(8 * run_of(cell) + row - 0x50, cell);
    }
    return std::nullopt;
}

GlyphNumber kanji_rom_order(u32 row, u32 cell) {
    // Indexed by run_of: cells 40h-5Fh start at run 16 and cells 60h-7Eh at run 8, so the last two
    // are swapped. Entry 0 only fills the place of the run that is not used.
    constexpr std::array<u32, 4> kSymbolRuns = {0, 0, 16, 8};
    if (row <= kLastSymbolRow) {
        return glyph_in_run(kSymbolRuns[run_of(cell)] + row, cell);
    }
    if (row >= kFirstKanjiRow) {
        // Rows 10h-1Fh take runs 32-79 in three blocks of 16. Rows 20h-2Fh are moved up by 32 more
        // to follow them in runs 80-127; without that they would land on the second block.
        return glyph_in_run(16 * run_of(cell) + (row < 0x20 ? row : row + 32), cell);
    }
    return std::nullopt;
}

GlyphNumber shift_jis_order(u32 row, u32 cell) {
    struct Stretch {
        u32 first;
        u32 last;
        u32 bias;
    };
    // The biases close the gaps between the stretches: 84BFh gives 37Fh and 8890h gives 380h,
    // 9FFFh gives 1AEFh and E040h gives 1AF0h. The last glyph is 255Fh.
    constexpr std::array<Stretch, 3> kStretches = {
        {{0x8140, 0x84BF, 0x8140}, {0x8890, 0x9FFF, 0x8510}, {0xE040, 0xEAAF, 0xC550}}};
    const u32 code = jis_to_sjis(make_word(cell, row + kJisRowBias));
    for (const Stretch& stretch : kStretches) {
        if (code >= stretch.first && code <= stretch.last) {
            return code - stretch.bias;
        }
    }
    return std::nullopt;
}

// Row after row, without the empty ones between symbols and kanji.
GlyphNumber cgrom_order(u32 row, u32 cell) {
    constexpr u32 kGlyphCount = 7148;  // ends after four cells of row 54h
    if (row > kLastSymbolRow && row < kFirstKanjiRow) {
        return std::nullopt;
    }
    // Symbol rows 01h-07h take places 0-6, and row 10h starts at place 8. Row 54h has 76 rows
    // before it, 76 * 94 = 7144 glyphs, so its first four cells reach the limit of 7148.
    const u32 rows_before = row <= kLastSymbolRow ? row - 1 : row - 8;
    const u32 number = rows_before * kJisCellsPerRow + cell - kFirstJisCell;
    return number < kGlyphCount ? GlyphNumber(number) : std::nullopt;
}

// `file` must be long enough for the glyph numbers that `order` returns. Characters without a
// number are left as they are, which is blank after fontrom_clear_kanji.
void take_foreign_kanji(FileBytes file, GlyphOrder order, const FontRows& rows, FontPartMask& missing) {
    if (!font_claim_part(missing, rows.part)) {
        return;
    }
    for (u32 row = rows.first; row <= rows.last; ++row) {
        for (u32 cell = kFirstJisCell; cell <= kLastJisCell; ++cell) {
            if (const GlyphNumber number = order(row, cell)) {
                fontrom_put_kanji(row, cell, file.subspan(*number * kKanjiGlyphSize, kKanjiGlyphSize));
            }
        }
    }
    // The half-width rows and the rules count as part of level 1. The orders give no glyph for
    // rows 09h-0Ch, so this overwrites nothing from the file.
    if (rows.part == kFontPartLevel1) {
        fontrom_put_builtin_kanji();
    }
}

// "FONT.ROM" has 96 cells a row, each with its left half before its right half.
constexpr u32 kFontRomFirstCell = 0x20;
constexpr u32 kFontRomRowSize = (kFontCellCount - kFontRomFirstCell) * kKanjiGlyphSize;
constexpr u32 kFontRomLastRow = 0x5C;

void take_font_rom_kanji(FileBytes file, const FontRows& rows, FontPartMask& missing) {
    if (!font_claim_part(missing, rows.part)) {
        return;
    }
    // The extension rows go on to 5Fh but the file ends with 5Ch, so the range is cut to stay
    // inside it.
    for (u32 row = rows.first; row <= std::min(rows.last, kFontRomLastRow); ++row) {
        // The single-byte sets before the kanji take 800h + 1000h bytes, which is two rows of
        // C00h. Row 01h therefore starts at 2 * C00h = 1800h.
        FileBytes glyphs = file.subspan((row + 1) * kFontRomRowSize);
        for (u32 cell = kFontRomFirstCell; cell < kFontCellCount; ++cell) {
            for (const u32 half : {0U, kFontRightHalf}) {
                // The halves are stored whole, one after the other, so they are copied directly;
                // fontrom_put_kanji expects left and right bytes in turn.
                std::ranges::copy(glyphs.first(kGlyphLines),
                                  &font_rom()[font_kanji_offset(row, cell) + half]);
                glyphs = glyphs.subspan(kGlyphLines);
            }
        }
    }
}

// Starts the chain with everything missing. Kind None, which gets here only when forced, loads
// nothing and leaves the work to the program directory.
FontPartMask load_kind(FontFileKind kind, std::string_view path) {
    switch (kind) {
        case FontFileKind::Bmp:
            return fontrom_load_bmp(path, kFontNothingLoaded);
        case FontFileKind::FontRom:
            return fontrom_load_font_rom(path, kFontNothingLoaded);
        case FontFileKind::Kanji12:
            return fontrom_load_kanji12(path, kFontNothingLoaded);
        case FontFileKind::KanjiRom:
            return fontrom_load_kanji_rom(path, kFontNothingLoaded);
        case FontFileKind::Fnt:
            return fontrom_load_fnt(path, kFontNothingLoaded);
        case FontFileKind::CgRom:
            return fontrom_load_cgrom(path, kFontNothingLoaded);
        case FontFileKind::None:
            break;
    }
    return kFontNothingLoaded;
}

}  // namespace

FontPartMask fontrom_load_font_rom(std::string_view path, FontPartMask missing) {
    // Row 5Ch starts at 5Dh * C00h, so its end is 5Eh * C00h = 288768 bytes.
    constexpr std::size_t kFileSize = (kFontRomLastRow + 2) * kFontRomRowSize;
    if (const auto file = read_font_file(path, kFileSize, missing & (kFontPartAnk8 | kFontPartsOfBmp))) {
        take_whole_ank(*file, FileBytes(*file).subspan(kAnk8SetSize), missing);
        for (const FontRows& rows : {kFontLevel1Rows, kFontLevel2Rows, kFontExtensionRows}) {
            take_font_rom_kanji(*file, rows, missing);
        }
    }
    return missing;
}

FontPartMask fontrom_load_kanji12(std::string_view path, FontPartMask missing) {
    if (const auto file = read_font_file(beside(path, kKanji1Name), kKanjiRomSize,
                                         missing & (kFontPartsAnk | kFontPartLevel1))) {
        // This file has the 8x16 set first and the 8x8 set after it, the reverse of "FONT.ROM" and
        // "PC88.FNT".
        take_whole_ank(FileBytes(*file).subspan(kAnk16SetSize), *file, missing);
        take_foreign_kanji(*file, kanji1_order, kFontLevel1Rows, missing);
    }
    if (const auto file =
            read_font_file(beside(path, kKanji2Name), kKanjiRomSize, missing & kFontPartLevel2)) {
        take_foreign_kanji(*file, kanji2_order, kFontLevel2Rows, missing);
    }
    // Comes after "KANJI1.ROM", so it is read only when that file did not supply the single-byte
    // sets.
    if (const auto file =
            read_font_file(beside(path, kPc88Name), kAnk8SetSize + kAnk16SetSize, missing & kFontPartsAnk)) {
        take_whole_ank(*file, FileBytes(*file).subspan(kAnk8SetSize), missing);
    }
    return missing;
}

FontPartMask fontrom_load_kanji_rom(std::string_view path, FontPartMask missing) {
    if (const auto file = read_font_file(beside(path, kSubsysName), kAnk8SetSize, missing & kFontPartAnk8)) {
        take_jis_ank8(*file, missing);
    }
    // Only codes 00h-7Fh and level 1 can come from this file. The upper 8x16 codes and level 2
    // stay in the mask for later files.
    if (const auto file = read_font_file(beside(path, kKanjiName), kKanjiRomSize,
                                         missing & (kFontPartAnk16Low | kFontPartLevel1))) {
        take_kanji_rom_letters(*file, missing);
        take_foreign_kanji(*file, kanji_rom_order, kFontLevel1Rows, missing);
    }
    return missing;
}

FontPartMask fontrom_load_fnt(std::string_view path, FontPartMask missing) {
    // The 2560h glyphs that shift_jis_order can number, at 32 bytes each.
    constexpr std::size_t kKanjiFileSize = 0x4AC00;
    if (const auto file = read_font_file(beside(path, kFnt0808Name), kAnk8SetSize, missing & kFontPartAnk8)) {
        take_jis_ank8(*file, missing);
    }
    if (const auto file =
            read_font_file(beside(path, kFnt0816Name), kAnk16SetSize, missing & kFontPartsAnk16)) {
        take_jis_ank16(*file, missing);
    }
    if (const auto file = read_font_file(beside(path, kFnt1616Name), kKanjiFileSize,
                                         missing & (kFontPartLevel1 | kFontPartLevel2))) {
        take_foreign_kanji(*file, shift_jis_order, kFontLevel1Rows, missing);
        take_foreign_kanji(*file, shift_jis_order, kFontLevel2Rows, missing);
    }
    return missing;
}

FontPartMask fontrom_load_cgrom(std::string_view path, FontPartMask missing) {
    constexpr std::size_t kAnk8Start = 0x3A000;
    constexpr std::size_t kAnk16Start = kAnk8Start + kAnk8SetSize;
    if (const auto file = read_font_file(path, kAnk16Start + kAnk16SetSize, missing)) {
        take_jis_ank8(FileBytes(*file).subspan(kAnk8Start), missing);
        take_jis_ank16(FileBytes(*file).subspan(kAnk16Start), missing);
        take_foreign_kanji(*file, cgrom_order, kFontLevel1Rows, missing);
        take_foreign_kanji(*file, cgrom_order, kFontLevel2Rows, missing);
    }
    return missing;
}

// Looks at the name alone, without regard to case, and does not open the file. Naming one file of
// a set selects the loader of the whole set.
FontFileKind fontrom_kind_of(std::string_view path) {
    using enum FontFileKind;
    constexpr std::array<std::pair<std::string_view, FontFileKind>, 10> kKinds = {{
        {kFontRomName, FontRom},
        {kPc88Name, Kanji12},
        {kKanji1Name, Kanji12},
        {kKanji2Name, Kanji12},
        {kSubsysName, KanjiRom},
        {kKanjiName, KanjiRom},
        {kFnt0808Name, Fnt},
        {kFnt0816Name, Fnt},
        {kFnt1616Name, Fnt},
        {"CGROM.DAT", CgRom},
    }};
    for (const auto& [name, kind] : kKinds) {
        if (str_equal_nocase(path_file_name(path), name)) {
            return kind;
        }
    }
    return str_equal_nocase(path_extension(path), "bmp") ? Bmp : None;
}

FontFileKind fontrom_load(std::string_view path, bool force) {
    const FontFileKind kind = fontrom_kind_of(path);
    // Leaves before anything is written, so the font in use stays.
    if (kind == FontFileKind::None && !force) {
        return kind;
    }
    // These two must come before the loaders: glyphs that a new font lacks would otherwise show
    // those of the font before, and loaders that fill only some codes rely on the built-in ones
    // beneath.
    fontrom_clear_kanji();
    fontrom_put_builtin_ank();

    FontPartMask missing = load_kind(kind, path);
    missing = fontrom_load_bmp(hf_program_path("FONT.BMP"), missing);
    missing = fontrom_load_font_rom(hf_program_path(kFontRomName), missing);
    // Only the directory of this path counts; the loader tries "KANJI1.ROM" and "KANJI2.ROM" there
    // as well.
    missing = fontrom_load_kanji12(hf_program_path(kPc88Name), missing);
    // A missing 8x8 set alone does not lead here, as the built-in one is already in place. With
    // "KANJI1.ROM" and "KANJI2.ROM" loaded the mask is E0h, and the extension bit 20h still does.
    if ((missing & kFontPartsOfBmp) != 0) {
        // A font file that loads is kept as it stands. One that does not load whole, cut short or damaged,
        // would leave the kanji blank for as long as it is there, and is drawn anew like a missing one.
        const Path generated = hf_program_path("font.tmp");
        FontPartMask after = fontrom_load_bmp(generated, missing);
        // An unchanged mask means that the file filled nothing.
        if (after == missing) {
            fontrom_make_tmp(generated);
            after = fontrom_load_bmp(generated, missing);
        }
        missing = after;
    }
    // A host without a Japanese font gives no "font.tmp"; what is built in still shows then.
    if (font_claim_part(missing, kFontPartAnk16Low)) {
        fontrom_put_ank16_controls();
    }
    if (font_claim_part(missing, kFontPartAnk16High)) {
        fontrom_put_ank16_graphics();
    }
    // Level 2 and the extension have no built-in glyphs, so they stay blank if still missing.
    if (font_claim_part(missing, kFontPartLevel1)) {
        fontrom_put_builtin_kanji();
    }
    return kind;
}

}  // namespace mge
