// The figures of the graphic GDC, commanded through its ports and compared with dots worked out one by one.

#include "video/gdc/gdc_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/rect.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "support/dots.h"
#include "support/rig.h"
#include "support/video_ports.h"

namespace mge::test {
namespace {

constexpr int kFigd = 0x6C;
constexpr int kGchrd = 0x68;
constexpr u16 kPattern = 0x9C6B;

struct Figure {
    int type_and_direction;
    int dc = 0;
    int d = 8;
    int d2 = 8;
    int d1 = -1;
    int dm = -1;
};

// Direction 0 is down; the others follow anticlockwise.
Point compass(int direction) {
    const double angle = direction * std::atan(1.0);
    return {s32(std::lround(std::sin(angle))), s32(std::lround(std::cos(angle)))};
}

Point walk(Point from, int direction, int steps) {
    return {from.x + compass(direction).x * steps, from.y + compass(direction).y * steps};
}

// An octant lies between its direction and the next; one of the two is an axis.
Point in_octant(Point start, int direction, int along, int aside) {
    return direction % 2 == 0 ? walk(walk(start, direction, along), direction + 2, aside)
                              : walk(walk(start, direction + 1, along), direction - 1, aside);
}

class GdcDraw : public testing::Test {
protected:
    GdcDraw() {
        machine_config.charger_level = 3;
        machine_config.multiple = 4;
        rig.power_on();
    }

    // Starts afresh; the variant decides on the page, the plane and the mode.
    void begin(int variant, u16 line_pattern = kPattern) {
        mode = variant % 4;
        plane = variant / 2 % 4;
        pattern = line_pattern;
        offered = 0;
        out_each(0xA6, {variant / 4 % 2});
        dots = Dots::noise(variant / 4 % 2);
        sched_cancel(EventId::GdcBusy);
        gdc_command(kGraphicGdc, 0x20 + mode);
        gdc_command(kGraphicGdc, 0x78, {pattern, pattern >> 8});
    }

    void aim(Point at, const Figure& f) const {
        const int word = (plane + 1) % 4 * 0x4000 + at.y * 40 + at.x / 16;
        gdc_command(kGraphicGdc, 0x49, {word, word >> 8, at.x % 16 << 4});
        gdc_command(kGraphicGdc, 0x4C,
                    {f.type_and_direction, f.dc, f.dc >> 8, f.d, f.d >> 8, f.d2, f.d2 >> 8, f.d1, f.d1 >> 8,
                     f.dm, f.dm >> 8});
    }

    void draw(Point at, const Figure& figure, int command = kFigd) const {
        aim(at, figure);
        out_each(0xA2, {command});
    }

    void expect_bit(Point at, bool bit) {
        u8& colour = dots.at(at.x, at.y);
        const bool old = (colour >> plane & 1) != 0;
        const bool by_mode[] = {bit, old != bit, old && !bit, old || bit};
        colour = (colour & ~(1 << plane)) | by_mode[mode] << plane;
        ++offered;
    }

    void expect_pattern_dot(Point at) { expect_bit(at, (pattern >> offered % 16 & 1) != 0); }

    void check() const {
        EXPECT_EQ(dots.difference(), "");
        EXPECT_EQ(sched_time_left(EventId::GdcBusy), offered * 27648 * 4 / 15625 + 120);
    }

    Rig rig;
    Dots dots;
    int mode = 0;
    int plane = 0;
    u16 pattern = 0;
    s64 offered = 0;
};

TEST_F(GdcDraw, LinesTakeTheNearestDotsBetweenTheirEnds) {
    const Point start = {333, 390};  // some leave the plane
    const Point ends[] = {{0, 0},     {10, 3},  {3, 10},   {-401, 57}, {-5, 71},  {-31, -7},
                          {-8, -399}, {9, -50}, {351, -3}, {25, 25},   {-25, 25}, {25, -25},
                          {-25, -25}, {0, 40},  {0, -40},  {-40, 0}};
    for (const Point& end : ends) {
        SCOPED_TRACE(&end - ends);
        begin(&end - ends);
        GdcFigureParams p{};
        gdcdraw_make_line_params(p, 0, 0, end.x, end.y);
        draw(start, {p.direction, p.dc, p.d, p.d2, p.d1});
        const int length = std::max(std::abs(end.x), std::abs(end.y));
        for (int i = 0; i <= length; ++i) {
            const auto part = [&](int whole) {
                return s32(std::lround(double(whole) * i / std::max(length, 1)));
            };
            expect_pattern_dot({start.x + part(end.x), start.y + part(end.y)});
        }
        check();
    }
}

TEST_F(GdcDraw, ArcsLieOnTheirCircle) {
    for (int direction = 0; direction < 8; ++direction) {
        SCOPED_TRACE(direction);
        begin(direction);
        const int first = direction * 3;
        const int last = direction % 2 == 0 ? 500 : 60;
        // D is the radius less one; 100 over the root of 2 is a hair above 70.7, which makes 71 steps.
        draw({320, 200}, {.type_and_direction = 0x20 + direction, .dc = last, .d = 99, .dm = first});
        for (int step = first; step <= std::min(last, 71); ++step) {
            const double sine = step / 71.0 * std::sqrt(0.5);
            expect_pattern_dot(
                in_octant({320, 200}, direction, step, std::lround(100 * (1 - std::sqrt(1 - sine * sine)))));
        }
        check();
    }
}

TEST_F(GdcDraw, RectanglesGoRoundOnce) {
    for (int direction = 0; direction < 8; ++direction) {
        SCOPED_TRACE(direction);
        begin(direction);
        Point at = {380, 400};
        draw(at, {.type_and_direction = 0x40 + direction, .d = 9, .d2 = 301});
        for (int side = 0; side < 4; ++side) {
            for (int i = 0; i < (side % 2 == 0 ? 9 : 301); ++i) {
                expect_pattern_dot(at);
                at = walk(at, direction + 2 * side, 1);
            }
        }
        check();
        EXPECT_EQ(gdc.graphic.figure.d2, 8) << "the parameters are reset";
        EXPECT_EQ(gdc.graphic.figure.d, 8);
    }
}

TEST_F(GdcDraw, CharactersAreTiledSlantedAndZoomed) {
    const int glyph[] = {0x81, 0x42, 0x3C, 0x00, 0xFF, 0x1B, 0xE4, 0x07};
    for (int variant = 0; variant < 16; ++variant) {
        SCOPED_TRACE(variant);
        begin(variant);
        const int direction = variant % 8;
        const bool slanted = variant >= 8;
        const int zoom = 1 + variant * 7 % 16;
        gdc_command(kGraphicGdc, 0x46, {zoom - 1});
        gdc_command(kGraphicGdc, 0x78, {0x07, 0xE4, 0x1B, 0xFF, 0x00, 0x3C, 0x42, 0x81});
        draw({100, 330}, {.type_and_direction = (slanted ? 0x90 : 0x10) + direction, .dc = 42, .d = 77},
             kGchrd);
        for (int row = 0; row < 43 * zoom; ++row) {
            const Point row_start = walk({100, 330}, direction + (slanted ? 1 : 2), row);
            for (int column = 0; column < 77 * zoom; ++column) {
                if ((glyph[row / zoom % 8] >> column / zoom % 8 & 1) != 0) {
                    expect_bit(walk(row_start, direction, column), true);
                }
            }
        }
        check();
    }
}

TEST_F(GdcDraw, APatternBlockRunsOnFromRowToRow) {
    for (const bool slanted : {false, true}) {
        begin(3);
        gdc_command(kGraphicGdc, 0x46, {2});
        draw({600, 10}, {.type_and_direction = slanted ? 0x92 : 0x12, .d = 21});
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 21 * 3; ++column) {
                const int bit = (row * 21 + column / 3) % 16;
                if ((kPattern >> (slanted ? 15 - bit : bit) & 1) != 0) {
                    expect_bit({600 + column, 10 - row}, true);
                }
            }
        }
        check();
    }
}

TEST_F(GdcDraw, FiguresPassThroughTheGraphicChargers) {
    const auto draw_and_expect = [this](int dots_in_a_stroke, u8 colour) {
        begin(5, 0x0101);
        draw({100, 7}, {.type_and_direction = 0x0A, .dc = 40, .d1 = 0});
        for (int x = 100; x <= 140; x += 8) {
            for (int i = 0; i < dots_in_a_stroke; ++i) {
                dots.at(x - x % dots_in_a_stroke + i, 7) = colour;
            }
        }
        return dots.difference();
    };
    out_each(0x7C, {0xC0});
    out_each(0x7E, {0xFF, 0x00, 0x00, 0xFF});
    EXPECT_EQ(draw_and_expect(1, 9), "") << "read-modify-write";
    out_each(0x7C, {0x80});
    EXPECT_EQ(draw_and_expect(16, 9), "") << "tiles";
    switch_egc_on();
    program_egc({.fgbg = 0x40FF, .ope = 0x0CAC, .foreground = 6});
    EXPECT_EQ(draw_and_expect(1, 6), "") << "the EGC's foreground where the source is set";
}

TEST_F(GdcDraw, ADataWriteRepeatsOneDatumUnderTheMask) {
    struct Case {
        int command;
        std::initializer_list<int> bytes;
        u16 data, mask;  // the leftmost dot in bit 15
    };
    const Case cases[] = {{0x20, {0x5A, 0xC3, 0xFF}, 0x5AC3, 0x3FF8},
                          {0x31, {0x5A}, 0x5A00, 0x3F00},
                          {0x3A, {0x5A}, 0x005A, 0x00F8},
                          {0x23, {0x5A, 0xC3}, 0x5AC3, 0x3FF8},
                          {0x28, {0x5A}, 0, 0},
                          {0xA0, {0x5A, 0xC3}, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        begin(4 + c.command % 4);
        aim({368, 409}, {.type_and_direction = 2, .dc = 2});  // the plane's last word
        gdc_command(kGraphicGdc, 0x4A, {0x3F, 0xF8});         // after CSRW, which loads the mask
        out_each(0xA2, {c.command});
        out_each(0xA0, c.bytes);
        for (const Point word : {Point{368, 409}, Point{0, 0}, Point{16, 0}}) {
            for (int i = 0; i < 16; ++i) {
                if ((c.mask << i & 0x8000) != 0) {
                    expect_bit({word.x + i, word.y}, (c.data << i & 0x8000) != 0);
                }
            }
            if (word.y == 409) {
                plane = (plane + 1) % 4;  // G runs on into E, and E into B
            }
        }
        EXPECT_EQ(dots.difference(), "");
    }
}

// DC has fourteen bits: the flag above them serves the mixed display mode. The planes lie one after another
// in the GDC's memory, so that a data write runs on from the end of one into the next, and so does the
// cursor.
TEST_F(GdcDraw, ADataWriteCountsFourteenBitsAndRunsOnIntoTheNextPlane) {
    struct Case {
        int address;  // of the first word, eighteen bits
        int direction;
        int dc_low, dc_high;
        std::initializer_list<int> written;
        int cursor;  // where it is left
    };
    const Case cases[] = {{0x4064, 2, 0x01, 0x40, {0x4064, 0x4065}, 0x4066},
                          {0x7FFF, 2, 0x02, 0x00, {0x7FFF, 0x8000, 0x8001}, 0x8002},
                          {0x8005, 4, 0x01, 0x00, {0x8005, 0x7FDD}, 0x7FB5},
                          {0xFFFF, 2, 0x01, 0x00, {0xFFFF, 0x10000}, 0x10001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        begin(4);  // replace, page 1
        gdc_command(kGraphicGdc, 0x49, {c.address, c.address >> 8, 0});
        gdc_command(kGraphicGdc, 0x4C, {c.direction, c.dc_low, c.dc_high});
        gdc_command(kGraphicGdc, 0x4A, {0xFF, 0xFF});
        gdc_command(kGraphicGdc, 0x20, {0x5A, 0xC3});
        for (const int address : c.written) {
            const int word = address & 0x3FFF;
            const int bit = 1 << ((address >> 14) + 3) % 4;  // the planes are E, B, R and G
            for (int i = 0; i < 16; ++i) {
                u8& colour = dots.at(word % 40 * 16 + i, word / 40);
                colour = (0x5AC3 << i & 0x8000) != 0 ? colour | bit : colour & ~bit;
            }
        }
        EXPECT_EQ(dots.difference(), "");
        gdc_command(kGraphicGdc, 0xE0);
        int cursor = ioport_read8(0xA2);
        cursor |= ioport_read8(0xA2) << 8;
        cursor |= (ioport_read8(0xA2) & 3) << 16;
        EXPECT_EQ(cursor, c.cursor);
    }
}

// The data write walks in the figure's direction: its DC + 1 words, and then every further datum, each from
// where the last one ended, which is where the cursor is left.
TEST_F(GdcDraw, ADataWriteWalksInTheFigureDirectionAndMovesTheCursor) {
    struct Case {
        int direction;
        Point step;  // in words
    };
    for (const Case& c : {Case{0, {0, 1}}, Case{2, {1, 0}}, Case{4, {0, -1}}, Case{6, {-1, 0}}}) {
        SCOPED_TRACE(c.direction);
        begin(4);  // replace, plane G, page 1
        const Point first = {320, 200};
        aim(first, {.type_and_direction = c.direction, .dc = 2});
        gdc_command(kGraphicGdc, 0x4A, {0xFF, 0xFF});
        gdc_command(kGraphicGdc, 0x20, {0x5A, 0xC3});
        gdc_command(kGraphicGdc, 0x4C, {c.direction, 0, 0});       // no new cursor
        gdc_command(kGraphicGdc, 0x20, {0x0F, 0xF0, 0x81, 0x7E});  // two data in a row
        const u16 data[] = {0x5AC3, 0x5AC3, 0x5AC3, 0x0FF0, 0x817E};
        for (int word = 0; word < 5; ++word) {
            for (int i = 0; i < 16; ++i) {
                expect_bit({first.x + 16 * c.step.x * word + i, first.y + c.step.y * word},
                           (data[word] << i & 0x8000) != 0);
            }
        }
        EXPECT_EQ(dots.difference(), "");
        const int next = 0xC000 + (first.y + 5 * c.step.y) * 40 + first.x / 16 + 5 * c.step.x;
        EXPECT_EQ(gdc.graphic.cursor_word.low | gdc.graphic.cursor_word.high << 8, next);
    }
}

// The chip draws with its cursor, so that a figure that follows without CSRW starts where a line ended.
TEST_F(GdcDraw, ALineLeavesTheCursorOnItsLastDot) {
    begin(3, 0xFFFF);  // set, plane R
    GdcFigureParams p{};
    gdcdraw_make_line_params(p, 0, 0, 10, 3);
    draw({100, 50}, {p.direction, p.dc, p.d, p.d2, p.d1});
    gdcdraw_make_line_params(p, 0, 0, 5, -5);
    gdc_command(kGraphicGdc, 0x4C,
                {p.direction, p.dc, p.dc >> 8, p.d, p.d >> 8, p.d2, p.d2 >> 8, p.d1, p.d1 >> 8});
    out_each(0xA2, {kFigd});
    for (int i = 0; i <= 10; ++i) {
        expect_bit({100 + i, 50 + (3 * i * 2 / 10 + 1) / 2}, true);
    }
    for (int i = 1; i <= 5; ++i) {
        expect_bit({110 + i, 53 - i}, true);
    }
    EXPECT_EQ(dots.difference(), "");
    gdc_command(kGraphicGdc, 0xE0);
    const int word = 0x8000 + 48 * 40 + 115 / 16;
    EXPECT_EQ(ioport_read8(0xA2), word & 0xFF);
    EXPECT_EQ(ioport_read8(0xA2), word >> 8);
    EXPECT_EQ(ioport_read8(0xA2), 0);
    EXPECT_EQ(ioport_read8(0xA2), 0x10) << "the mask follows the cursor to dot 3";
    EXPECT_EQ(ioport_read8(0xA2), 0);
}

// CSRW's dot address loads the mask with that dot alone, so that a data write after it changes one dot, as
// does FIGD with no figure named; CURD reads the mask back after the address.
TEST_F(GdcDraw, TheCursorsDotIsTheMaskOfDataWritesAndSingleDots) {
    struct Case {
        int variant;  // mode, plane and page
        int dot;
        u16 mask;  // as MASK takes it: dot 0 in bit 7, dot 8 in bit 15
    };
    const Case cases[] = {{0, 0, 0x0080}, {1, 5, 0x0004},  {2, 7, 0x0001},
                          {3, 8, 0x8000}, {5, 13, 0x0400}, {7, 15, 0x0100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dot);
        begin(c.variant, c.variant == 0 ? 0xFFFE : 0xFFFF);  // so that replace draws a clear bit
        gdc_command(kGraphicGdc, 0x4A, {0xFF, 0xFF});
        const Point word_at = {16 * 9 + c.dot, 100};
        aim(word_at, {.type_and_direction = 2});
        gdc_command(kGraphicGdc, 0x20 + mode, {0xFF, 0xFF});
        expect_bit(word_at, true);

        const Point dot_at = {word_at.x, 102};
        aim(dot_at, {.type_and_direction = 2});
        gdc_command(kGraphicGdc, 0xE0);
        const int word = (plane + 1) % 4 * 0x4000 + dot_at.y * 40 + 9;
        for (const int expected : {word & 0xFF, word >> 8, 0, c.mask & 0xFF, c.mask >> 8}) {
            EXPECT_EQ(ioport_read8(0xA2), expected);
        }
        out_each(0xA2, {kFigd});
        expect_bit(dot_at, (pattern & 1) != 0);
        EXPECT_EQ(dots.difference(), "");
    }
}

TEST_F(GdcDraw, TheBusyBitLastsAsLongAsTheDrawingAndNeverOverflows) {
    // A second figure adds its time to what is left of the first's, which the port writes between them
    // have shortened by a little.
    begin(3, 0xFFFF);
    draw({0, 0}, {.type_and_direction = 0x40});
    const s32 first = sched_time_left(EventId::GdcBusy);
    draw({100, 0}, {.type_and_direction = 0x40});
    EXPECT_GT(sched_time_left(EventId::GdcBusy), first * 3 / 2);

    rig.start_code(Bytes{0xEB, 0xFE});
    begin(3, 0xFFFF);
    draw({0, 0}, {.type_and_direction = 0x42, .d = 9000, .d2 = 9000});  // about a frame and a half
    rig.run_frames(1);
    EXPECT_EQ(ioport_read8(0xA0) & 0x08, 0x08);
    EXPECT_EQ(ioport_read8(0x60) & 0x08, 0);
    rig.run_frames(1);
    EXPECT_EQ(ioport_read8(0xA0) & 0x08, 0);

    gdc_command(kGraphicGdc, 0x46, {15});
    gdc_command(kGraphicGdc, 0x78, {255, 255, 255, 255, 255, 255, 255, 255});
    // Drawing time piles up to the latest deadline that the scheduler accepts, and stays there.
    const s32 most = sched_latest_deadline(machine_settings.multiple) - kMaxSliceClocks;
    s32 before = 0;
    for (int i = 0; i < 8; ++i) {
        draw({0, 0}, {.type_and_direction = 0x10, .dc = 0x3FFF, .d = 0}, kGchrd);
        const s32 left = sched_time_left(EventId::GdcBusy);
        EXPECT_TRUE(left > before || left == most) << i;
        EXPECT_LE(left, most);
        before = left;
    }
    EXPECT_EQ(before, most);
}

}  // namespace
}  // namespace mge::test
