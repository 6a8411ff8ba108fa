// A program under the real DOS that sets the display's rarer modes as programs do, each once through the
// BIOS's CRT services and once through the ports: 40 columns, 20 rows, block graphics, monochrome graphics,
// 200-line graphics, the text and the graphics switched off, page 1 shown, the character generator lent to
// the processor, monochrome graphics with 40 columns, 20 rows and 200 lines; then odd lines hidden and lines
// repeated each on its own, and 16 and 8 colours switched back and forth. Every picture is checked dot by dot
// against text VRAM, graphics VRAM and the font, again after the program has written to them in that mode,
// and the two ways to each mode must show the same.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "video/font/font_rom.h"
#include "video/vram.h"

namespace mge::test {
namespace {

class DosDisplayModes : public DosTest {};

constexpr u32 kAnk16 = 0x80000;

u16 rgb565(int red, int green, int blue) {
    return static_cast<u16>(red >> 3 << 11 | green >> 2 << 5 | blue >> 3);
}

// A digital colour: bit 0 blue, bit 1 red, bit 2 green.
u16 digital(int colour) {
    return rgb565(colour & 2 ? 255 : 0, colour & 4 ? 255 : 0, colour & 1 ? 255 : 0);
}

using Palette = std::array<u16, 16>;

// The eight colours of four digital registers, 8-15 repeating 0-7.
Palette digital_palette(std::array<u8, 4> registers) {
    Palette palette{};
    for (int k = 0; k < 16; ++k) {
        const u8 reg = registers[k % 4];
        palette[k] = digital(k % 8 < 4 ? reg >> 4 & 7 : reg & 7);
    }
    return palette;
}

const Palette kBiosDigital = digital_palette({0x04, 0x15, 0x26, 0x37});

// PALETTE_RAMP of dos.inc: green i, red 7i, blue 11i, each mod 16.
Palette ramp_palette() {
    Palette palette{};
    for (int i = 0; i < 16; ++i) {
        palette[i] = rgb565(7 * i % 16 * 17, i * 17, 11 * i % 16 * 17);
    }
    return palette;
}

// How the program's screen is set, in the terms of the hardware.
struct Mode {
    int scale = 1;  // 2 in 40 columns
    int row_lines = 16;
    int first_line = 0;  // of a row: the glyph's line 0 is this many lines down, when negative
    bool blocks = false;
    bool monochrome = false;
    bool odd_hidden = false;  // graphics: nothing on the odd display lines
    int repeat = 1;           // display lines of each VRAM line
    int first_vram_line = 0;
    bool text = true;
    bool graphics = true;
    unsigned page = 0;
    bool double_byte = true;  // false while the processor has the character generator
    Palette palette = kBiosDigital;
};

u8 attribute_at(u32 cell) {
    return guest_memory[kTextAttributes + 2 * cell];
}

u16 code_at(u32 cell) {
    return load_le<u16>(&guest_memory[kTextVram + 2 * cell]);
}

// The glyph of each cell that a row shows: a double-byte code's left half, and its right half in the cell
// shown after it, whatever that holds; half-width rows 09h-0Bh take one cell.
std::vector<u32> glyphs_of_row(const Mode& mode, int row) {
    std::vector<u32> glyphs;
    bool right_half = false;
    for (int column = 0; column < 80 / mode.scale; ++column) {
        const u16 code = code_at(row * 80 + column * mode.scale);
        if (right_half) {
            glyphs.push_back(glyphs.back() + 0x800);
            right_half = false;
        } else if (mode.double_byte && high_byte(code) != 0) {
            glyphs.push_back((code & 0x7F7F) << 4);
            const u32 jis_row = code & 0x7F;
            right_half = jis_row < 0x09 || jis_row > 0x0B;
        } else {
            glyphs.push_back(kAnk16 + low_byte(code) * 16);
        }
    }
    return glyphs;
}

u8 graphics_index(unsigned page, int x, int vram_line) {
    const u32 offset = vram_line * 80 + x / 8;
    const u8 bit = 0x80 >> x % 8;
    u8 index = 0;
    for (unsigned plane = 0; plane < 4; ++plane) {
        index |= (guest_memory[vram_plane_start(page, plane) + offset] & bit) != 0 ? 1 << plane : 0;
    }
    return index;
}

// The first dot of the 640 x 400 that differs from what the hardware makes of the memories, or nothing.
std::string mismatch(const Picture& picture, const Mode& mode) {
    const int cell_width = 8 * mode.scale;
    for (int y = 0; y < 400; ++y) {
        const int row = y / mode.row_lines;
        const int line = y % mode.row_lines + mode.first_line;
        const bool last = y % mode.row_lines == mode.row_lines - 1;
        const std::vector<u32> glyphs = glyphs_of_row(mode, row);
        for (int x = 0; x < 640; ++x) {
            const int column = x / cell_width;
            const int dot_x = x / mode.scale % 8;
            const u32 cell = row * 80 + column * mode.scale;
            const u8 attribute = attribute_at(cell);
            const u16 code = code_at(cell);
            bool dot = false;
            if (line >= 0 && line < 16) {
                dot = mode.blocks && (attribute & kAttrLine) != 0
                          ? (code >> (dot_x / 4 * 4 + line / 4) & 1) != 0
                          : (font_rom()[glyphs[column] + line] & 0x80 >> dot_x) != 0;
            }
            bool lit = ((attribute & kAttrVisible) != 0 && dot) != ((attribute & kAttrReverse) != 0);
            if (last && x >= 4 &&
                (attribute_at(row * 80 + (x - 4) / cell_width * mode.scale) & kAttrUnderline) != 0) {
                lit = true;
            }
            if (!mode.blocks && (attribute & kAttrLine) != 0 && x % 8 == 4) {
                lit = true;
            }
            u16 expected = 0;
            if (mode.text && lit) {
                expected = text_colour(attribute);
            } else if (mode.graphics && (!mode.odd_hidden || y % 2 == 0)) {
                const u8 index = graphics_index(mode.page, x, mode.first_vram_line + y / mode.repeat);
                if (!mode.monochrome) {
                    expected = mode.palette[index];
                } else if (mode.text && (index & 0x04) != 0) {  // lit where its green is
                    expected = text_colour(attribute);
                }
            }
            if (picture.at(x, y) != expected) {
                char text[140];
                std::snprintf(
                    text, sizeof text,
                    "at %d, %d (row %d line %d, cell %03X, code %04X, attribute %02X): %04X, not %04X", x, y,
                    row, line, cell, code, attribute, picture.at(x, y), expected);
                return text;
            }
        }
    }
    return {};
}

struct Step {
    const char* what;
    Mode mode;
    bool paired;           // with the step before: the same mode set the other way
    bool written = false;  // after the program's writes to the memories in that mode
};

std::vector<Step> steps() {
    const auto with = [](auto change) {
        Mode mode;
        change(mode);
        return mode;
    };
    std::vector<Step> list = {{"baseline", {}, false}};
    const auto pair = [&](const char* what, const Mode& mode) {
        list.push_back({what, mode, false});
        list.push_back({what, mode, true});
        list.push_back({what, mode, false, true});
    };
    pair("40 columns", with([](Mode& m) { m.scale = 2; }));
    pair("20 rows", with([](Mode& m) {
             m.row_lines = 20;
             m.first_line = -2;
         }));
    pair("block graphics", with([](Mode& m) { m.blocks = true; }));
    pair("monochrome", with([](Mode& m) { m.monochrome = true; }));
    pair("200 lines", with([](Mode& m) {
             m.odd_hidden = true;
             m.repeat = 2;
         }));
    pair("text off", with([](Mode& m) { m.text = false; }));
    pair("graphics off", with([](Mode& m) { m.graphics = false; }));
    pair("page 1", with([](Mode& m) { m.page = 1; }));
    pair("dot access", with([](Mode& m) { m.double_byte = false; }));
    pair("monochrome in 40 columns", with([](Mode& m) {
             m.monochrome = true;
             m.scale = 2;
         }));
    pair("monochrome, 200 lines, second half", with([](Mode& m) {
             m.monochrome = true;
             m.odd_hidden = true;
             m.repeat = 2;
             m.first_vram_line = 200;
         }));
    pair("monochrome in 20 rows", with([](Mode& m) {
             m.monochrome = true;
             m.row_lines = 20;
             m.first_line = -2;
         }));
    list.push_back({"odd lines hidden, none repeated", with([](Mode& m) { m.odd_hidden = true; }), false});
    list.push_back({"each line twice, none hidden", with([](Mode& m) { m.repeat = 2; }), false});
    const Mode ramp = with([](Mode& m) { m.palette = ramp_palette(); });
    const Mode own = with([](Mode& m) { m.palette = digital_palette({0x12, 0x34, 0x56, 0x70}); });
    list.push_back({"16 colours", ramp, false});
    list.push_back({"8 colours of our own", own, false});
    list.push_back({"16 colours again", ramp, false});
    list.push_back({"8 colours again", own, false});
    return list;
}

TEST_F(DosDisplayModes, EachRareModeThroughTheBiosAndThroughThePorts) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_dispmode", "DISPMODE"}}))) << screen_text();
    type_line(rig, "DISPMODE");
    rig.run_seconds(3);
    ASSERT_EQ(code_at(1000), '!' + 1000 % 89);
    ASSERT_EQ(code_at(22 * 80 + 5), 0x2392);

    Picture before;
    for (const Step& step : steps()) {
        if (std::string(step.what) != "baseline") {
            press(rig, {'X', false});
            rig.run_frames(4);
        }
        const Picture picture = rig.picture();
        EXPECT_EQ(mismatch(picture, step.mode), "") << step.what << (step.paired ? ", through the ports" : "")
                                                    << (step.written ? ", after writes" : "");
        if (step.paired) {
            EXPECT_TRUE(picture == before) << step.what << ": the BIOS's and the ports' pictures differ";
        }
        before = picture;
    }
    EXPECT_EQ(code_at(3 * 80), '0' + 12);  // the writes of the twelfth round
    press(rig, {'X', false});
    rig.run_seconds(1);
    EXPECT_THAT(screen_text(), testing::HasSubstr("DISPMODE DONE"));
    EXPECT_TRUE(at_prompt()) << screen_text();
}

}  // namespace
}  // namespace mge::test
