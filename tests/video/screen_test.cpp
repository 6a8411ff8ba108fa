// What the user sees, on the whole machine, against pictures worked out dot by dot.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <utility>

#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "machine/machine.h"
#include "machine/statefile/snap_file.h"
#include "machine/statefile/state_file.h"
#include "support/rig.h"
#include "support/video_ports.h"
#include "video/font/font_rom.h"
#include "video/render/layers.h"
#include "video/render/palette.h"
#include "video/render/present.h"
#include "video/render/screen_update.h"
#include "video/render/text_layer.h"

namespace mge {
namespace {

using test::gdc_command;
using test::kGraphicGdc;
using test::kTextGdc;
using test::Picture;

constexpr u16 kBlack = 0x0000;
constexpr u16 kBlue = 0x001F;
constexpr u16 kRed = 0xF800;
constexpr u16 kWhite = 0xFFFF;

u16 rgb565(int red, int green, int blue) {
    return red >> 3 << 11 | green >> 2 << 5 | blue >> 3;
}

u16 text_colour(int attribute) {
    return rgb565(attribute & 0x40 ? 255 : 0, attribute & 0x80 ? 255 : 0, attribute & 0x20 ? 255 : 0);
}

bool glyph_dot(u32 glyph, int x, int y) {
    return (font_rom()[glyph + y] & 0x80 >> x) != 0;
}

u32 letter(int code) {
    return 0x80000 + code * 16;
}

void set_area(Port unit, int area, int start, int lines) {
    // The start is in words, low byte first, and the length is split over two bytes, its low four
    // bits in the upper half of the first: 100 lines, 64h, become 40h and 06h. In these tests a
    // length of 0 fills what is left of the screen.
    gdc_command(unit, 0x70 + 4 * area, {start, start >> 8, lines << 4, lines >> 4});
}

void put_cell(u32 cell, u16 code, u8 attribute) {
    mem_write16(0xA0000 + 2 * cell, code);
    mem_write8(0xA2000 + 2 * cell, attribute);
}

// Each test has a machine of its own in rig_. It is brought up by start_idle or run_guest, after
// the settings it depends on are made, and its picture is then compared with a function that gives
// the right colour for each dot.
class Screen : public testing::Test {
protected:
    // With the processor halted, the picture depends on what the test writes afterwards. The text
    // display has to be started by hand, as no guest program does it here.
    void start_idle() {
        rig_.power_on();
        rig_.start_code(test::Bytes{0xF4, 0xEB, 0xFD});  // HLT for ever
        gdc_command(kTextGdc, 0x0D);
    }

    void run_guest(std::string_view name, u16 argument = 0) {
        rig_.power_on();
        rig_.start_guest(name);
        mem_write16(test::kGuestSegment * 16 + test::kGuestResults, argument);
        ASSERT_TRUE(rig_.run_until_done());
    }

    // The picture is taken as it stands, with no frame run first, and the search stops at the
    // first wrong dot and names it. Use next_frame_shows for changes that still have to be drawn.
    testing::AssertionResult shows(const std::function<u16(int, int)>& expected) {
        const Picture picture = rig_.picture();
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (picture.at(x, y) != expected(x, y)) {
                    return testing::AssertionFailure() << "at " << x << ", " << y << ": " << picture.at(x, y)
                                                       << " in place of " << expected(x, y);
                }
            }
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult next_frame_shows(const std::function<u16(int, int)>& expected) {
        rig_.run_frames(1);
        return shows(expected);
    }

    test::Rig rig_;
};

// --- Text

// The screen of text_screen.asm.
struct TextReference {
    int scale;  // 2 in 40 columns
    bool blink_visible;
    bool blocks;

    // Eight rows of 32 cells hold one sample for each of the 256 attributes: row 3, column 5 has
    // (3 - 2) * 32 + 5 = 37, or 25h. The cells outside are plain white, E1h.
    static bool is_sample(int column, int row) { return row >= 2 && row < 10 && column >= 0 && column < 32; }
    static int attribute(int column, int row) {
        return is_sample(column, row) ? (row - 2) * 32 + column : 0xE1;
    }

    [[nodiscard]] bool dot(int column, int row, int x, int y) const {
        const u32 first_row[] = {letter('P'), letter('C'), letter(0xB1), 0x41140,
                                 0x41940,     0x7A1B0,     0x7A9B0,      0,
                                 0,           0x41090,     letter('!')};
        if (is_sample(column, row)) {
            const bool block = blocks && (attribute(column, row) & 0x10) != 0;
            // A block graphic splits the cell into eight blocks of 4 by 4 dots, numbered down the
            // left side and then down the right, each lit by its bit of the code. 'g' is 67h, so
            // bit 3, the bottom left block, is dark, and bit 5, second from the top on the right,
            // is lit.
            return block ? ('g' >> (x / 4 * 4 + y / 4) & 1) != 0 : glyph_dot(letter('g'), x, y);
        }
        if (row == 0 && (column == 7 || column == 8)) {
            return ((column == 7 ? 0x20 + y : y) * 7 & 0x80 >> x) != 0;
        }
        return row == 0 && column < 11 && glyph_dot(first_row[column], x, y);
    }

    u16 operator()(int x, int y) const {
        const int column = x / (8 * scale);
        const int row = y / 16;
        const int own = attribute(column, row);
        // Bit 0 lets the glyph show and bit 1 makes it blink. Reversing comes after hiding: a
        // hidden glyph in a reversed cell gives a solid block, not an empty one.
        const bool shown = (own & 0x01) != 0 && ((own & 0x02) == 0 || blink_visible);
        const bool glyph = (shown && dot(column, row, x / scale % 8, y % 16)) != ((own & 0x04) != 0);
        // The underline sits 4 dots to the right of its cell: in 80 columns, dots 4 to 11 of the
        // bottom line take bit 3 of column 0, yet the colour of the cell they fall in. The
        // vertical line ignores the doubling of 40 columns, so a wide cell has two. Neither is
        // hidden or reversed with the glyph.
        const bool underline = y % 16 == 15 && x >= 4 && (attribute((x - 4) / (8 * scale), row) & 0x08) != 0;
        const bool vertical_line = !blocks && x % 8 == 4 && (own & 0x10) != 0;
        return glyph || underline || vertical_line ? text_colour(own) : kBlack;
    }
};

TEST_F(Screen, AGuestsTextShowsEveryAttributeIn80And40ColumnsAndRotated) {
    for (const auto& [scale, rotated] : {std::pair{1, false}, {2, false}, {1, true}, {2, true}}) {
        SCOPED_TRACE(testing::Message() << 80 / scale << " columns, rotated " << rotated);
        platform::memory::set_screen(rotated ? 480 : 640, rotated ? 640 : 480);
        // The blink state is wiped so that the frames counted below start from the same step in
        // each round.
        text_display = {};
        run_guest("text_screen", 2 * scale);

        rig_.run_frames(40);  // a blink step is 30 frames, and every fourth hides
        EXPECT_TRUE(shows(TextReference{scale, true, false}));
        rig_.run_frames(90);
        EXPECT_TRUE(shows(TextReference{scale, false, false}));
        ioport_write8(0x68, 0x01);
        EXPECT_TRUE(next_frame_shows(TextReference{scale, false, true}));
    }
}

// The reset of the menu starts the blinking where the power coming on does, whatever time went before.
TEST_F(Screen, AResetKeepsNothingOfTheBlinkingBefore) {
    const auto pictures_after_start = [this] {
        rig_.start_code(test::Bytes{0xF4, 0xEB, 0xFD});  // HLT for ever
        gdc_command(kTextGdc, 0x0D);
        put_cell(0, 'A', 0xE3);  // white, blinking
        std::vector<Picture> pictures;
        // Sixteen pictures 15 frames apart cover 240 frames, two whole blink cycles of four
        // 30-frame steps, so a start at another step of the cycle gives another series.
        for (int step = 0; step < 16; ++step) {
            rig_.run_frames(15);
            pictures.push_back(rig_.picture());
        }
        return pictures;
    };
    rig_.power_on();
    const auto first = pictures_after_start();
    ASSERT_NE(std::ranges::count(first, first.front()), first.size()) << "nothing blinks";
    // Neither 37 nor 61 is a multiple of the 30-frame step, so the reset falls in the middle of
    // one.
    for (const int frames : {37, 61}) {
        rig_.run_frames(frames);
        machine_reset();
        EXPECT_TRUE(pictures_after_start() == first) << frames;
    }
}

TEST_F(Screen, TheCursorCoversItsLinesOfAWholeKanjiAndBlinks) {
    start_idle();
    put_cell(81, 0x2101, 0xE1);  // the full-width space
    gdc_command(kTextGdc, 0x49, {81, 0});
    const auto cursor = [](int top, int bottom) {
        return [=](int x, int y) {
            return x >= 8 && x < 24 && y >= 16 + top && y <= 16 + bottom ? kWhite : kBlack;
        };
    };
    // 8Fh shows the cursor by bit 7 and gives the lines of a row less one, 15. The second byte has
    // the top line, with 20h for no blinking; the third has the bottom line from bit 3 up.
    gdc_command(kTextGdc, 0x4B, {0x8F, 0x20 | 3, 12 << 3});  // steady
    EXPECT_TRUE(next_frame_shows(cursor(3, 12)));
    gdc_command(kTextGdc, 0x4B, {0x8F, 0x20 | 14, 15 << 3});
    EXPECT_TRUE(next_frame_shows(cursor(14, 15)));

    // The upper three bits of the rate are at the bottom of the third byte, so 1 there is a rate
    // of 4, and a step lasts twice the rate. The 32 frames below hold two whole periods, so 16 are
    // lit wherever in the period they begin.
    gdc_command(kTextGdc, 0x4B, {0x8F, 14, 15 << 3 | 1});  // a step every 8 frames
    int frames_lit = 0;
    for (int frame = 0; frame < 32; ++frame) {
        frames_lit += next_frame_shows(cursor(14, 15)) ? 1 : 0;
    }
    EXPECT_EQ(frames_lit, 16);

    // A blink rate of 0 is the slowest, a step every 64 frames.
    gdc_command(kTextGdc, 0x4B, {0x8F, 14, 15 << 3});
    std::vector<int> changes;
    bool lit_before = false;
    for (int frame = 0; frame < 160; ++frame) {
        const bool lit = next_frame_shows(cursor(14, 15));
        // The first frame has nothing to be compared with. The gap between two changes is measured
        // because the first may come at any point of a step; 160 frames are enough for two changes
        // 64 apart.
        if (frame > 0 && lit != lit_before) {
            changes.push_back(frame);
        }
        lit_before = lit;
    }
    ASSERT_GE(changes.size(), 2U);
    EXPECT_EQ(changes[1] - changes[0], 64);

    // Over a reversed cell the cursor's lines put the cell back the right way round.
    put_cell(83, ' ', 0xE5);
    gdc_command(kTextGdc, 0x49, {83, 0});
    gdc_command(kTextGdc, 0x4B, {0x8F, 0x20 | 3, 12 << 3});
    EXPECT_TRUE(next_frame_shows([](int x, int y) {
        const bool in_cell = x >= 24 && x < 32 && y >= 16 && y < 32;
        return in_cell && (y < 19 || y > 28) ? kWhite : kBlack;
    }));
}

// A cell of a user-defined character shows the half that bit 7 of its row byte selects: the halves may stand
// in either order, or one alone as a half-width character.
TEST_F(Screen, EachCellOfAUserCharacterShowsTheHalfItsCodeSelects) {
    start_idle();
    // A cell's code times 16 is the place of its lines in the font: 2156h leads to 21560h, and bit
    // 7 of the code moves on by 800h to the right half.
    for (u32 line = 0; line < 16; ++line) {
        font_rom()[0x21560 + line] = 0xF0;  // 7621h: the left half
        font_rom()[0x21D60 + line] = 0x0F;  // the right
    }
    const u16 cells[] = {0x21D6, ' ', 0x2156, 0x2156, ' ', 0x21D6, 0x2156, 0x21D6, 0x21D6};
    for (u32 column = 0; column < std::size(cells); ++column) {
        put_cell(column, cells[column], 0xE1);
    }
    // A steady block cursor covers a left half and the right half beside it, but not another left half.
    const auto with_cursor_over = [&](std::vector<u32> covered) {
        return [&cells, covered](int x, int y) {
            const u32 column = x / 8;
            bool lit = false;
            if (y < 16 && column < std::size(cells) && cells[column] != ' ') {
                lit = (((cells[column] & 0x80) != 0 ? 0x0F : 0xF0) & 0x80 >> x % 8) != 0;
            }
            lit = lit != (y < 16 && std::ranges::count(covered, column) != 0);
            return lit ? kWhite : kBlack;
        };
    };
    EXPECT_TRUE(next_frame_shows(with_cursor_over({})));
    gdc_command(kTextGdc, 0x4B, {0x8F, 0x20, 15 << 3});
    // At column 2 the neighbour is another left half, so one cell is covered; at 6 the matching
    // right half follows, and both are.
    for (const int at : {2, 6}) {
        gdc_command(kTextGdc, 0x49, {at, 0});
        EXPECT_TRUE(
            next_frame_shows(with_cursor_over(at == 6 ? std::vector<u32>{6, 7} : std::vector<u32>{2})))
            << "cursor at " << at;
    }
}

TEST_F(Screen, RowsFollowTheAreasTheLineCountersAndTheSmoothScroll) {
    struct Place {
        int row;
        int line;
    };
    const auto flat = [](int y) { return Place{y / 16, y % 16}; };
    const struct {
        const char* what;
        // The values for ports 70h to 7Ah: a row's first line in five bits, its last line, the
        // lines of glyph, the lines scrolled, the first scrolled row as a negative in five bits,
        // and the rows of the region less one. So 30 and 17 make a row of lines -2 to 17, 20 in
        // all, with the glyph on 0 to 15; and 4, 30, 2 scroll rows 2 to 4 by 4 lines.
        std::array<u8, 6> crtc;
        int row_lines;
        int first_area_lines;
        std::function<Place(int)> place;
    } cases[] = {
        {"20 rows",
         {30, 17, 16, 0, 0, 0},
         20,
         0,
         [](int y) {
             return Place{y / 20, y % 20 - 2};
         }},
        {"short glyphs",
         {0, 15, 9, 0, 0, 0},
         16,
         0,
         [](int y) {
             return Place{y / 16, y % 16 < 9 ? y % 16 : -1};
         }},
        {"two areas", {0, 15, 16, 0, 0, 0}, 16, 160, [&](int y) { return flat(y < 160 ? y : y + 320); }},
        {"all scrolled", {0, 15, 16, 4, 0, 24}, 16, 0, [&](int y) { return flat(y + 4); }},
        {"20 rows scrolled",
         {30, 17, 16, 7, 0, 19},
         20,
         0,
         [](int y) {
             return Place{(y + 7) / 20, (y + 7) % 20 - 2};
         }},
        // Rows 2-4 move up; the gap shows the top of row 5, and then row 5 stands in its place.
        {"a region scrolled",
         {0, 15, 16, 4, 30, 2},
         16,
         0,
         [&](int y) { return flat(y >= 32 && y < 80 ? y + 4 : y); }},
    };
    start_idle();
    // 80 and 89 have no common factor, so no two of the 50 rows filled here are alike, and a row
    // taken from the wrong place shows up.
    for (u32 cell = 0; cell < 4000; ++cell) {
        put_cell(cell, '!' + cell % 89, 0xE1);
    }
    set_area(kTextGdc, 1, 30 * 80, 0);
    for (const auto& c : cases) {
        for (u32 i = 0; i < c.crtc.size(); ++i) {
            ioport_write8(0x70 + 2 * i, c.crtc[i]);
        }
        // The GDC has its own count of the lines in a row, which must match the CRTC's; with bit 7
        // clear the cursor is off.
        gdc_command(kTextGdc, 0x4B, {c.row_lines - 1});
        set_area(kTextGdc, 0, 0, c.first_area_lines);
        EXPECT_TRUE(next_frame_shows([&](int x, int y) {
            const auto [row, line] = c.place(y);
            const u32 glyph = letter('!' + (row * 80 + x / 8) % 89);
            return line >= 0 && line < 16 && glyph_dot(glyph, x % 8, line) ? kWhite : kBlack;
        })) << c.what;
    }

    // The areas follow one another in their order: the third begins where the second ends.
    for (u32 i = 0; i < 6; ++i) {
        ioport_write8(0x70 + 2 * i, std::array<u8, 6>{0, 15, 16, 0, 0, 0}[i]);
    }
    gdc_command(kTextGdc, 0x4B, {15});
    set_area(kTextGdc, 0, 0, 96);
    set_area(kTextGdc, 1, 30 * 80, 96);
    set_area(kTextGdc, 2, 10 * 80, 0);
    EXPECT_TRUE(next_frame_shows([&](int x, int y) {
        const int row = y < 96 ? y / 16 : (y < 192 ? 30 + (y - 96) / 16 : 10 + (y - 192) / 16);
        const u32 glyph = letter('!' + (row * 80 + x / 8) % 89);
        return glyph_dot(glyph, x % 8, y % 16) ? kWhite : kBlack;
    })) << "three areas";
}

TEST_F(Screen, A200LineMonitorShowsTheSmallFontDoubledAndGoesDarkAllOver) {
    machine_config.dip[0] |= 0x01;
    start_idle();
    put_cell(24 * 80 + 79, 'R', 0xE1);
    EXPECT_TRUE(next_frame_shows([](int x, int y) {
        return x >= 632 && y >= 384 && glyph_dot(0x82000 + 'R' * 16, x % 8, y / 2 % 8) ? kWhite : kBlack;
    }));
    // In the small font, each block of a block graphic is two lines of the cell, doubled.
    put_cell(24 * 80 + 78, 'g', 0xF1);
    ioport_write8(0x68, 0x01);
    EXPECT_TRUE(next_frame_shows([](int x, int y) {
        const bool block = x >= 624 && x < 632 && ('g' >> (x % 8 / 4 * 4 + y % 16 / 4) & 1) != 0;
        const bool letter = x >= 632 && glyph_dot(0x82000 + 'R' * 16, x % 8, y / 2 % 8);
        return y >= 384 && (block || letter) ? kWhite : kBlack;
    }));
    ioport_write8(0x68, 0x0E);
    EXPECT_TRUE(next_frame_shows([](int, int) { return kBlack; }));
}

// On the usual monitor each line of the small font, a block graphic's too, is shown on two lines of the row;
// so is each line of the lower half of a kanji under the block-graphics attribute, in either font.
TEST_F(Screen, OnA400LineMonitorTheSmallFontIsStretchedOverItsRow) {
    // Code 2204h times 16 is 22040h, and the first 8 of the 16 lines there are the upper half. The
    // check below makes sure that the lower half has dots, as a blank one would prove nothing.
    constexpr u32 kKanjiLowerHalf = 0x22040 + 8;  // of JIS 2422h
    start_idle();
    ASSERT_NE(std::count(&font_rom()[kKanjiLowerHalf], &font_rom()[kKanjiLowerHalf + 8], 0), 8);
    put_cell(0, 'R', 0xE1);
    put_cell(1, 'g', 0xF1);
    put_cell(2, 0x2204, 0xF1);
    put_cell(3, 0x2204, 0xF1);
    ioport_write8(0x68, 0x01);  // block graphics
    for (const bool small_font : {true, false}) {
        ioport_write8(0x68, small_font ? 0x06 : 0x07);
        EXPECT_TRUE(next_frame_shows([=](int x, int y) {
            if (y >= 16 || x >= 32) {
                return kBlack;
            }
            bool lit = false;
            if (x >= 16) {
                lit = glyph_dot(kKanjiLowerHalf + (x >= 24 ? 0x800 : 0), x % 8, y / 2);
            } else if (x >= 8) {
                lit = ('g' >> (x % 8 / 4 * 4 + y / 4) & 1) != 0;
            } else {
                lit = small_font ? glyph_dot(0x82000 + 'R' * 16, x, y / 2) : glyph_dot(letter('R'), x, y);
            }
            return lit ? kWhite : kBlack;
        })) << "small font "
            << small_font;
    }
}

// --- Graphics

// The colour of a dot of colour_picture.asm's VRAM.
int picture_dot(int x, int vram_line, int start = 0) {
    const int offset = (start + vram_line * 80 + x / 8) % 0x8000;
    int colour = 0;
    for (int plane = 0; plane < 4; ++plane) {
        colour |= (offset * (2 * plane + 3) >> 4 >> (7 - x % 8) & 1) << plane;
    }
    return colour;
}

u16 picture_colour(int entry, int light = 255) {
    // Green rises with the entry, so no two entries look the same: entry 3 is red 204, green 51,
    // blue 255. The light scales the three levels for dimmed lines.
    return rgb565((15 - entry) * light / 15, entry * light / 15, entry * 5 % 16 * light / 15);
}

std::function<u16(int, int)> under_text(const std::function<u16(int, int)>& graphics) {
    return
        [=](int x, int y) { return x < 8 && y < 16 && glyph_dot(letter('M'), x, y) ? kRed : graphics(x, y); };
}

TEST_F(Screen, AGuestsPictureShowsIn16ColoursUnderItsText) {
    run_guest("colour_picture");
    EXPECT_TRUE(next_frame_shows(under_text([](int x, int y) { return picture_colour(picture_dot(x, y)); })));

    set_area(kGraphicGdc, 0, 0x3FE8, 100);  // runs over the end of the plane
    set_area(kGraphicGdc, 1, 40, 0);
    EXPECT_TRUE(next_frame_shows(under_text([](int x, int y) {
        return picture_colour(y < 100 ? picture_dot(x, y, 0x7FD0) : picture_dot(x, y - 99));
    })));

    set_area(kGraphicGdc, 0, 0, 0);
    ioport_write8(0x6A, 0x83);  // at the fast clock the same pitch is half as wide
    ioport_write8(0x6A, 0x85);
    EXPECT_TRUE(
        next_frame_shows(under_text([](int x, int y) { return picture_colour(picture_dot(x, 0, 40 * y)); })));

    ioport_write8(0xA4, 1);
    EXPECT_TRUE(next_frame_shows(under_text([](int, int) { return picture_colour(0); })));
}

// A game draws on the page that is not shown and then shows it, in 400 lines and in 200 with every second
// line dark.
TEST_F(Screen, WhatIsDrawnOnTheHiddenPageShowsWhenThePagesAreFlipped) {
    const auto fill_plane = [](unsigned plane, u8 dots) {
        for (u32 offset = 0; offset < 0x8000; ++offset) {
            mem_write8(kPlanes[plane] + offset, dots);
        }
    };
    const u16 green = rgb565(0, 255, 0);
    start_idle();
    gdc_command(kGraphicGdc, 0x0D);
    gdc_command(kGraphicGdc, 0x4B, {0});
    ioport_write8(0x68, 0x08);
    // A6h chooses the page that writes go to and A4h the page shown. Page 1 gets red and page 0
    // blue; planes 0, 1 and 2 are blue, red and green.
    ioport_write8(0xA6, 1);
    fill_plane(1, 0xFF);
    ioport_write8(0xA6, 0);
    fill_plane(0, 0xFF);
    EXPECT_TRUE(next_frame_shows([](int, int) { return kBlue; }));

    ioport_write8(0xA4, 1);
    // Writes still go to page 0, which is hidden now: blue is taken away and green put in, and
    // neither may appear until the flip back.
    fill_plane(0, 0x00);  // while page 1 is shown
    fill_plane(2, 0xFF);
    EXPECT_TRUE(next_frame_shows([](int, int) { return kRed; }));
    ioport_write8(0xA4, 0);
    EXPECT_TRUE(next_frame_shows([&](int, int) { return green; }));

    ioport_write8(0x68, 0x09);
    ioport_write8(0xA4, 1);
    EXPECT_TRUE(next_frame_shows([](int, int y) { return y % 2 != 0 ? kBlack : kRed; }));
    ioport_write8(0xA4, 0);
    EXPECT_TRUE(next_frame_shows([&](int, int y) { return y % 2 != 0 ? kBlack : green; }));
}

TEST_F(Screen, DigitalColoursIgnoreTheFourthPlane) {
    run_guest("colour_picture");
    ioport_write8(0x6A, 0x00);
    ioport_write8(0xAA, 0x62);  // colour 1 becomes 6, and 5 becomes 2
    EXPECT_TRUE(next_frame_shows(under_text([](int x, int y) {
        constexpr int kColours[] = {0, 6, 2, 3, 4, 2, 6, 7};
        // The fourth plane drops out by the remainder. The shift by 5 turns a colour number into
        // an attribute, moving blue, red and green from bits 0-2 to bits 5-7: 6 becomes C0h,
        // yellow. In 62h the upper digit is for colour 1, the lower for 5.
        return text_colour(kColours[picture_dot(x, y) % 8] << 5);
    })));
}

TEST_F(Screen, SkippedLinesAreBlackOrDimmed) {
    // A negative setting leaves the second lines black, 64 is taken as it is, and 1000, beyond the
    // full light, counts as 255.
    for (const auto& [setting, light] : {std::pair{-1, 0}, {64, 64}, {1000, 255}}) {
        machine_config.skip_line = setting >= 0;
        machine_config.skip_line_light = setting;
        run_guest("colour_picture");
        ioport_write8(0x68, 0x09);
        gdc_command(kGraphicGdc, 0x4B, {1});
        const auto graphics = [light = light](int x, int y) {
            return picture_colour(picture_dot(x, y / 2), y % 2 == 0 ? 255 : light);
        };
        EXPECT_TRUE(next_frame_shows(under_text(graphics))) << setting;
        gdc_command(kTextGdc, 0x0C);
        EXPECT_TRUE(next_frame_shows(graphics)) << setting;
    }
}

TEST_F(Screen, MonochromeGraphicsFollowTheTextColoursAndTheGreenOfThePalette) {
    machine_config.real_palette = true;
    run_guest("colour_picture");
    ioport_write8(0x68, 0x03);
    rig_.run_frames(1);
    // Cell 82 is row 1, column 2. A blank cell still gives its colour to the graphics behind it;
    // the frame run before has already drawn them in the old one.
    put_cell(82, ' ', 0x21);
    const auto lit_from = [](int first_lit, int cell_width) {
        return under_text([=](int x, int y) {
            const u16 colour = x < cell_width && y < 16
                                   ? kRed
                                   : (x >= 16 && x < 16 + cell_width && y / 16 == 1 ? kBlue : kWhite);
            // A dot is lit when the green of its palette entry is 8 or more. The picture's palette
            // has green equal to the entry, so entries from 8 up are lit; giving entry 7 a green
            // of 8 then makes 7 the first.
            return picture_dot(x, y) >= first_lit ? colour : kBlack;
        });
    };
    EXPECT_TRUE(next_frame_shows(lit_from(8, 8)));
    ioport_write8(0xA8, 7);
    ioport_write8(0xAA, 8);
    EXPECT_TRUE(next_frame_shows(lit_from(7, 8)));

    put_cell(0, ' ', 0x40);
    ioport_write8(0x68, 0x05);  // 40 columns
    rig_.run_frames(1);
    for (int x = 8; x < 40; ++x) {
        EXPECT_EQ(rig_.picture().at(x, 20), lit_from(7, 16)(x, 20));
    }
}

// --- Palettes

TEST_F(Screen, AnLcdShowsColoursAsGreysBetweenItsTwoEnds) {
    // Blue, red and green at full count 2, 4 and 8 of the 14 steps. Mode 3 runs the scale
    // backwards: blue is 14 - 2 = 12. The text cell of colour 3, blue and red, is 6 in mode 1 and
    // 14 - 6 = 8 in mode 3.
    const struct {
        u8 mode;
        u16 grb;
        int grey;  // in fourteenths
    } cases[] = {{1, 0x333, 0}, {1, 0x00F, 2}, {1, 0x0F0, 4}, {1, 0xF00, 8}, {1, 0x777, 13}, {3, 0x00F, 12}};
    for (const auto& c : cases) {
        machine_config.lcd_mode = c.mode;
        machine_config.lcd_foreground = 0xFFFF00;
        start_idle();
        put_cell(0, 0x87, 0x61);  // a solid cell of colour 3
        ioport_write8(0x6A, 0x01);
        gdc_command(kGraphicGdc, 0x0D);
        for (const auto& [port, value] :
             {std::pair{0xA8, 0}, {0xAA, c.grb >> 8}, {0xAC, c.grb >> 4}, {0xAE, c.grb}}) {
            ioport_write8(port, value);
        }
        rig_.run_frames(1);
        const auto grey = [](int step) { return rgb565(255 * step / 14, 255 * step / 14, 0); };
        EXPECT_EQ(rig_.picture().at(8, 0), grey(c.grey)) << std::hex << c.grb;
        EXPECT_EQ(rig_.picture().at(0, 0), grey(c.mode == 1 ? 6 : 8));
    }
}

TEST_F(Screen, APaletteChangeSplitsItsFrameAndFillsTheNext) {
    const struct {
        bool real_palette;
        u16 line;
        int last_blue;
    } cases[] = {{true, 200, 205}, {true, 397, 399}, {false, 200, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        machine_config.real_palette = c.real_palette;
        run_guest("palette_split", c.line);
        EXPECT_TRUE(shows([&](int, int y) { return y <= c.last_blue ? kBlue : kRed; }));
        EXPECT_TRUE(next_frame_shows([](int, int) { return kRed; }));
    }
}

TEST(PaletteLog, CountsAndSlotsOutOfRangeAreNotLoadable) {
    PaletteEventLog log{};
    // A count of -1 is accepted beside 0 to 1024. Slots, checked below, run from 0 to 63, 16
    // entries of 4, so 64 is the first one refused.
    for (const s32 count : {-2, -1, 0, 1024, 1025}) {
        log.event_count = count;
        EXPECT_EQ(is_loadable(log), count >= -1 && count <= 1024);
    }
    log.event_count = 1;
    log.events[0].slot = 64;
    EXPECT_FALSE(is_loadable(log));
}

// --- Drawing only what changed

void change_something(std::mt19937& random) {
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    // At least two times in three this gives the usual value, so that a picture stays on the
    // screen for the odd values to disturb.
    const auto mostly = [&](int usual, int limit) { return below(3) != 0 ? usual : below(limit); };
    const auto unit = [&] { return below(2) == 0 ? kTextGdc : kGraphicGdc; };
    const std::function<void()> changes[] = {
        [&] { put_cell(below(2000), below(2) == 0 ? below(256) : random(), random()); },
        [&] { put_cell(below(2000), 0x2156, 0xE1); },
        [&] { mem_write16(kPlanes[below(4)] + below(0x7FFF), random()); },
        [&] { ioport_write8(0xA4 + 2 * below(2), below(2)); },  // pages
        [&] { ioport_write8(0x68, below(14)); },
        [&] { ioport_write8(0x68, mostly(0x0F, 16)); },
        [&] { ioport_write8(0x6A, below(2) == 0 ? below(2) : 0x82 + below(4)); },
        [&] { ioport_write8(0x6E, below(2)); },
        [&] { ioport_write8(0x70 + 2 * below(6), random()); },  // CRTC
        [&] { ioport_write8(0xA8 + 2 * below(4), random()); },  // palette
        [&] {
            ioport_write8(0xA5, random());
            ioport_write8(0xA9, random());
        },
        [&] { gdc_command(unit(), mostly(0x0D, 1) | 0x0C); },  // display on or off
        [&] { gdc_command(unit(), 0x47, {below(256)}); },
        [&] {
            gdc_command(kTextGdc, 0x49, {below(256), below(3)});
        },
        [&] {
            gdc_command(unit(), 0x4B, {mostly(0x8F, 256), below(256), below(32) << 3});
        },
        [&] { set_area(unit(), below(4), mostly(0, 0x4000), below(400)); },
        [&] {
            // The line count is split: 400 is 190h, 90h in the seventh byte and 1 in the lowest
            // two bits of the eighth, with the lines after the picture, mostly 25, above them.
            const int lines = mostly(400, 1024);
            gdc_command(
                unit(), 0x0F,
                {0x10, mostly(78, 256), 7, 0x25, below(16), 7, lines, mostly(25, 64) << 2 | lines >> 8});
        },
    };
    changes[below(std::size(changes))]();
}

// Draws everything anew on an empty screen, and leaves no trace that could mend a later frame.
bool equals_full_redraw() {
    // The layers, flags and blink state are set aside and put back, since forced redraw flags left
    // standing would make good what the next frame misses. The pixels are not put back: they are
    // the redrawn ones, which equal the copy unless the answer is false.
    const auto kept = std::make_unique<ScreenLayers>(screen_layers);
    const auto state = std::tuple(gdc_flags, text_display, line_dirty_flags, screen_change_flags);
    const platform::FrameBuffer screen = platform::window_frame_buffer().value();
    const test::Bytes incremental(screen.pixels, screen.pixels + 400 * screen.y_pitch);
    std::memset(screen.pixels, 0, incremental.size());
    std::memset(&screen_layers, 0, sizeof screen_layers);
    text_display.vsync_count = 0;
    gdc_flags.text |= kLayerRedrawAll;
    gdc_flags.graphics |= kLayerRedrawAll;
    gdc_flags.palette_changed = 1;
    render_update_screen();
    screen_layers = *kept;
    std::tie(gdc_flags, text_display, line_dirty_flags, screen_change_flags) = state;
    return std::memcmp(screen.pixels, incremental.data(), incremental.size()) == 0;
}

// REP STOSW's run as the processor hands it to the bank, with clocks enough for all of it.
void fill_words(u32 address, u16 value, u32 count) {
    // A run may end early when the clocks give out, so it is lent plenty, and the old count is put
    // back for the frame that follows.
    const s32 clocks = std::exchange(cpu.remaining_clocks, 1 << 20);
    mem_fill16_mapped(address, value, count, 1);
    cpu.remaining_clocks = clocks;
}

// Each way of changing video memory, taken alone, so that no redraw asked for by another can hide what it
// leaves unmarked. The picture has a user character in the top left cell.
TEST_F(Screen, WhatEachWriterChangesShowsInTheNextFrame) {
    constexpr u32 kB = kPlanes[0];
    constexpr u32 kR = kPlanes[1];
    const auto grcg = [](u8 mode, u8 tile) {
        ioport_write8(0x7C, mode);
        for (int plane = 0; plane < 4; ++plane) {
            ioport_write8(0x7E, tile ^ plane * 0x33);
        }
    };
    const auto egc = [] {
        test::switch_egc_on();
        test::program_egc({.fgbg = 0x2000, .ope = 0x28F0, .foreground = 0x0B});  // the foreground colour
    };
    const auto gdc_at = [](int offset, std::initializer_list<int> figure) {
        gdc_command(kGraphicGdc, 0x49, {offset & 0xFF, offset >> 8 & 0xFF, 0});
        // Setting the cursor address also loads the mask with the single dot it names, so the mask
        // of all 16 dots has to come after it.
        gdc_command(kGraphicGdc, 0x4A, {0xFF, 0xFF});
        gdc_command(kGraphicGdc, 0x4C, figure);
    };
    const struct {
        const char* what;
        std::function<void()> write;
    } writers[] = {
        {"plain bytes and words",
         [] {
             mem_write8(kB + 8000, 0x5A);
             mem_write16(kR + 16001, 0xA55A);
         }},
        {"a word across two planes", [] { mem_write16(kR - 1, 0x0FF0); }},
        {"a run of REP STOSW", [] { fill_words(kB + 4001, 0x3CC3, 150); }},
        {"the GRCG's tiles, a byte, a word and a run",
         [&] {
             grcg(0x80, 0x96);
             mem_write8(kB + 1000, 0);
             mem_write16(kB + 2001, 0);
             fill_words(kB + 3000, 0, 120);
         }},
        {"the GRCG's read-modify-write, a byte, a word and a run",
         [&] {
             grcg(0xC2, 0x69);
             mem_write8(kB + 1000, 0xF0);
             mem_write16(kB + 2001, 0x0FF0);
             fill_words(kB + 3000, 0x3C3C, 120);
         }},
        {"the EGC, a byte, a word and a run",
         [&] {
             egc();
             mem_write8(kB + 1001, 0xF0);
             mem_write16(kB + 2000, 0x0FF0);
             mem_write16(kB + 2401, 0x0FF0);
             fill_words(kB + 3000, 0xFFFF, 120);
         }},
        {"the GDC's line through the GRCG",
         [&] {
             grcg(0x80, 0x5A);
             gdc_at(8040, {0x08 | 2, 200, 0, 0, 0, 0x38, 0x3F});
             gdc_command(kGraphicGdc, 0x6C);
         }},
        {"the GDC's line in one plane, in SET mode",
         [&] {
             gdc_command(kGraphicGdc, 0x23);
             gdc_at(0x4000 + 8040, {0x08 | 2, 200, 0, 0, 0, 0x38, 0x3F});
             gdc_command(kGraphicGdc, 0x6C);
         }},
        {"WDAT, replacing words",
         [&] {
             gdc_at(8040, {2, 30, 0});
             gdc_command(kGraphicGdc, 0x20, {0x0F, 0xF0});
         }},
        {"codes alone, attributes alone, and the word across them",
         [] {
             mem_write16(0xA0000 + 2 * 81, 'Z');
             mem_write8(0xA0001 + 2 * 82, 0x30);
             mem_write8(0xA2000 + 2 * 170, 0x45);
             // The low byte falls on A1FFFh, the last of the codes, and the high byte on A2000h,
             // the attribute of the top left cell.
             mem_write16(0xA1FFF, 0xA5 << 8 | 'Q');
         }},
        {"a user character through the window",
         [] {
             ioport_write8(0xA1, 0x21);
             ioport_write8(0xA3, 0x56);
             ioport_write8(0xA5, 0x25);
             mem_write8(0xA4001 + 2 * 5, 0x7E);
         }},
        {"a write in a frame that is not drawn",
         [] {
             mem_write16(kB + 8000, 0xFFFF);
             put_cell(81, 'Y', 0x81);
             machine_run_frame(false);
         }},
        {"a machine loaded over one changed since it was saved",
         [this] {
             // This word goes into the saved state, so the loaded picture differs from the one
             // before the writer ran, as the test asks. What is written after the save is drawn
             // once and then replaced by the load, which must bring the whole picture up to date.
             mem_write16(kB + 8000, 0xFFFF);
             const std::string saved = (rig_.dir / "screen.sav").string();
             ASSERT_TRUE(snap_save(saved));
             fill_words(kB, 0x1234, 16000);
             put_cell(0, 'X', 0xE1);
             rig_.run_frames(1);
             ASSERT_NE(snap_load(saved), kSnapFailed);
         }},
    };
    machine_config.charger_level = 3;
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        run_guest("colour_picture");
        put_cell(0, 0x2156, 0xE1);
        put_cell(1, 0x21D6, 0xE1);
        gdc_command(kGraphicGdc, 0x78, {0xFF, 0xFF});  // the pattern of the GDC's lines
        rig_.run_frames(1);
        ASSERT_TRUE(equals_full_redraw());
        const Picture before = rig_.picture();
        writer.write();
        rig_.run_frames(1);
        // A writer with no effect would pass the comparison with the full redraw, so the picture
        // has to change as well.
        EXPECT_NE(rig_.picture(), before);
        EXPECT_TRUE(equals_full_redraw());
    }
}

TEST_F(Screen, AfterAnyChangeTheFrameEqualsAFullRedraw) {
    for (u32 variant = 0; variant < 4; ++variant) {
        machine_config.skip_line = variant == 1;
        machine_config.real_palette = variant == 2;
        machine_config.dip[0] = variant == 3 ? 0x3F : 0x3E;  // double scan
        run_guest("colour_picture");
        std::mt19937 random(variant);
        for (u32 cell = 0; cell < 4000; cell += 3) {
            put_cell(cell, random() % 256, random());
            // The second page is filled too, so that a flip brings up something new. The last
            // offset is 8 * 3999 = 31992, still within a plane.
            guest_memory[kSecondPage + kPlanes[cell % 4] + 8 * cell] = random();
        }
        ioport_write8(0xA1, 0x21);
        ioport_write8(0xA3, 0x56);
        for (int step = 0; step < 500; ++step) {
            // With one change to a frame, no other can cover for it, and the variant used as the
            // seed makes a failing step come back.
            change_something(random);
            rig_.run_frames(1);
            ASSERT_TRUE(equals_full_redraw()) << "variant " << variant << ", step " << step;
        }
    }
}

}  // namespace
}  // namespace mge
