// Japanese text under the real DOS: Shift-JIS printed through DOS's console, as the JIS codes of text VRAM
// and as the glyphs of the character generator on the screen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

class DosKanji : public DosTest {};

// A cell as text VRAM holds it.
struct Cell {
    u16 code;
    u8 attribute;
};

// Text VRAM's cells for Shift-JIS text: a single-byte code in the low byte; a JIS code as its first byte
// less 20h in the low byte and its second in the high byte, on two cells, the second with bit 7 of the low
// byte set, but for NEC's half-width rows 9-11, which take one.
std::vector<u16> cells_for(const std::vector<u8>& text) {
    std::vector<u16> cells;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const u8 lead = text[i];
        if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) {
            cells.push_back(lead);
            continue;
        }
        const u8 trail = text[++i];
        u32 first = ((lead <= 0x9F ? lead - 0x70 : lead - 0xB0) * 2) - (trail < 0x9F ? 1 : 0);
        u32 second = trail < 0x9F ? trail - (trail < 0x80 ? 0x1F : 0x20) : trail - 0x7E;
        const u16 code = static_cast<u16>(second << 8 | (first - 0x20));
        cells.push_back(code);
        if (first < 0x29 || first > 0x2B) {
            cells.push_back(code | 0x80);
        }
    }
    return cells;
}

// As the program prints it.
const std::vector<u8> kSample = {0x8A, 0xBF, 0x8E, 0x9A, 0x98, 0x9F, 0xE0, 0x40, 0x82, 0xA0,
                                 0x83, 0x41, 0x81, 0xA1, 0x87, 0x40, 0xB1, 0xDD, 0x85, 0x40,
                                 0x86, 0x60, 0x84, 0xA9, 0x86, 0xA2, 0xEB, 0x9F, 'a'};

constexpr u8 kPlain = 0xE1;

Cell cell_at(int row, int column) {
    const u32 cell = row * 80 + column;
    return {mem_read16(kTextVram + 2 * cell), mem_read8(kTextAttributes + 2 * cell)};
}

// The cells of a row from `column` on, as "code/attribute" for a readable failure.
std::string row_cells(int row, int column, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const Cell cell = cell_at(row, column + static_cast<int>(i));
        char part[16];
        std::snprintf(part, sizeof part, "%04X/%02X ", cell.code, cell.attribute);
        text += part;
    }
    return text;
}

std::string expected_cells(const std::vector<u16>& codes, const std::vector<u8>& attributes) {
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        char part[16];
        std::snprintf(part, sizeof part, "%04X/%02X ", codes[i], attributes[i]);
        text += part;
    }
    return text;
}

bool is_user_row(u32 row) {
    return row == 0x56 || row == 0x57;
}

// The glyph line that a cell shows, from the font as the character generator holds it: a single-byte code
// from the 8x16 set; a double-byte one from the left half of its glyph, and the cell after it from the right
// half whatever that cell holds; NEC's half-width rows in one cell; the user rows by bit 7 of the cell's low
// byte.
struct RowGlyphs {
    std::array<u32, 80> offset{};
    std::array<bool, 80> left_of_pair{};
};

RowGlyphs glyphs_of_row(int row) {
    RowGlyphs glyphs;
    for (int column = 0; column < 80; ++column) {
        const u16 code = cell_at(row, column).code;
        const u32 jis_row = code & 0x7F;
        const u32 left = (code >> 8 & 0x7F) << 12 | jis_row << 4;
        if (high_byte(code) == 0) {
            glyphs.offset[column] = 0x80000 + low_byte(code) * 16;
        } else if (is_user_row(jis_row)) {
            glyphs.offset[column] = left + ((code & 0x80) != 0 ? 0x800 : 0);
        } else if (jis_row >= 0x09 && jis_row <= 0x0B) {
            glyphs.offset[column] = left;
        } else {
            glyphs.offset[column] = left;
            glyphs.left_of_pair[column] = true;
            if (column < 79) {
                glyphs.offset[++column] = left + 0x800;
            }
        }
    }
    return glyphs;
}

// The first dot of the 25 rows of 16 lines that differs from what text VRAM and the font make of it, or
// nothing. Attributes: secret, reverse, underline and colour. The cursor, when `cursor` is set, is a steady
// block over its cell and, on the left half of a double-width character, over the right half too.
std::string text_mismatch(const Picture& picture, std::optional<u32> cursor) {
    for (int row = 0; row < 25; ++row) {
        const RowGlyphs glyphs = glyphs_of_row(row);
        for (int line = 0; line < 16; ++line) {
            for (int x = 0; x < 640; ++x) {
                const int column = x / 8;
                const u32 cell = row * 80 + column;
                const u8 attribute = cell_at(row, column).attribute;
                bool lit = (attribute & kAttrVisible) != 0 &&
                           (font_rom()[glyphs.offset[column] + line] & 0x80 >> x % 8) != 0;
                lit = lit != ((attribute & kAttrReverse) != 0);
                const bool on_cursor = cursor && (*cursor == cell || (*cursor + 1 == cell && column > 0 &&
                                                                      glyphs.left_of_pair[column - 1]));
                lit = lit != on_cursor;
                // An underline lies half a cell to the right, in the colour of the cell that it crosses.
                if (line == 15 && x >= 4 && (cell_at(row, (x - 4) / 8).attribute & kAttrUnderline) != 0) {
                    lit = true;
                }
                const u16 expected = lit ? text_colour(attribute) : 0;
                if (picture.at(x, row * 16 + line) != expected) {
                    char text[120];
                    std::snprintf(text, sizeof text,
                                  "at %d, %d (row %d, column %d, code %04X, attribute %02X): %04X, not %04X",
                                  x, row * 16 + line, row, column, cell_at(row, column).code, attribute,
                                  picture.at(x, row * 16 + line), expected);
                    return text;
                }
            }
        }
    }
    return {};
}

// The 16 lines of the glyph of a double-width character on the screen at (row, column), line by line,
// the left half first; or of a single-width one.
std::vector<u8> glyph_on_screen(const Picture& picture, int row, int column, int width) {
    std::vector<u8> bytes;
    for (int line = 0; line < 16; ++line) {
        for (int half = 0; half < width; ++half) {
            u8 byte = 0;
            for (int dot = 0; dot < 8; ++dot) {
                byte |= picture.at((column + half) * 8 + dot, row * 16 + line) != 0 ? 0x80 >> dot : 0;
            }
            bytes.push_back(byte);
        }
    }
    return bytes;
}

std::vector<u8> bytes_of_hex(std::string_view hex) {
    std::vector<u8> bytes;
    for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
        bytes.push_back(static_cast<u8>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The sample printed three ways lands in text VRAM as JIS codes, a kanji that no longer fits on its line
// goes to the next, the attributes of the escape sequences are taken, and the screen shows every cell's
// glyph from the font: both halves of a kanji, the half-width rows in one cell, the user character that
// the BIOS defined, reverse, colour and underline, and the steady cursor over both halves of a kanji. The
// glyphs that INT 18h AH=14h gives are those on the screen.
TEST_F(DosKanji, ShiftJisThroughTheConsoleOntoTheScreen) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_kanji", "KANJI"}}))) << screen_text();
    type_line(rig, "KANJI");
    ASSERT_TRUE(rig.run_until([] { return screen_text().find("KANA=") != std::string::npos; }, 10))
        << screen_text();
    rig.run_frames(4);

    const std::vector<std::string> lines = screen_lines();
    int command = 0;
    while (command < 25 && lines[command] != "A:\\>KANJI") {
        ++command;
    }
    ASSERT_LT(command, 20) << screen_text();

    const std::vector<u16> sample = cells_for(kSample);
    for (int way = 1; way <= 3; ++way) {
        EXPECT_EQ(row_cells(command + way, 0, sample.size() + 1),
                  expected_cells(sample, std::vector<u8>(sample.size(), kPlain)) + "0020/E1 ")
            << "row " << way;
    }
    const int straddle = command + 4;
    EXPECT_EQ(row_cells(straddle, 78, 2), "0078/E1 0020/E1 ");
    EXPECT_EQ(row_cells(straddle + 1, 0, 3), "4114/E1 4194/E1 0079/E1 ");
    const int styles = straddle + 2;
    EXPECT_EQ(row_cells(styles, 0, 8),
              expected_cells(cells_for({0x8A, 0xBF, 0x8E, 0x9A, 0x98, 0x9F, 0xB1, 'z'}),
                             {0xE5, 0xE5, 0x81, 0x81, 0xE9, 0xE9, 0xC5, kPlain}));

    const Picture picture = rig.picture();
    EXPECT_EQ(text_mismatch(picture, styles * 80 + 2), "");

    // The user character shows the glyph that the program defined.
    const int user_column = static_cast<int>(sample.size()) - 3;
    std::vector<u8> defined;
    for (int i = 0; i < 16; ++i) {
        defined.push_back(static_cast<u8>(0x80 >> (i & 7) | 0x01));
        defined.push_back(static_cast<u8>(~(0x80 >> (i & 7) | 0x01)));
    }
    EXPECT_EQ(glyph_on_screen(picture, command + 1, user_column, 2), defined);

    const std::string kanji = lines[styles + 1];
    const std::string kana = lines[styles + 2];
    ASSERT_EQ(kanji.substr(0, 11), "KANJI=0202 ") << screen_text();
    ASSERT_EQ(kana.substr(0, 10), "KANA=0102 ") << screen_text();
    EXPECT_EQ(bytes_of_hex(kanji.substr(11)), glyph_on_screen(picture, command + 1, 0, 2));
    EXPECT_EQ(bytes_of_hex(kana.substr(10)), glyph_on_screen(picture, command + 1, 16, 1));

    press(rig, {'X', false});
    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
}

}  // namespace
}  // namespace mge::test
