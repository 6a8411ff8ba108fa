// The character generator's ports, and the rule by which a code moves the glyph window.

#include "video/font/cg_window.h"

#include "core/iobus/iobus.h"
#include "video/crtc.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"

namespace mge {

// Port writes store a character code, a half and a line in cg_rom, and each then works out afresh
// which font ROM offsets cg_window shows. Port A9h does not use those offsets: it finds its byte
// from cg_rom directly. Code here that changes cg_rom must therefore call cgwindow_update_window
// afterwards, or the port and the window would disagree.
CgRomRegisters cg_rom;
CgWindowState cg_window;

namespace {

constexpr Port kFirstPort = 0xA1;

// Port A5h.
constexpr u8 kLineMask = 0x1F;
constexpr u8 kSelectLeftHalf = 0x20;

// The window shows one half at a time of the user rows, the rules and symbols, and the extension rows.
constexpr bool is_shown_by_halves(u32 row) {
    return (row >= kRulesRow && row <= 0x0F) || (row >= kFirstUserRow && row <= 0x5F);
}

void cgwindow_update_window() {
    // Only this flag is cleared, so a pending CGW_USER_CHANGED survives. Both offsets start at no
    // glyph because several branches below set just the odd one.
    cg_window.flags &= ~CGW_WRITABLE;
    cg_window.even_offset = kFontNoGlyph;
    cg_window.odd_offset = kFontNoGlyph;
    if (grcg.chip_level < kChipLevelImprovedGrcg) {
        return;  // older machines have the ports only
    }

    const u32 row = cg_rom.code & kFontRowMask;
    const u32 left_half = font_kanji_offset(cg_rom.code);
    if (high_byte(cg_rom.code) == 0) {
        // The font bit of mode1 is sampled here, so changing it moves nothing until the next write
        // to A1h, A3h or A5h.
        cg_window.odd_offset =
            font_ank_offset((gdc.mode1 & kMode1Font16) != 0 ? kFontAnk16 : kFontAnk8, cg_rom.code);
    } else if (is_half_width_row(row)) {
        cg_window.odd_offset = cg_rom.half == 0 ? left_half : kFontNoGlyph;
    } else if (is_shown_by_halves(row)) {
        cg_window.odd_offset = left_half + cg_rom.half;
        cg_window.flags |= is_user_row(row) ? CGW_WRITABLE : 0;
    } else {
        cg_window.even_offset = left_half;
        cg_window.odd_offset = left_half + kFontRightHalf;
    }
}

u8& selected_kanji_line() {
    return font_rom()[font_kanji_offset(cg_rom.code) + cg_rom.half + cg_rom.line % kGlyphLines];
}

void cgwindow_write_code_high(Port, u8 value) {
    cg_rom.code = make_word(low_byte(cg_rom.code), value);
    cgwindow_update_window();
}

void cgwindow_write_code_low(Port, u8 value) {
    cg_rom.code = make_word(value, high_byte(cg_rom.code));
    cgwindow_update_window();
}

void cgwindow_write_line(Port, u8 value) {
    cg_rom.line = value & kLineMask;
    // Kept as an offset, so that it can be added to the glyph's address as it is.
    cg_rom.half = (value & kSelectLeftHalf) != 0 ? 0 : kFontRightHalf;
    cgwindow_update_window();
}

void cgwindow_write_user_glyph(Port, u8 value) {
    if (is_user_row(cg_rom.code & kFontRowMask)) {
        selected_kanji_line() = value;
        cgwindow_mark_user_glyphs_changed();
    }
}

u8 cgwindow_read_glyph(Port) {
    if (high_byte(cg_rom.code) != 0) {
        return is_half_width_row(low_byte(cg_rom.code)) && cg_rom.half != 0 ? 0 : selected_kanji_line();
    }
    // Single-byte codes read from the 16-line font whatever mode1 says, and their lines from 16 up
    // read as 0 instead of repeating.
    return cg_rom.line < kGlyphLines ? font_rom()[font_ank_offset(kFontAnk16, cg_rom.code) + cg_rom.line] : 0;
}

// Entries lie two ports apart: index 2 is A5h and index 4 is A9h.
constexpr std::array<IoWriteHandler, 8> kWriters = {cgwindow_write_code_high, cgwindow_write_code_low,
                                                    cgwindow_write_line, nullptr, cgwindow_write_user_glyph};
constexpr std::array<IoReadHandler, 8> kReaders = {nullptr, nullptr, nullptr, nullptr, cgwindow_read_glyph};

}  // namespace

void cgwindow_mark_user_glyphs_changed() {
    cg_window.flags |= CGW_USER_CHANGED;
}

// These values go into font ROM offsets unchecked, so a state file must not bring in others.
bool is_loadable(const CgRomRegisters& registers) {
    return registers.code <= 0xFFFF && (registers.half == 0 || registers.half == kFontRightHalf) &&
           registers.line <= kLineMask;
}

bool is_loadable(const CgWindowState& state) {
    // An offset is the first of 16 lines, all of which must lie inside the ROM.
    constexpr u32 kLastGlyph = kFontRomSize - kGlyphLines;
    return state.even_offset <= kLastGlyph && state.odd_offset <= kLastGlyph;
}

void cgwindow_power_on() {
    cg_window = {kFontNoGlyph, kFontNoGlyph, 0, {}};
}

void cgwindow_attach_ports() {
    ioport_attach_writers_10bit(kFirstPort, kPortRowMask, kWriters);
    ioport_attach_readers_10bit(kFirstPort, kPortRowMask, kReaders);
}

}  // namespace mge
