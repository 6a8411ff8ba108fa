// The text screen and character generator functions. They program the GDC and the CRTC past their ports,
// through the functions with which those devices take the ports' writes.

#include "firmware/text_bios.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "firmware/work_area.h"
#include "video/crtc.h"
#include "video/font/cg_window.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"
#include "video/render/present.h"

namespace mge {

namespace {

// How a row of text is laid out in lines, for the GDC and for the CRTC.
struct RowShape {
    u8 last_line;
    u8 cursor_bottom;  // third parameter of the cursor form: the last line again, and the blink rate
    u8 pl;
    u8 bl;
    u8 cl;
};

constexpr RowShape kRowShapes[2][2] = {
    {{0x07, 0x3B, 0x00, 0x07, 0x08}, {0x09, 0x4B, 0x1F, 0x08, 0x08}},  // 200 lines: 25 rows, 20 rows
    {{0x0F, 0x7B, 0x00, 0x0F, 0x10}, {0x13, 0x9B, 0x1E, 0x11, 0x10}},  // 400 lines
};

constexpr u8 kCursorShown = 0x80;   // in the first parameter of the cursor form
constexpr u8 kCursorSteady = 0x20;  // in the second

// A display area in the GDC's parameter RAM: a word address, then its lines from bit 4 up. The work area's
// count of areas (work::kAreaCount) is the caller's, and may name more than the chip has room for.
constexpr u32 kGdcAreas = 4;
constexpr u32 kAreaSize = 4;
constexpr unsigned kAreaLinesShift = 4;

constexpr u16 area_length(u32 lines) {
    return static_cast<u16>(lines << kAreaLinesShift);
}

constexpr u32 kSwitchCells = 0xA3FE0;  // the last attributes, among which the memory switches lie

// The high byte of a character code.
constexpr u8 kCodesAnk8 = 0x00;
constexpr u8 kCodesAnk16 = 0x80;

// As the guest holds it: for each line the left half, then the right.
using FullGlyph = std::array<u8, 2 * kGlyphLines>;

bool crt_mode_has(u8 bit) {
    return bios_test_bits(work::kCrtMode, bit);
}

const RowShape& row_shape() {
    return kRowShapes[crt_mode_has(work::kCrtMode400Lines)][crt_mode_has(work::kCrtMode20Rows)];
}

void set_area(u32 index, u16 address, u16 length) {
    std::array<u8, kAreaSize> area{};
    store_le<u16>(&area[0], address / 2);
    store_le<u16>(&area[2], length);
    gdc_set_parameter_ram(GdcId::Text, index * kAreaSize, area);
}

u32 jis_row(u16 code) {
    return high_byte(code) - kJisRowBias;
}

// Where byte `index` of a FullGlyph lies in the font ROM.
u8& font_byte(u16 code, u32 index) {
    return font_rom()[font_kanji_offset(jis_row(code), low_byte(code)) + index % 2 * kFontRightHalf +
                      index / 2];
}

u16 deliver_glyph(FarPointer buffer, u16 size, std::span<const u8> glyph) {
    const FarPointer lines = buffer.plus(sizeof size);
    mem_write_seg_block(lines.segment, lines.offset, glyph);
    bios_store(buffer, size);
    return size;
}

}  // namespace

void bios_set_crt_mode(u8 mode) {
    gdc_flush_fifo(GdcId::Text);
    const bool lines400 = (machine_config.dip[0] & kDip1Lines200) == 0;
    gdc_set_mode1(kMode1Font16, lines400);
    gdc_set_mode1(kMode1Columns40, (mode & work::kCrtMode40Columns) != 0);
    gdc_set_mode1(kMode1BlockGraphics, (mode & work::kCrtModeBlockGraphics) != 0);
    gdc_set_mode1(kMode1DotAccess, (mode & work::kCrtModeDotAccess) != 0);
    mem_write8(work::kCrtMode, lines400 ? mode | work::kCrtMode400Lines : mode);

    const RowShape& shape = kRowShapes[lines400][mode & work::kCrtMode20Rows];
    mem_write8(work::kCursorLines, shape.last_line);
    crtc_set_row_shape(shape.pl, shape.bl, shape.cl);
    bios_set_cursor_steady(false);
}

void bios_text_display_on() {
    gdc_show_layer(GdcId::Text, true);
}

void bios_text_display_off() {
    gdc_show_layer(GdcId::Text, false);
}

void bios_fill_text_vram(u8 code, u8 attribute) {
    for (u32 address = kTextVram; address < kTextAttributes; address += 2) {
        store_le<u16>(&guest_memory[address], code);
    }
    for (u32 address = kTextAttributes; address < kSwitchCells; address += 2) {
        guest_memory[address] = attribute;
    }
    gdc_redraw_layer(GdcId::Text);
}

void bios_set_text_area(u16 address) {
    gdc_flush_fifo(GdcId::Text);
    const u16 length = area_length(crt_mode_has(work::kCrtMode400Lines) ? 400 : 200);
    constexpr std::array<u8, kGdcAreas * kAreaSize> kNoAreas{};
    gdc_set_parameter_ram(GdcId::Text, 0, kNoAreas);
    set_area(0, address, length);
    mem_write16(work::kTextStart, address / 2);
    mem_write16(work::kTextLength, length);
}

void bios_set_text_areas(FarPointer list, u8 first, u8 count) {
    gdc_flush_fifo(GdcId::Text);
    bios_write_pointer(work::kAreaList, list);
    mem_write8(work::kFirstArea, first);
    mem_write8(work::kAreaCount, count);

    // An area counts rows of the current mode: 8 or 16 lines a row, 10 or 20 in the 20-row mode.
    using ListEntry = std::array<u16, 2>;  // an address and a number of rows
    const u32 row_lines = row_shape().last_line + 1U;
    for (u32 i = 0; i < count && first + i < kGdcAreas; ++i) {
        const auto [address, rows] = bios_load<ListEntry>(list.plus(i * sizeof(ListEntry)));
        set_area(first + i, address, area_length(rows * row_lines));
    }
    present_all_next_frame();
}

// As on the real machine, this also hides the cursor.
void bios_set_cursor_steady(bool steady) {
    gdc_flush_fifo(GdcId::Text);
    const u8 blink = steady ? kCursorSteady : 0;
    bios_set_bits(work::kCrtMode, work::kCrtModeCursorSet, false);
    mem_write8(work::kCursorBlink, blink);
    const std::array form{row_shape().last_line, blink, row_shape().cursor_bottom};
    gdc_set_cursor_form(GdcId::Text, form);
}

void bios_show_cursor(bool shown) {
    gdc_flush_fifo(GdcId::Text);
    const u8 form = mem_read8(work::kCursorLines) | (shown ? kCursorShown : 0);
    gdc_set_cursor_form(GdcId::Text, std::span(&form, 1));
}

void bios_move_cursor(u16 address) {
    gdc_flush_fifo(GdcId::Text);
    const u16 cell = address / 2;
    gdc_set_cursor(GdcId::Text, std::array{low_byte(cell), high_byte(cell)});
}

u16 bios_read_font(FarPointer buffer, u16 code) {
    if (high_byte(code) == kCodesAnk8) {
        return deliver_glyph(buffer, kGlyphSize8x8,
                             font_rom().subspan(font_ank_offset(kFontAnk8, code), kAnk8Lines));
    }
    if (high_byte(code) == kCodesAnk16) {
        return deliver_glyph(buffer, kGlyphSize8x16,
                             font_rom().subspan(font_ank_offset(kFontAnk16, code), kGlyphLines));
    }
    if (is_half_width_row(jis_row(code))) {
        return deliver_glyph(buffer, kGlyphSize8x16, {&font_byte(code, 0), kGlyphLines});
    }
    FullGlyph glyph;
    for (u32 i = 0; i < glyph.size(); ++i) {
        glyph[i] = font_byte(code, i);
    }
    return deliver_glyph(buffer, kGlyphSize16x16, glyph);
}

void bios_write_user_char(FarPointer buffer, u16 code) {
    const u32 row = jis_row(code) & kFontRowMask;
    if (is_user_row(row)) {
        fontrom_put_kanji(row, low_byte(code), bios_load<FullGlyph>(buffer.plus(sizeof kGlyphSize16x16)));
        cgwindow_mark_user_glyphs_changed();
    }
}

void bios_set_dot_access(bool enabled) {
    bios_set_bits(work::kCrtMode, work::kCrtModeDotAccess, enabled);
    gdc_set_mode1(kMode1DotAccess, enabled);
}

}  // namespace mge
