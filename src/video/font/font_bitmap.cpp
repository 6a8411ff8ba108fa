// Fonts as a picture: a black and white BMP file of 2048 x 2048 dots. The single-byte characters run along
// its top; below, each row of two-byte characters is a column of the picture and each cell a band of 16
// lines. This file reads such a picture, and draws one from the host's font.

#include <algorithm>
#include <string>
#include <vector>

#include "base/bmp.h"
#include "base/glyph.h"
#include "base/host_file.h"
#include "video/font/builtin_glyphs.h"
#include "video/font/font_files.h"
#include "video/font/font_rom.h"

namespace mge {

namespace {

constexpr s32 kPictureSize = 2048;
constexpr u32 kPictureStride = kPictureSize / 8;
constexpr u32 kPictureBytes = kPictureStride * kPictureSize;
constexpr std::size_t kBmpImageSizeField = 20;  // of the info header

struct BmpHeaders {
    std::array<u8, kBmpFileHeaderSize> file;
    std::array<u8, kBmpInfoHeaderSize> info;
};

// The picture is a grid of places of 8 x 16 dots. The file has it bottom-up and black on white.
struct FontPicture {
    std::vector<u8> pixels = std::vector<u8>(kPictureBytes, 0xFF);

    static u32 index(u32 column, u32 band, u32 line) {
        return (kPictureSize - 1 - band * kGlyphLines - line) * kPictureStride + column;
    }

    void copy_to_rom(u32 column, u32 band, u32 offset) const {
        for (u32 line = 0; line < kGlyphLines; ++line) {
            font_rom()[offset + line] = ~pixels[index(column, band, line)];
        }
    }

    // A glyph of 16 lines of one byte, or of two for two places side by side.
    void put(u32 column, u32 band, std::span<const u8> glyph) {
        const u32 width = glyph.size() / kGlyphLines;
        for (u32 i = 0; i < glyph.size(); ++i) {
            pixels[index(column + i % width, band, i / width)] = ~glyph[i];
        }
    }

    void put_ank(u32 first_code, std::span<const u8> glyphs) {
        for (u32 i = 0; i < glyphs.size() / kGlyphLines; ++i) {
            put(first_code + i, 0, glyphs.subspan(i * kGlyphLines, kGlyphLines));
        }
    }

    void put_kanji(u32 row, u32 cell, std::span<const u8> glyph) { put(2 * row, cell, glyph); }
};

// --- Reading

std::optional<FontPicture> read_picture(std::string_view path) {
    const HostFile file = hf_open_read(path);
    BmpHeaders headers{};
    if (!file || !hf_read_at(file, 0, bytes_of(headers)) || headers.file[0] != 'B' ||
        headers.file[1] != 'M') {
        return std::nullopt;
    }
    const std::optional<BmpInfo> info = bmp_read_info_header(headers.info);
    if (!info || info->width != kPictureSize || info->height != kPictureSize || info->bits_per_pixel != 1 ||
        load_le<u32>(&headers.info[kBmpImageSizeField]) != kPictureBytes) {
        return std::nullopt;
    }
    FontPicture picture;
    if (!hf_read_at(file, load_le<u32>(&headers.file[kBmpPixelOffsetField]), picture.pixels)) {
        return std::nullopt;
    }
    return picture;
}

void take_ank(const FontPicture& picture, FontPartMask part, u32 first_code, FontPartMask& missing) {
    if (font_claim_part(missing, part)) {
        for (u32 code = first_code; code < first_code + kAnkCodeCount / 2; ++code) {
            picture.copy_to_rom(code, 0, font_ank_offset(kFontAnk16, code));
        }
    }
}

void take_kanji(const FontPicture& picture, const FontRows& rows, FontPartMask& missing) {
    if (!font_claim_part(missing, rows.part)) {
        return;
    }
    for (u32 cell = 1; cell < kFontCellCount; ++cell) {
        for (u32 row = rows.first; row <= rows.last; ++row) {
            picture.copy_to_rom(2 * row, cell, font_kanji_offset(row, cell));
            picture.copy_to_rom(2 * row + 1, cell, font_kanji_offset(row, cell) + kFontRightHalf);
        }
    }
}

// --- Drawing

struct JisRange {
    u16 first;
    u16 last;
};

// The codes at which this machine has no character, or a built-in one.
constexpr JisRange kUndrawnCodes[] = {
    {0x222F, 0x232F}, {0x233A, 0x2340}, {0x235B, 0x2360}, {0x237B, 0x237E}, {0x2474, 0x247E},
    {0x2577, 0x257E}, {0x2639, 0x2640}, {0x2659, 0x267E}, {0x2742, 0x2750}, {0x2772, 0x2C7E},
    {0x2D3F, 0x2D3F}, {0x2D57, 0x2D5E}, {0x2D7D, 0x2F7E}, {0x4F54, 0x4F7E}, {0x7421, 0x787E},
    {0x7C6F, 0x7C70}, {0x7D21, 0x7F7E},
};

// The machine has the kanji of the 1978 standard, the host those of 1983, which made these pairs change
// places.
constexpr std::pair<u16, u16> kExchangedCodes[] = {
    // A simpler form took the code, and the old form moved to the end of the table.
    {0x3646, 0x7421},
    {0x4B6A, 0x7422},
    {0x4D5A, 0x7423},
    {0x596A, 0x7424},
    // Two forms of a character swapped levels.
    {0x724D, 0x3033},
    {0x7274, 0x3229},
    {0x695A, 0x3342},
    {0x5978, 0x3349},
    {0x635E, 0x3376},
    {0x5E75, 0x3443},
    {0x6B5D, 0x3452},
    {0x7074, 0x375B},
    {0x6268, 0x395C},
    {0x6922, 0x3C49},
    {0x7057, 0x3F59},
    {0x6C4D, 0x4128},
    {0x5464, 0x445B},
    {0x626A, 0x4557},
    {0x5B6D, 0x456E},
    {0x5E39, 0x4573},
    {0x6D6E, 0x4676},
    {0x6A24, 0x4768},
    {0x5B58, 0x4930},
    {0x5056, 0x4B79},
    {0x692E, 0x4C79},
    {0x6446, 0x4F36},
};

bool is_drawn(u16 jis) {
    return std::ranges::none_of(kUndrawnCodes,
                                [jis](JisRange range) { return jis >= range.first && jis <= range.last; });
}

u16 host_code_of(u16 jis) {
    for (const auto& [one, other] : kExchangedCodes) {
        if (jis == one || jis == other) {
            return jis == one ? other : one;
        }
    }
    return jis;
}

// The host's glyph of a Shift-JIS character, as 16 lines of as many bytes as the character has.
template <std::size_t Width>
std::array<u8, Width * kGlyphLines> host_glyph(GlyphRenderer& renderer,
                                               const std::array<u8, Width>& character) {
    std::array<u8, Width * kGlyphLines> lines{};
    const GlyphBitmap* glyph =
        glyph_get(renderer, str_from_ansi(std::string(character.begin(), character.end())));
    if (glyph == nullptr) {
        return lines;
    }
    for (int y = 0; y < std::min<int>(glyph->height, kGlyphLines); ++y) {
        for (int x = 0; x < std::min<int>(glyph->width, Width * 8); ++x) {
            lines[y * Width + x / 8] |= glyph->coverage[y * glyph->width + x] != 0 ? 0x80 >> x % 8 : 0;
        }
    }
    return lines;
}

void fontrom_draw_host_ank(FontPicture& picture, GlyphRenderer& renderer, u8 first, u8 end) {
    for (u8 code = first; code < end; ++code) {
        picture.put_ank(code, host_glyph<1>(renderer, {code}));
    }
}

// False when the host has not a single one of them.
bool fontrom_draw_host_kanji(FontPicture& picture, GlyphRenderer& renderer) {
    bool any_ink = false;
    for (u32 row = kFontLevel1Rows.first; row <= kFontExtensionRows.last; ++row) {
        for (u32 cell = kFirstJisCell; cell <= kLastJisCell; ++cell) {
            const u16 jis = make_word(cell, row + kJisRowBias);
            if (is_drawn(jis)) {
                const u16 code = jis_to_sjis(host_code_of(jis));
                const auto glyph = host_glyph<2>(renderer, {high_byte(code), low_byte(code)});
                picture.put_kanji(row, cell, glyph);
                any_ink = any_ink || std::ranges::max(glyph) != 0;
            }
        }
    }
    return any_ink;
}

void draw_builtin_glyphs(FontPicture& picture) {
    picture.put_ank(0, kBuiltinControls);
    picture.put_ank(kFirstLowGraphic, kBuiltinLowGraphics);
    picture.put_ank(kFirstHighGraphic, kBuiltinHighGraphics);
    for (u32 row = kFirstHalfWidthRow; row <= kLastHalfWidthRow; ++row) {
        for (u32 cell = kFirstJisCell; cell <= kLastJisCell; ++cell) {
            picture.put_kanji(row, cell, builtin_half_width_glyph(row, cell));
        }
    }
    for (u32 number = 0; number < kRuleCount; ++number) {
        picture.put_kanji(kRulesRow, kFirstRulesCell + number, builtin_rule_glyph(number));
    }
}

bool write_picture(std::string_view path, const FontPicture& picture) {
    struct {
        BmpHeaders headers{};
        std::array<u8, 2 * kBmpPaletteEntrySize> palette = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
    } head;
    bmp_write_info_header(head.headers.info, {kPictureSize, kPictureSize, 1});
    bmp_write_file_header(head.headers.file, head.headers.info);

    const HostFile file = hf_create(path);
    return file && hf_write_at(file, 0, bytes_of(head)) && hf_write_at(file, sizeof head, picture.pixels);
}

}  // namespace

FontPartMask fontrom_load_bmp(std::string_view path, FontPartMask missing) {
    if ((missing & kFontPartsOfBmp) == 0) {
        return missing;
    }
    if (const std::optional<FontPicture> picture = read_picture(path)) {
        take_ank(*picture, kFontPartAnk16Low, 0x00, missing);
        take_ank(*picture, kFontPartAnk16High, 0x80, missing);
        for (const FontRows& rows : {kFontLevel1Rows, kFontLevel2Rows, kFontExtensionRows}) {
            take_kanji(*picture, rows, missing);
        }
    }
    return missing;
}

void fontrom_make_tmp(std::string_view path) {
    auto renderer = glyph_create_renderer(kGlyphLines, 0);
    FontPicture picture;
    fontrom_draw_host_ank(picture, *renderer, 0x20, 0x7F);  // letters
    fontrom_draw_host_ank(picture, *renderer, 0xA1, 0xE0);  // katakana
    // A file that loads is never drawn again, so a blank one may not be written; and the old file gives way
    // only to a new one that was written whole.
    if (fontrom_draw_host_kanji(picture, *renderer)) {
        draw_builtin_glyphs(picture);
        const std::string draft = std::string(path) + ".new";
        if (!write_picture(draft, picture) || !hf_replace(draft, path)) {
            hf_delete(draft);
        }
    }
    glyph_destroy_renderer(renderer);
}

}  // namespace mge
