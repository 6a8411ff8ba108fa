// The text renderers. A row's cells are decoded once; each of its lines is then two table look-ups a cell,
// since colour, reverse and cursor are all part of the table index.

#include "video/render/text_layer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "video/crtc.h"
#include "video/font/font_rom.h"
#include "video/render/raster.h"

namespace mge {

TextDisplayState text_display;

namespace {

// The index into the expansion tables, above its four dots.
constexpr u16 kStyleColourShift = 4;
constexpr u16 kStyleColour = 0x70;
constexpr u16 kStyleReverse = 0x80;
constexpr u16 kStyleCursor = 0x100;
constexpr u8 kAllDots = 0x0F;

constexpr u16 kRightHalfCode = 0x80;  // in a cell's code: the right half of a double-width character

// Four dots of a glyph as layer bytes, the leftmost lowest.
// The index is cursor << 8 | reverse << 7 | colour << 4 | dots.
struct TextTables {
    std::array<u32, 512> text_expand;
    std::array<std::array<u32, 2>, 512> text_expand_wide;  // every dot doubled, for 40 columns
};

TextTables tables;

// The text unit's CSRFORM parameters.
struct CursorForm {
    bool displayed;
    bool steady;
    int top;
    int bottom;
    u32 blink_rate;

    bool operator==(const CursorForm&) const = default;
};

CursorForm cursor_form() {
    const GdcUnit& unit = gdc.text;
    return {.displayed = unit.cursor_displayed(),
            .steady = unit.cursor_steady(),
            .top = static_cast<int>(unit.cursor_top()),
            .bottom = static_cast<int>(unit.cursor_bottom()),
            .blink_rate = unit.cursor_blink_rate()};
}

// The form last applied to the dirty map. It is not saved, because a state load has every row drawn again.
CursorForm applied_cursor_form;

void mark_cursor_cell() {
    if (text_display.cursor_drawn != 0 && text_display.cursor_address < kTextCellCount) {
        text_dirty_map[text_display.cursor_address] |= 1;
    }
}

bool update_cursor() {
    const CursorForm form = cursor_form();
    text_display.cursor_on = form.displayed && (form.steady || (text_display.blink_phase & 1) != 0);
    if (text_display.cursor_on == text_display.cursor_drawn &&
        gdc.text.cursor_word == text_display.cursor_address && form == applied_cursor_form) {
        return false;
    }
    mark_cursor_cell();
    text_display.cursor_drawn = text_display.cursor_on;
    text_display.cursor_address = gdc.text.cursor_word;
    applied_cursor_form = form;
    mark_cursor_cell();
    return true;
}

bool render_mark_blink_cells() {
    bool any = false;
    for (u32 cell = 0; cell < kTextCellCount; ++cell) {
        if ((text_attribute(cell) & kAttributeBlink) != 0) {
            text_dirty_map[cell] |= 1;
            any = true;
        }
    }
    return any;
}

// Blinking characters are hidden in one phase of four.
bool update_blinking_characters() {
    text_display.blink_visible = text_display.blink_phase % 4 != 0;
    text_display.blink_present = text_display.blink_present != 0 && render_mark_blink_cells();
    return text_display.blink_present != 0;
}

// --- From cells to glyphs

struct Glyph {
    u32 offset = kFontBlankGlyph;  // in FontRom
    bool stretched = false;        // each line is shown twice
    bool joins_previous = false;   // the right half of what the cell before it shows
};

// Finds the glyphs of a row's cells, from left to right.
class GlyphDecoder {
public:
    Glyph decode(u16 code, u8 attribute) {
        const bool block = (attribute & kAttributeLineOrBlock) != 0 && (gdc.mode1 & kMode1BlockGraphics) != 0;
        if (std::exchange(right_half_due_, false)) {
            previous_ = {previous_.offset + kFontRightHalf, previous_.stretched, true};
        } else if ((high_byte(code) & gdc.code_mask) != 0) {
            previous_ = decode_double_byte(code, block);
        } else {
            previous_ = decode_single_byte(low_byte(code), block);
        }
        return previous_;
    }

private:
    Glyph decode_double_byte(u16 code, bool block) {
        Glyph glyph{font_kanji_offset(code), stretched_};
        const u32 row = code & kFontRowMask;
        if (is_user_row(row)) {
            // The character generator gives a user-defined character by halves: each cell shows the half that
            // bit 7 of its row byte selects, so the halves may stand in any order, or alone.
            text_display.user_row_seen = 1;
            if ((code & kRightHalfCode) != 0) {
                glyph.joins_previous = glyph.offset == previous_.offset - previous_.offset % kGlyphLines;
                glyph.offset += kFontRightHalf;
            }
        } else {
            right_half_due_ = !is_half_width_row(row);
        }
        if (block) {
            glyph.offset += kGlyphLines / 2;
            glyph.stretched = true;
        }
        return glyph;
    }

    Glyph decode_single_byte(u8 code, bool block) {
        if (font16_) {
            return {font_ank_offset(block ? kFontBlocks16 : kFontAnk16, code)};
        }
        return {font_ank_offset(kFontAnk8, code) + (block ? kAnk8Lines : 0), stretched_};
    }

    bool font16_ = (gdc.mode1 & kMode1Font16) != 0;
    bool stretched_ = !font16_ && (gdc.display_mode & kDisplayModePort6E) == 0;
    bool right_half_due_ = false;
    Glyph previous_;
};

bool is_glyph_shown(u8 attribute) {
    if ((attribute & kAttributeVisible) == 0) {
        return false;
    }
    if ((attribute & kAttributeBlink) == 0) {
        return true;
    }
    text_display.blink_present = 1;
    return text_display.blink_visible != 0;
}

// --- From glyphs to dots

template <u32 Columns>
class TextRow {
public:
    void build(u32 first_cell) {
        GlyphDecoder decoder;
        attributes_ = 0;
        bool after_cursor = false;
        for (u32 column = 0; column < Columns; ++column) {
            const u32 address = (first_cell + column * kScale) & kTextCellMask;
            Cell& cell = cells_[column];
            cell.attribute = text_attribute(address);
            attributes_ |= cell.attribute;
            cell.style = (cell.attribute >> kAttributeColourShift) << kStyleColourShift |
                         ((cell.attribute & kAttributeReverse) != 0 ? kStyleReverse : 0);

            cell.glyph = decoder.decode(load_le<u16>(&guest_memory[kTextVram + 2 * address]), cell.attribute);
            if (!is_glyph_shown(cell.attribute)) {
                cell.glyph.offset = kFontBlankGlyph;
            }

            const bool at_cursor = text_display.cursor_on != 0 && address == gdc.text.cursor_word;
            cell.cursor = at_cursor || (after_cursor && cell.glyph.joins_previous) ? kStyleCursor : 0;
            after_cursor = at_cursor;
        }
    }

    void draw_line(u8* out, const TextRaster& raster) const {
        draw_glyphs(out, raster.line());
        if ((attributes_ & kAttributeUnderline) != 0 && raster.is_last_line()) {
            draw_underlines(out);
        }
        if ((attributes_ & kAttributeLineOrBlock) != 0 && (gdc.mode1 & kMode1BlockGraphics) == 0) {
            draw_vertical_lines(out);
        }
    }

private:
    static constexpr u32 kScale = kCellsPerRow / Columns;
    static constexpr u32 kCellWidth = 8 * kScale;
    static constexpr u32 kLineOffset = 4;  // both kinds of line lie this far to the right of their cell

    struct Cell {
        Glyph glyph;
        u16 style;
        u16 cursor;  // what the cursor's lines add to the style
        u8 attribute;
    };

    static u32 solid_dots(const Cell& cell) {
        return tables.text_expand[(cell.style & kStyleColour) | kAllDots];
    }

    static void put_nibble(u8* out, u32 index) {
        if constexpr (kScale == 1) {
            store_le<u32>(out, tables.text_expand[index]);
        } else {
            store_le<std::array<u32, 2>>(out, tables.text_expand_wide[index]);
        }
    }

    void draw_glyphs(u8* out, int line) const {
        const CursorForm form = cursor_form();
        const u16 cursor_mask = line >= form.top && line <= form.bottom ? kStyleCursor : 0;
        const bool in_glyph = line >= 0 && line < std::min<int>(crtc.cl, kGlyphLines);
        // Unstretched, the block pattern of code FFh runs a little past FontRom, into unused guest memory.
        const u8* const font = &guest_memory[kFontRom];
        for (const Cell& cell : cells_) {
            const u8 dots = in_glyph ? font[cell.glyph.offset + (cell.glyph.stretched ? line / 2 : line)] : 0;
            const u32 style = cell.style | (cell.cursor & cursor_mask);
            put_nibble(out, style | dots >> 4);
            put_nibble(out + kCellWidth / 2, style | (dots & kAllDots));
            out += kCellWidth;
        }
    }

    // Where the line reaches into the next cell it takes that cell's colour.
    void draw_underlines(u8* out) const {
        for (u32 x = kLineOffset; x < kLayerWidth; x += 4) {
            if ((cells_[(x - kLineOffset) / kCellWidth].attribute & kAttributeUnderline) != 0) {
                store_le<u32>(out + x, solid_dots(cells_[x / kCellWidth]));
            }
        }
    }

    void draw_vertical_lines(u8* out) const {
        for (u32 x = kLineOffset; x < kLayerWidth; x += 8) {
            const Cell& cell = cells_[x / kCellWidth];
            if ((cell.attribute & kAttributeLineOrBlock) != 0) {
                out[x] |= low_byte(solid_dots(cell));
            }
        }
    }

    std::array<Cell, Columns> cells_{};
    u8 attributes_ = 0;  // of all cells, ORed
};

template <u32 Columns>
void render_text(bool redraw_all) {
    if (redraw_all) {
        text_display.user_row_seen = 0;
    }
    TextRaster raster;
    TextRow<Columns> row;
    bool row_changed = false;
    const auto start_row = [&](u32 first_cell) {
        row_changed = redraw_all || is_text_row_marked(first_cell);
        if (row_changed) {
            row.build(first_cell);
        }
    };
    const auto draw_line = [&](u32 y) {
        if (row_changed) {
            row.draw_line(&screen_layers.text[y * kLayerWidth], raster);
            line_dirty_flags[y] |= kLineText;
        }
    };
    raster.scan(display_geometry.text_end, start_row, draw_line);
    text_dirty_map.fill(0);
}

// The two lowest of four layer bytes, each twice.
constexpr u32 widen_two_dots(u32 dots) {
    return low_byte(dots) * 0x00000101U | high_byte(dots) * 0x01010000U;
}

}  // namespace

void render_build_text_tables() {
    for (u32 index = 0; index < tables.text_expand.size(); ++index) {
        const bool inverted = ((index & kStyleReverse) != 0) != ((index & kStyleCursor) != 0);
        const u32 ink = (index & kStyleColour) + (1 << kStyleColourShift);
        const u32 dots = kNibbleDots[(inverted ? ~index : index) & kAllDots] * ink;
        tables.text_expand[index] = dots;
        tables.text_expand_wide[index] = {widen_two_dots(dots), widen_two_dots(dots >> 16)};
    }
}

void render_step_blink_clock() {
    constexpr u32 kSlowestRate = 32;
    const u32 rate = cursor_form().blink_rate;
    if (++text_display.vsync_count < 2 * (rate != 0 ? rate : kSlowestRate)) {
        return;
    }
    text_display.vsync_count = 0;
    ++text_display.blink_phase;
    text_display.blink_change |= kBlinkChangeCursor;
    if (text_display.blink_phase % 4 <= 1) {
        text_display.blink_change |= kBlinkChangeCharacters;
    }
}

bool render_update_cursor_state() {
    const u8 change = std::exchange(text_display.blink_change, 0);
    const bool cursor_changed = (change & kBlinkChangeCursor) != 0 && update_cursor();
    const bool characters_changed = (change & kBlinkChangeCharacters) != 0 && update_blinking_characters();
    return cursor_changed || characters_changed;
}

void render_text_80(bool redraw_all) {
    render_text<80>(redraw_all);
}

void render_text_40(bool redraw_all) {
    render_text<40>(redraw_all);
}

}  // namespace mge
