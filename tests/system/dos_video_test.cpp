// Programs of our own under the real DOS, using the screen as DOS programs do: text VRAM written directly,
// the BIOS's CRT services, the character generator and the graphics planes, then the DOS console again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/memory/memory.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "video/crtc.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosVideo : public DosTest {};

// A glyph read through ports A1h-A5h and A9h, through the window at A400h and by INT 18h AH=14h is the same,
// for a letter, a kanji, a half-width row and a user character defined either way.
TEST_F(DosVideo, TheCharacterGeneratorReadsAlikeByPortWindowAndBios) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_cgread", "CGREAD"}}))) << screen_text();
    EXPECT_THAT(run_command(rig, "CGREAD"), HasSubstr("CG OK")) << screen_text();
}

constexpr u16 kBlack = 0x0000;
constexpr u16 kBlue = 0x001F;
constexpr u16 kRed = 0xF800;
constexpr u16 kGreen = 0x07E0;

// Bands written into the graphics planes show behind DOS's console, which still writes and scrolls with its
// cursor where DOS keeps it.
TEST_F(DosVideo, GraphicsOfAProgramStayBehindTheConsole) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_planes", "PLANES"}}))) << screen_text();
    run_command(rig, "PLANES");
    run_command(rig, "DIR");
    rig.run_frames(2);
    const Picture picture = rig.picture();
    EXPECT_EQ(picture.at(636, 50), kBlue);
    EXPECT_EQ(picture.at(636, 150), kRed);
    EXPECT_EQ(picture.at(636, 250), kGreen);
    EXPECT_EQ(picture.at(636, 350), kBlack);
    EXPECT_EQ(gdc.text.cursor_word, mem_read8(kDosCursorRow) * 80 + mem_read8(kDosCursorColumn));
}

// The 25 rows of 16 lines as text VRAM holds them from `start` (a cell address), with no graphics: the first
// dot that differs, or nothing. Only single-byte codes and the attributes colour, reverse and secret; the
// cursor, when `cursor` is set, is a solid block over the whole cell.
std::string text_mismatch(const Picture& picture, u32 start, std::optional<u32> cursor) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const u32 cell = (start + y / 16 * 80 + x / 8) & 0xFFF;
            const u16 code = mem_read16(kTextVram + 2 * cell);
            const u8 attribute = mem_read8(kTextAttributes + 2 * cell);
            if (high_byte(code) != 0) {
                continue;
            }
            const bool dot = (attribute & kAttrVisible) != 0 &&
                             (font_rom()[0x80000 + low_byte(code) * 16 + y % 16] & 0x80 >> x % 8) != 0;
            const bool lit = (dot != ((attribute & kAttrReverse) != 0)) != (cursor == cell);
            const u16 expected = lit ? text_colour(attribute) : kBlack;
            if (picture.at(x, y) != expected) {
                char text[120];
                std::snprintf(text, sizeof text,
                              "at %d, %d (cell %03X, code %04X, attribute %02X): %04X, not %04X", x, y, cell,
                              code, attribute, picture.at(x, y), expected);
                return text;
            }
        }
    }
    return {};
}

// The cursor blinks: either phase will do.
std::string text_mismatch_blinking(const Picture& picture, u32 start, u32 cursor) {
    const std::string lit = text_mismatch(picture, start, cursor);
    return lit.empty() ? lit : text_mismatch(picture, start, {}).empty() ? "" : lit;
}

// A program takes the BIOS's CRT services a step at a key: the screen off while DOS prints and on again, the
// display started a row down, the cursor steady at a place and hidden, and DOS's prompt back where it keeps
// it. Each picture is checked dot by dot against the text memory and the font.
TEST_F(DosVideo, TheCrtServicesStepByStep) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_crt", "CRT"}}))) << screen_text();
    type_line(rig, "CRT");
    rig.run_frames(30);
    const auto next_step = [&] {
        press(rig, {'X', false});
        rig.run_frames(4);
    };
    EXPECT_TRUE(rig.picture().is_blank()) << "text off";
    next_step();
    EXPECT_THAT(screen_text(), HasSubstr("\nPRINTED WHILE HIDDEN\n"));
    const u32 dos_cursor = gdc.text.cursor_word;
    EXPECT_EQ(text_mismatch_blinking(rig.picture(), 0, dos_cursor), "") << "text on";
    next_step();
    EXPECT_EQ(text_mismatch_blinking(rig.picture(), 80, dos_cursor), "") << "a row down";
    next_step();
    EXPECT_EQ(text_mismatch(rig.picture(), 0, 3 * 80 + 10), "") << "steady cursor at row 3, column 10";
    next_step();
    EXPECT_EQ(text_mismatch(rig.picture(), 0, {}), "") << "cursor off";
    next_step();
    rig.run_seconds(1);
    const int row = mem_read8(kDosCursorRow);
    EXPECT_EQ(screen_lines()[row].substr(0, 5), "A:\\>A");
    EXPECT_EQ(gdc.text.cursor_word, row * 80 + 4);
    EXPECT_EQ(mem_read8(kDosCursorColumn), 4);
    EXPECT_EQ(text_mismatch_blinking(rig.picture(), 0, gdc.text.cursor_word), "") << "back at the prompt";
}

// The 16 dots of row 20, line `line`, columns 0 and 1, as one word, the leftmost dot in bit 15.
u16 row20_dots(const Picture& picture, int line) {
    u16 dots = 0;
    for (int x = 0; x < 16; ++x) {
        dots |= picture.at(x, 20 * 16 + line) != kBlack ? 0x8000 >> x : 0;
    }
    return dots;
}

// A user character on the screen, both its halves, shows the glyph that a program writes through port A9h.
TEST_F(DosVideo, AUserCharacterOnTheScreenTakesItsNewGlyph) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_gaiji", "GAIJI"}}))) << screen_text();
    type_line(rig, "GAIJI");
    rig.run_frames(30);
    for (int line = 0; line < 16; ++line) {
        EXPECT_EQ(row20_dots(rig.picture(), line), 0) << "before, line " << line;
    }
    press(rig, {'X', false});
    rig.run_frames(4);
    for (int line = 0; line < 16; ++line) {
        EXPECT_EQ(row20_dots(rig.picture(), line), 0xF00F) << "after, line " << line;
    }
    press(rig, {'X', false});
    rig.run_seconds(1);
    EXPECT_EQ(screen_lines()[mem_read8(kDosCursorRow)], "A:\\>") << screen_text();
}

}  // namespace
}  // namespace mge::test
