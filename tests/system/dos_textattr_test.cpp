// A program under the real DOS that draws the text screen as editors and games do: every attribute of text
// VRAM, on single-byte characters and on both halves of kanji, over graphics, blinking frame by frame; then a
// region of rows scrolled smoothly a dot line at each vertical sync through the CRT controller. Each picture
// is checked dot by dot against text VRAM, graphics VRAM and the font.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "video/crtc.h"
#include "video/font/font_rom.h"
#include "video/vram.h"

namespace mge::test {
namespace {

class DosTextAttr : public DosTest {};

constexpr u32 kAnk16 = 0x80000;

// The memories are read as they stand, not through the processor's banks, which would charge it their
// waits for the millions of dots compared.
u8 attribute_at(u32 cell) {
    return guest_memory[kTextAttributes + 2 * cell];
}

u16 code_at(u32 cell) {
    return load_le<u16>(&guest_memory[kTextVram + 2 * cell]);
}

// The glyph that each cell of a row shows: a single-byte code from the 8x16 set, a double-byte one from the
// left half of its glyph and the cell after it from the right half, whatever that cell holds.
std::array<u32, 80> glyphs_of_row(int row) {
    std::array<u32, 80> offsets{};
    for (int column = 0; column < 80; ++column) {
        const u16 code = code_at(row * 80 + column);
        if (high_byte(code) == 0) {
            offsets[column] = kAnk16 + low_byte(code) * 16;
            continue;
        }
        offsets[column] = (high_byte(code) & 0x7F) << 12 | (code & 0x7F) << 4;
        if (column < 79) {
            offsets[column + 1] = offsets[column] + 0x800;
            ++column;
        }
    }
    return offsets;
}

// The digital colour of a graphics dot, with the palette as the BIOS leaves it.
u16 graphics_colour(int x, int y) {
    const u32 offset = y * 80 + x / 8;
    const u8 bit = 0x80 >> x % 8;
    const auto lit = [&](unsigned plane) {
        return (guest_memory[vram_plane_start(0, plane) + offset] & bit) != 0;
    };
    return (lit(0) ? 0x001F : 0) | (lit(1) ? 0xF800 : 0) | (lit(2) ? 0x07E0 : 0);
}

// Which text row and glyph line the CRT controller shows on a display line: glyph lines from 0, the lines
// above the glyph negative.
struct RowLine {
    int row;
    int line;
    bool last;  // of the row, where the underline is
};
using LineMap = std::function<RowLine(int y)>;

// Rows of `lines` display lines whose glyph begins `above` lines down.
LineMap rows_of(int lines, int above) {
    return [=](int y) { return RowLine{y / lines, y % lines - above, y % lines == lines - 1}; };
}

const LineMap plain_rows = rows_of(16, 0);

// The first dot of the 640 x 400 that differs from what the hardware makes of the memories, or nothing.
// Attributes: secret (no glyph, the rest stays), blink (no glyph in the hidden phase), reverse, underline
// (on the last line, four dots to the right, in the colour of the cell it falls on), vertical line (dot 4),
// colour. A text dot that is lit shows its colour, whatever the graphics beneath it; where none is lit the
// graphics show.
std::string mismatch(const Picture& picture, const LineMap& map, bool blink_visible) {
    for (int y = 0; y < 400; ++y) {
        const auto [row, line, last] = map(y);
        const std::array<u32, 80> glyphs = glyphs_of_row(row);
        for (int x = 0; x < 640; ++x) {
            const int column = x / 8;
            const u32 cell = row * 80 + column;
            const u8 attribute = attribute_at(cell);
            const bool shown =
                (attribute & kAttrVisible) != 0 && ((attribute & kAttrBlink) == 0 || blink_visible);
            const bool dot =
                line >= 0 && line < 16 && (font_rom()[glyphs[column] + line] & 0x80 >> x % 8) != 0;
            bool lit = (shown && dot) != ((attribute & kAttrReverse) != 0);
            if (last && x >= 4 && (attribute_at(row * 80 + (x - 4) / 8) & kAttrUnderline) != 0) {
                lit = true;
            }
            if ((attribute & kAttrLine) != 0 && x % 8 == 4) {
                lit = true;
            }
            const u16 expected = lit ? text_colour(attribute) : graphics_colour(x, y);
            if (picture.at(x, y) != expected) {
                char text[140];
                std::snprintf(
                    text, sizeof text,
                    "at %d, %d (row %d line %d, cell %03X, code %04X, attribute %02X): %04X, not %04X", x, y,
                    row, line, cell, code_at(cell), attribute, picture.at(x, y), expected);
                return text;
            }
        }
    }
    return {};
}

// The lengths of the runs of a value that have a change on both sides.
std::vector<int> inner_runs(const std::vector<int>& states, int value) {
    std::vector<int> runs;
    int length = 0;
    bool started = false;
    for (std::size_t i = 1; i < states.size(); ++i) {
        if (states[i] != states[i - 1]) {
            if (started && states[i - 1] == value) {
                runs.push_back(length);
            }
            started = true;
            length = 0;
        }
        ++length;
    }
    return runs;
}

TEST_F(DosTextAttr, EveryAttributeOverGraphicsBlinkingThenASmoothScrollOfARegion) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_textattr", "TEXTATTR"}}))) << screen_text();
    type_line(rig, "TEXTATTR");
    rig.run_frames(30);
    ASSERT_EQ(attribute_at(1999), (1999 + 5 * 7) & 0xFF);
    std::set<u8> attributes;
    std::set<std::pair<u8, u8>> kanji_halves;
    for (u32 cell = 0; cell < 2000; ++cell) {
        attributes.insert(attribute_at(cell));
        if (cell % 16 == 14) {
            kanji_halves.insert({attribute_at(cell) & 0x1F, attribute_at(cell + 1) & 0x1F});
        }
    }
    ASSERT_EQ(attributes.size(), 256U);
    ASSERT_EQ(kanji_halves.size(), 16U);

    // The BIOS's cursor form blinks every 24 vertical syncs: the characters are hidden for one step in four.
    std::vector<int> states;
    for (int frame = 0; frame < 200; ++frame) {
        rig.run_frames(1);
        const Picture picture = rig.picture();
        const bool shown = mismatch(picture, plain_rows, true).empty();
        const bool hidden = !shown && mismatch(picture, plain_rows, false).empty();
        ASSERT_TRUE(shown || hidden) << "frame " << frame << ": " << mismatch(picture, plain_rows, true);
        states.push_back(shown ? 1 : 0);
    }
    EXPECT_THAT(inner_runs(states, 0), testing::Each(24)) << "hidden";
    EXPECT_THAT(inner_runs(states, 1), testing::Each(72)) << "shown";
    EXPECT_GE(inner_runs(states, 0).size() + inner_runs(states, 1).size(), 2U);

    // Rows 4-13 scroll by SSL lines, a line at each vertical sync; the last lines of the region show as many
    // of row 14. Each frame shows one SSL: 1-15, 0-15, 0-15 and 0 again, none left out or shown twice.
    const auto scrolls = [&](int row_lines, int above, const char* what) {
        stroke_down(rig, {'X', false});
        const auto scrolled_by = [=](int ssl) {
            return [=](int y) {
                const bool in_region = y >= 4 * row_lines && y < 14 * row_lines;
                return rows_of(row_lines, above)(in_region ? y + ssl : y);
            };
        };
        std::vector<int> shifts;
        for (int frame = 0; frame < 60; ++frame) {
            if (frame == kFramesDown) {
                stroke_up(rig, {'X', false});
            }
            rig.run_frames(1);
            const Picture picture = rig.picture();
            int shift = -1;
            for (int ssl = 0; ssl < 16 && shift < 0; ++ssl) {
                if (mismatch(picture, scrolled_by(ssl), true).empty()) {
                    shift = ssl;
                }
            }
            shifts.push_back(shift);
        }
        std::vector<int> expected;
        for (int k = 0; k < 47; ++k) {
            expected.push_back((1 + k) % 16);
        }
        expected.insert(expected.end(), 5, 0);
        const auto first = std::ranges::find(shifts, 1);
        ASSERT_GE(shifts.end() - first, std::ssize(expected)) << what << testing::PrintToString(shifts);
        EXPECT_EQ(std::vector<int>(first, first + std::ssize(expected)), expected)
            << what << ": " << testing::PrintToString(shifts) << " "
            << mismatch(rig.picture(), scrolled_by(crtc.ssl), true);
    };
    scrolls(16, 0, "25 rows");
    scrolls(20, 2, "20 rows");

    press(rig, {'X', false});
    rig.run_seconds(1);
    EXPECT_TRUE(at_prompt()) << screen_text();
    EXPECT_EQ(crtc.ssl, 0);
}

}  // namespace
}  // namespace mge::test
