// The LIO library, called as its cells call it and by a guest, compared with dots worked out one by one.

#include "firmware/lio/lio.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "base/rect.h"
#include "core/memory/memory.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "firmware/rom_layout.h"
#include "firmware/work_area.h"
#include "support/dots.h"
#include "support/rig.h"
#include "support/video_ports.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"
#include "video/vram.h"

namespace mge::test {
namespace {

// The values go to lio_dispatch as they are, so the jumps to 11 and 15 matter: the numbers between
// belong to commands that these tests do not call by name.
enum Command {
    Init,
    Screen,
    View,
    Colours,
    Palette,
    Clear,
    Set,
    Line,
    Circle,
    Get = 11,
    Put,
    Character,
    Read = 15
};

// The parameter block, the library's work area and the image buffers share this one segment, at
// different offsets.
constexpr u16 kData = 0x2000;  // segment
constexpr u16 kBuffer = 0x4000;
// In a block this byte leaves a setting as it is; in place of a colour it asks for the default
// one.
constexpr int kKeep = 0xFF;
constexpr int kRefused = 5;

// Every block is some words, then some bytes.
int call(int command, std::initializer_list<int> words = {}, std::initializer_list<int> bytes = {}) {
    // The block is at DS:BX, offset 0100h. AH is deliberately not set: some commands read it, and
    // a test may load it just before the call.
    cpu.ds() = kData;
    cpu.bx() = 0x100;
    u16 offset = cpu.bx();
    for (const int word : words) {
        // Only the low 16 bits are stored, so negative coordinates go in as two's complement: -100
        // becomes FF9Ch.
        mem_write16_seg(kData, offset, word);
        offset += 2;
    }
    for (const int byte : bytes) {
        mem_write8_seg(kData, offset++, byte);
    }
    // Drops the drawing time left over from the call before, so that the busy time a test reads
    // afterwards belongs to its last call alone.
    sched_cancel(EventId::GdcBusy);
    lio_dispatch(command);
    return cpu.ah();
}

// The right and bottom edges are excluded, unlike the inclusive corners that the library's own
// commands take.
void fill(Dots& dots, Rect box, int colour) {
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            dots.at(x, y) = colour;
        }
    }
}

// Works out a character the slow way, one byte a line with the leftmost dot in bit 7. Both colours
// are written, so the background covers what was there.
void draw_glyph(Dots& dots, Point at, std::span<const u8> lines, int foreground, int background) {
    for (int y = 0; y < int(lines.size()); ++y) {
        for (int x = 0; x < 8; ++x) {
            dots.at(at.x + x, at.y + y) = (lines[y] << x & 0x80) != 0 ? foreground : background;
        }
    }
}

// Starts with 640x400 dots in sixteen colours.
class Lio : public testing::Test {
protected:
    // The configuration has to be in place before the machine is powered on. After that Init comes
    // first, then the screen in mode 3, then colour mode 2 for sixteen colours; a test that needs
    // something else changes it from there.
    Lio() {
        machine_config.dip[0] &= ~kDip1BasicGraphics;
        machine_config.run_test_firmware = false;
        rig.power_on();
        rig.boot_to_disk_request();
        EXPECT_EQ(call(Init), 0);
        EXPECT_EQ(call(Screen, {}, {3, 0, 0, 1}), 0);
        EXPECT_EQ(call(Colours, {}, {0, kKeep, 0, kKeep, 2}), 0);
    }

    Rig rig;
};

TEST_F(Lio, AGuestInstallsTheVectorsDrawsGetsAndPuts) {
    // The table at the start of the image, which the guest reads: the count, and straight after it a
    // vector and an entry for each command.
    std::vector<u16> table{17};
    // Vectors A0h to ACh have entries four bytes apart, from 50h up to 50h + 4 * 12 = 80h. The
    // last four pairs do not follow that rule and are listed singly.
    for (u16 vector = 0xA0; vector <= 0xAC; ++vector) {
        table.insert(table.end(), {vector, static_cast<u16>(0x50 + 4 * (vector - 0xA0))});
    }
    table.insert(table.end(), {0xAD, 0x4C0, 0xAE, 0x88, 0xAF, 0x8C, 0xCE, 0x90});
    std::vector<u16> image;
    for (u32 i = 0; i < table.size(); ++i) {
        image.push_back(mem_read16(rom::kLioBase + 2 * i));
    }
    EXPECT_EQ(image, table);

    // Noise goes into video memory before the guest runs, so any dot that its program fails to
    // clear shows up as a difference.
    Dots dots = Dots::noise();
    rig.start_guest("lio_get_put");
    ASSERT_TRUE(rig.run_until_done());
    EXPECT_EQ(rig.result8(0), 0);
    EXPECT_EQ(rig.result8(1), 14);
    EXPECT_EQ(rig.result8(2) & kGdcStatusDrawing, 0) << "a call returns when the GDC has finished";

    fill(dots, {0, 0, 640, 400}, 1);
    // The image is drawn at x = 13 and appears again at x = 302. These are bits 5 and 6 within a
    // byte, so the copy has to shift the rows.
    for (const auto [x, y] : {Point{13, 20}, Point{302, 333}}) {
        fill(dots, {x, y, x + 37, y + 31}, 12);
        fill(dots, {x + 1, y + 1, x + 36, y + 30}, 9);
        for (int i = 2; i <= 22; ++i) {
            dots.at(x + i, y + i) = 14;
        }
    }
    draw_glyph(dots, {100, 100}, guest_area(rom::kLioGlyphs + 16, 16), 4, 1);
    EXPECT_EQ(dots.wrong_dot(), "");

    // The palette that the library starts with: 1 is bright blue, 9 dim blue, 12 dim green.
    rig.run_frames(2);
    // The picture has 5, 6 and 5 bits for red, green and blue. A dim colour has the level 170, cut
    // to 170 >> 3 for blue and 170 >> 2 for green.
    EXPECT_EQ(rig.picture().at(600, 390), 0x001F);
    EXPECT_EQ(rig.picture().at(330, 340), 170 >> 3);
    EXPECT_EQ(rig.picture().at(302, 340), 170 >> 2 << 5);
}

TEST_F(Lio, TheScreenCommandChoosesPageHalfAndPlane) {
    struct Case {
        int mode, screen;
        int page, first_line, planes, last_line;
    };
    // The screen number counts planes first on a monochrome screen, then halves, then pages. In
    // mode 1, 15 is 3 * 4 + 3: plane 1 << 3 = 8 in the fourth half, the lower one of page 1. In
    // the colour modes there is no plane to choose.
    const Case cases[] = {{0, 0, 0, 0, 15, 199},   {0, 3, 1, 200, 15, 199}, {1, 1, 0, 0, 2, 199},
                          {1, 15, 1, 200, 8, 199}, {2, 6, 1, 0, 4, 399},    {3, 1, 1, 0, 15, 399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        ASSERT_EQ(call(Screen, {}, {c.mode, kKeep, c.screen, kKeep}), 0);
        // A block of nothing but FFh must succeed and leave the choice just made, on which the
        // drawing below depends.
        ASSERT_EQ(call(Screen, {}, {kKeep, kKeep, kKeep, kKeep}), 0);
        EXPECT_EQ(ioport_read8(0x68) & 0x02, c.mode == 1 || c.mode == 2 ? 0x02 : 0) << "monochrome";
        EXPECT_EQ(ioport_read8(0x6A) & 0x04, 0) << "the EGC is left to its port";
        Dots dots = Dots::noise(c.page);
        call(Line, {7, 100, 7, 1000}, {15, 0, 0});
        // The line is asked to run to y = 1000 but stops at the last line of the chosen screen,
        // 199 or 399, and does not spill into the other half.
        for (int y = 100; y <= c.last_line; ++y) {
            dots.at(7, c.first_line + y) |= c.planes;
        }
        call(Set, {7, 150}, {0});
        dots.at(7, c.first_line + 150) &= ~c.planes;
        EXPECT_EQ(dots.difference(), "");

        // Three points: one on the line, one just cleared and one below the screen. A lit dot
        // reads as 15 in colour and as 1 on a single plane, and a point outside gives FFh.
        for (const auto& [y, colour] :
             {std::pair{149, c.planes == 15 ? 15 : 1}, {150, 0}, {c.last_line + 1, 0xFF}}) {
            call(Read, {7, y});
            EXPECT_EQ(cpu.al(), colour);
        }
    }
    // The last case left the library drawing on page 1, so the new start has an actual state to
    // undo.
    call(Init);
    EXPECT_THAT(guest_area(kData * 16 + work::kLioState + 3, 2), testing::ElementsAre(7, 0))
        << "white on black";
    // Bit 3 is masked out of the comparison because noise from the first case may still stand in
    // that plane.
    call(Set, {0, 0}, {5});
    EXPECT_EQ(Dots(0).at(0, 0) & 7, 5) << "the library starts again on page 0";
}

TEST_F(Lio, RefusedCallsChangeNothing) {
    // These calls are valid and set the scene for the refusals: a view from (8, 8) to (600, 300)
    // and a buffer header of 16 by 4 dots.
    call(View, {8, 8, 600, 300});
    mem_write16_seg(kData, kBuffer, 16);
    mem_write16_seg(kData, kBuffer + 2, 4);
    const auto work_area = [] {
        return Bytes(&guest_memory[kData * 16 + 0x600], &guest_memory[kData * 16 + 0xB00]);
    };
    // Both the library's work area and the screen are recorded here, after the setup, and compared
    // once at the end, so a side effect of any refused call in between is caught.
    const Bytes before = work_area();
    const Dots dots = Dots::noise();

    EXPECT_EQ(call(Screen, {}, {4, kKeep, kKeep, kKeep}), kRefused);
    EXPECT_EQ(call(Screen, {}, {0, kKeep, 4, kKeep}), kRefused) << "a third page to draw on";
    EXPECT_EQ(call(Screen, {}, {0, kKeep, 0, 64}), kRefused) << "a third page to show";
    EXPECT_EQ(call(Screen, {}, {0, kKeep, 0, 3}), kRefused) << "a third half to show";
    EXPECT_EQ(call(View, {5, 0, 5, 10}), kRefused);
    EXPECT_EQ(call(Palette, {}, {16, 0, 0}), kRefused);
    EXPECT_EQ(call(Line, {9, 9, 20, 20}, {16, 0, 0}), kRefused);
    EXPECT_EQ(call(Line, {9, 9, 20, 20}, {1, 3, 0}), kRefused);
    EXPECT_EQ(call(Line, {9, 9, 20, 20}, {1, 2, 2, 0, 0, 0}), kRefused) << "an empty tile";
    // x = 7 is one dot outside the view, whose left edge is 8.
    EXPECT_EQ(call(Get, {7, 8, 20, 20, kBuffer, kData, 999}), kRefused);
    // Eight dots on one line need four header bytes and one byte for each of four planes, 8 in
    // all, and 7 are offered.
    EXPECT_EQ(call(Get, {8, 8, 15, 8, kBuffer, kData, 7}), kRefused) << "four planes need eight bytes";
    // The image is 16 dots wide, so from x = 586 its last dot is at 601, one past the view.
    EXPECT_EQ(call(Put, {586, 8, kBuffer, kData, 12}, {0, 0}), kRefused);
    // Sixteen by four dots take 4 + 2 * 4 = 12 bytes even for a single plane, so 11 cannot hold
    // the image.
    EXPECT_EQ(call(Put, {8, 8, kBuffer, kData, 11}, {0, 0}), kRefused);
    EXPECT_EQ(call(Character, {8, 286, 'A'}, {0, 0}), kRefused);
    // Without these flags the machine has neither a 400-line display nor sixteen colours, so modes
    // that were accepted before are now refused.
    guest_memory[work::kGraphicsFlags] &=
        ~(work::kGraphicsFlags400LineDisplay | work::kGraphicsFlags16Colours);
    EXPECT_EQ(call(Screen, {}, {2, kKeep, kKeep, kKeep}), kRefused);
    EXPECT_EQ(call(Colours, {}, {0, 3, 0, 3, 1}), kRefused);

    EXPECT_EQ(work_area(), before);
    EXPECT_EQ(dots.difference(), "");
}

TEST_F(Lio, ThePaletteFollowsTheColourMode) {
    // The two bytes form the word 03A5h, with green, red and blue in its nibbles from the top. The
    // palette keeps them as blue 5, green 3, red 10.
    call(Palette, {}, {12, 0xA5, 0x03});
    EXPECT_THAT(gdc.analog_palette[12], testing::ElementsAre(5, 3, 10, 0));
    call(Colours, {}, {0, kKeep, 0, kKeep, 0});
    call(Palette, {}, {1, 6});
    call(Palette, {}, {6, 0xF9});
    // Each byte holds two colours, n in its high half and n + 4 in its low half. Colour 1 became
    // 6, giving 65h; colour 6 received F9h, of which three bits count, so it became 1, giving 21h.
    EXPECT_THAT(gdc.digital_palette, testing::ElementsAre(0x04, 0x65, 0x21, 0x37));
    EXPECT_EQ(gdc.analog_mode, 0U);
}

// Without the analog palette the digital colours can still be asked for, and the colours of the same call
// are taken.
TEST_F(Lio, TheDigitalColourModeNeedsNoAnalogPalette) {
    guest_memory[work::kGraphicsFlags] &= ~work::kGraphicsFlags16Colours;
    EXPECT_EQ(call(Colours, {}, {0, 3, 0, 5, 0}), 0);
    // The block gives the background, 3, before the foreground, 5; the work area keeps them the
    // other way round.
    EXPECT_THAT(guest_area(kData * 16 + work::kLioState + 3, 2), testing::ElementsAre(5, 3));
    EXPECT_EQ(mem_read8_seg(kData, work::kLioColourMode), 0);
    EXPECT_EQ(gdc.analog_mode, 0U);
}

TEST_F(Lio, AClippedLineKeepsItsCourseAndItsPattern) {
    // The rectangle excludes its right and bottom edges while the View command includes them,
    // hence the - 1 when it is passed on.
    const Rect view = {20, 30, 601, 351};
    call(View, {view.left, view.top, view.right - 1, view.bottom - 1});
    // Every line here is horizontal, vertical or at 45 degrees, so its course is exact and each
    // dot can be demanded. The line from (0, 40) to (40, 0) has ends whose box overlaps the view,
    // yet it passes the corner and draws nothing; the one to (1000, 750) has just its first dot
    // inside.
    const std::pair<Point, Point> lines[] = {
        {{-100, 50}, {100, 50}},
        {{700, 200}, {-41, 200}},
        {{90, 403}, {90, -7}},
        {{-32000, -32000}, {32000, 32000}},
        {{32000, -31600}, {-31600, 32000}},
        {{50, 300}, {150, 200}},
        {{600, 350}, {1000, 750}},
        {{0, 40}, {40, 0}},
        {{20, 100}, {20, 200}},  // along the edges of the view
        {{300, 350}, {100, 350}},
    };
    for (const auto& [from, to] : lines) {
        Dots dots = Dots::noise();
        ASSERT_EQ(call(Line, {from.x, from.y, to.x, to.y}, {11, 0, 1, 0x33, 0xF5}), 0);
        const int length = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
        for (int i = 0; i <= length; ++i) {
            const Point at = {from.x + (to.x - from.x) / length * i, from.y + (to.y - from.y) / length * i};
            // The pattern is counted from the line's own start and not from where it enters the
            // view. The first line starts at x = -100 and enters at x = 20, step 120, so it begins
            // there with bit 120 % 16 = 8 of the pattern.
            if (rect_contains(view, at.x, at.y) && (0xF533 << i % 16 & 0x8000) != 0) {
                dots.at(at.x, at.y) = 11;
            }
        }
        EXPECT_EQ(dots.difference(), "") << from.x << ", " << from.y;
    }
}

// Lines of any slope, with their ends on the screen or far beyond the view: one dot for each step along the
// longer axis, within a dot and a half of the exact course (cutting at the view rounds the new ends on each
// axis), and the pattern in step with the given start.
TEST_F(Lio, LinesOfEverySlopeKeepTheirCourseAndPatternInTheView) {
    const Rect view = {20, 30, 601, 351};
    // Rounding at the edge can decide whether a dot falls just inside or just outside the view, so
    // exact counts are demanded two dots further in.
    const Rect inner = rect_inset(view, 2);
    call(View, {view.left, view.top, view.right - 1, view.bottom - 1});
    constexpr u16 kPattern = 0xF533;  // leftmost dot first
    // A fixed seed gives the same lines on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const auto between = [&random](int low, int high) { return low + int(random() % (high - low)); };
    for (int n = 0; n < 300; ++n) {
        // Odd lines have ends that may lie far outside, which tests the cutting; even lines have
        // both ends on the screen, though perhaps outside the view.
        const bool far = n % 2 != 0;
        const auto end = [&] {
            return far ? Point{between(-900, 1500), between(-900, 1300)}
                       : Point{between(0, 640), between(0, 400)};
        };
        const Point from = end();
        const Point to = end();
        // The planes are emptied directly in memory, without a library call, so each line is
        // examined alone.
        for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
            std::ranges::fill(guest_area(vram_plane_start(0, plane), kPlaneSize), 0);
        }
        ASSERT_EQ(call(Line, {from.x, from.y, to.x, to.y}, {11, 0, 1, 0x33, 0xF5}), 0);

        const int dx = to.x - from.x;
        const int dy = to.y - from.y;
        // A line at exactly 45 degrees counts as running across, so x is then the axis that is
        // stepped.
        const bool across = std::abs(dx) >= std::abs(dy);
        const auto major = [across](Point p) { return across ? p.x : p.y; };
        const auto course = [&](int m) {  // the other coordinate of the exact line at m along the longer axis
            const double run = across ? dx : dy;
            // When both ends are the same point there is no slope to divide by, and the course is
            // that point's other coordinate.
            return run == 0 ? double(across ? from.y : from.x)
                            : (across ? from.y : from.x) + (across ? dy : dx) * (m - major(from)) / run;
        };
        // The pattern advances one bit for each step along the longer axis, in whichever direction
        // the line runs, hence the distance from the start.
        const auto in_pattern = [&](int m) {
            return (kPattern << std::abs(m - major(from)) % 16 & 0x8000) != 0;
        };
        SCOPED_TRACE(testing::Message() << from.x << ", " << from.y << " - " << to.x << ", " << to.y);

        // Counts the dots at each step along the longer axis. This scan checks that no dot is
        // wrong; the loop after it checks that none is missing or doubled.
        std::map<int, int> dots_at;
        Dots dots;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                const int colour = dots.at(x, y);
                if (colour == 0) {
                    continue;
                }
                const Point p = {x, y};
                ASSERT_EQ(colour, 11);
                ASSERT_TRUE(rect_contains(view, x, y)) << x << ", " << y;
                ASSERT_NEAR(course(major(p)), across ? y : x, 1.5) << x << ", " << y;
                ASSERT_TRUE(in_pattern(major(p))) << x << ", " << y;
                ++dots_at[major(p)];
            }
        }
        const int steps = std::max(std::abs(dx), std::abs(dy));
        for (int i = 0; i <= steps; ++i) {
            const Point p = {from.x + int(std::lround(double(dx) * i / std::max(steps, 1))),
                             from.y + int(std::lround(double(dy) * i / std::max(steps, 1)))};
            if (rect_contains(inner, p.x, p.y)) {
                // Looking up a step that has no dot adds it with a count of 0, which is what a gap
                // in the pattern should give.
                ASSERT_EQ(dots_at[major(p)], in_pattern(major(p)) ? 1 : 0) << "at " << p.x << ", " << p.y;
            }
        }
    }
}

TEST_F(Lio, FillsStayInTheViewAndTilesRunThroughThePlanes) {
    Dots dots = Dots::noise();
    // Background 6 and foreground 13: Clear uses the first, and a colour of FFh in a box or a line
    // stands for the second.
    call(Colours, {}, {0, 6, 0, 13, kKeep});
    call(View, {700, 0, 800, 100});  // wholly off the screen
    call(Clear);
    call(Line, {0, 0, 900, 50}, {1, 0, 0});
    call(View, {-10, 390, 30, 500});
    call(Clear);
    fill(dots, {0, 390, 31, 400}, 6);
    cpu.ah() = 1;  // the default colour is the foreground
    call(Set, {29, 399}, {kKeep});
    // AH has to be loaded again before each Set, because the previous call returned its status
    // there.
    cpu.ah() = 1;
    call(Set, {30, 399}, {kKeep});
    cpu.ah() = 0;  // and otherwise the background
    call(Set, {29, 399}, {kKeep});
    // x = 31 is one dot outside the view, so this draws nothing; of the four calls only (30, 399)
    // ends up in the foreground, as (29, 399) is set back to the background.
    call(Set, {31, 399}, {2});
    dots.at(30, 399) = 13;

    const Bytes tile = {0x80, 0x0F, 0x55, 0xC3, 0x18};
    mem_write_seg_block(kData, kBuffer, tile);
    call(View, {3, 5, 60, 100});
    // The tile keeps in step with the view's left edge, as with its top, wherever the box begins.
    for (const int left : {11, 12, 13, 14, 16, 17}) {
        // The corners are given right and bottom first, and x = 99 is cut to the view's 60. The
        // bytes after the colour ask for a filled box and a tile, then give its length of five and
        // its address, low byte first.
        call(Line, {99, 12, left, 7}, {kKeep, 2, 2, 0, 0, 5, kBuffer, kBuffer >> 8, kData, kData >> 8});
        for (int y = 7; y <= 12; ++y) {
            for (int x = left; x <= 60; ++x) {
                for (int plane = 0; plane < 4; ++plane) {
                    if ((tile[((y - 5) * 4 + plane) % 5] << (x - 3) % 8 & 0x80) != 0) {
                        // A set tile bit brings in the foreground's bit for that plane, which
                        // clears plane 1 as 13 does not contain it. A clear tile bit leaves the
                        // dot's old value.
                        dots.at(x, y) = (dots.at(x, y) & ~(1 << plane)) | (13 & 1 << plane);
                    }
                }
            }
        }
        EXPECT_EQ(dots.difference(), "") << "a box from x = " << left;
    }
}

TEST_F(Lio, ACircleIsRoundAndClosed) {
    Dots nearest;
    // Only equal, positive radii draw in this test: neither of the first two circles may leave a
    // dot, as the screen is compared with the third alone.
    call(Circle, {300, 200, 50, 60}, {3});
    call(Circle, {300, 200, -50, -50}, {3});
    call(Circle, {300, 200, 100, 100}, {9});
    // In each column of its upper eighth the circle has the dot nearest to it, and the mirrors of that dot.
    for (int x = 0; x * x * 2 <= 100 * 100; ++x) {
        const int y = int(std::floor(std::sqrt(100 * 100 - x * x) + 0.5));
        for (const auto& [across, down] : {std::pair{x, y}, std::pair{y, x}}) {
            // The two low bits of corner choose the sign on each axis, which together with the
            // swap of x and y gives the eight mirrored dots.
            for (const int corner : {0, 1, 2, 3}) {
                nearest.at(300 + (corner & 1 ? across : -across), 200 + (corner & 2 ? down : -down)) = 9;
            }
        }
    }
    EXPECT_EQ(nearest.difference(), "");
    Dots dots;
    for (int y = 1; y < 399; ++y) {
        for (int x = 1; x < 639; ++x) {
            if (dots.at(x, y) != 0) {
                // Starting at -1 discounts the dot itself, which the three by three search also
                // counts.
                int neighbours = -1;
                for (int i = 0; i < 9; ++i) {
                    neighbours += dots.at(x - 1 + i % 3, y - 1 + i / 3) == 9 ? 1 : 0;
                }
                ASSERT_NEAR(std::hypot(x - 300, y - 200), 100, 0.6);
                // Two neighbours for each dot mean that the outline has no loose end.
                ASSERT_GE(neighbours, 2);
            }
        }
    }
    EXPECT_EQ(dots.at(400, 200), 9);
    // The time charged follows the 71 columns of the eighth, 240 for each.
    EXPECT_EQ(sched_time_left(EventId::GdcBusy), 71 * 240);
}

TEST_F(Lio, PutCombinesAGottenImageAtEveryAlignment) {
    for (const int width : {1, 3, 8, 21}) {
        Dots dots = Dots::noise();
        // Eight positions of the source within a byte, eight of the destination and six
        // operations, 384 combinations in all.
        for (int variant = 0; variant < 8 * 8 * 6; ++variant) {
            const Point from = {600 + variant % 8, variant};
            const Point to = {variant / 8 % 8 + variant % 2 * 40, variant};
            const int operation = variant / 64;
            ASSERT_EQ(call(Get, {from.x, from.y, from.x + width - 1, from.y + 1, kBuffer, kData, 100}), 0);
            ASSERT_EQ(call(Put, {to.x, to.y, kBuffer, kData, 100}, {operation, 0}), 0);
            for (int i = 0; i < 2 * width; ++i) {
                const int s = dots.at(from.x + i % width, from.y + i / width);
                u8& d = dots.at(to.x + i % width, to.y + i / width);
                // The results in the order of the operation numbers: copy, inverted copy, or, and,
                // exclusive or. Number 5 leaves the destination as it was.
                d = std::array<int, 6>{s, s ^ 15, d | s, d & s, d ^ s, d}[operation];
            }
        }
        EXPECT_EQ(dots.difference(), "") << width;
    }
}

// Images got and put on every kind of screen: the halves of a 200-line page, the second page, eight colours
// (plane E is left alone) and single planes; a one-plane image put in the colours of the block.
TEST_F(Lio, ImagesAreGotAndPutOnEveryKindOfScreen) {
    struct Kind {
        int mode, screen, colour_mode;
        unsigned page;
        int first_line, planes, lines;
    };
    // In mode 1 the screen number depends on how many planes there are. With eight colours 5 is 1
    // * 3 + 2, and with sixteen 6 is 1 * 4 + 2; both are plane 1 << 2 = 4 in the lower half.
    const Kind screens[] = {{0, 1, 2, 0, 200, 15, 200}, {0, 2, 0, 1, 0, 7, 200},   {3, 1, 0, 1, 0, 7, 400},
                            {1, 5, 0, 0, 200, 4, 200},  {1, 6, 2, 0, 200, 4, 200}, {2, 3, 2, 0, 0, 8, 400}};
    std::mt19937 random(17);
    const auto between = [&random](int low, int high) { return low + int(random() % (high - low)); };
    for (const Kind& s : screens) {
        SCOPED_TRACE(&s - screens);
        ASSERT_EQ(call(Colours, {}, {0, kKeep, 0, kKeep, s.colour_mode}), 0);
        ASSERT_EQ(call(Screen, {}, {s.mode, kKeep, s.screen, kKeep}), 0);
        const bool single_plane = s.planes != 7 && s.planes != 15;
        for (int n = 0; n < 60; ++n) {
            const int w = between(1, 40);
            const int h = between(1, 20);
            // The upper limit is excluded, so 641 - w allows an image to touch the right edge,
            // with its last dot at 639, and no further.
            const Point from = {between(0, 641 - w), between(0, s.lines + 1 - h)};
            const Point to = {between(0, 641 - w), between(0, s.lines + 1 - h)};
            const int operation = n % 5;
            // A single plane is always tested with a one-plane image, and the colour screens with
            // one in every third round; otherwise the image is taken from the screen with Get.
            const bool own_colours = single_plane || n % 3 == 0;
            const int foreground = between(0, 16);
            const int background = between(0, 16);
            Dots dots = Dots::noise(s.page, n + 100);
            std::vector<int> image;  // a colour, or for one plane 0 and 1, for each dot
            if (own_colours) {
                const int row = (w + 7) / 8;
                mem_write16_seg(kData, kBuffer, w);
                mem_write16_seg(kData, kBuffer + 2, h);
                // The bytes are random up to the end of each row, including the bits past the
                // image's width, which must not reach the screen.
                for (int i = 0; i < row * h; ++i) {
                    mem_write8_seg(kData, kBuffer + 4 + i, random());
                }
                for (int i = 0; i < w * h; ++i) {
                    image.push_back(
                        mem_read8_seg(kData, kBuffer + 4 + i / w * row + i % w / 8) << i % w % 8 >> 7 & 1);
                }
            } else {
                ASSERT_EQ(call(Get, {from.x, from.y, from.x + w - 1, from.y + h - 1, kBuffer, kData, 0xF000}),
                          0);
                for (int i = 0; i < w * h; ++i) {
                    // Get counts its lines from the top of the chosen half, while Dots counts from
                    // the top of the page, hence first_line.
                    image.push_back(dots.at(from.x + i % w, s.first_line + from.y + i / w));
                }
            }
            ASSERT_EQ(call(Put, {to.x, to.y, kBuffer, kData, 0xF000},
                           {operation, own_colours, foreground, background}),
                      0);
            for (int i = 0; i < w * h; ++i) {
                u8& d = dots.at(to.x + i % w, s.first_line + to.y + i / w);
                for (int plane = 0; plane < 4; ++plane) {
                    const int bit = 1 << plane;
                    // A plane outside the screen keeps its noise, and the comparison at the end
                    // would show any change there.
                    if ((s.planes & bit) == 0) {
                        continue;
                    }
                    // On a single plane any colour other than 0 lights the dot; on a colour screen
                    // each plane takes its own bit of the colour.
                    const auto lit = [&](int colour) {
                        return single_plane ? colour != 0 : (colour & bit) != 0;
                    };
                    const bool source =
                        own_colours ? lit(image[i] != 0 ? foreground : background) : lit(image[i]);
                    const bool was = (d & bit) != 0;
                    const bool now =
                        std::array{source, !source, was || source, was && source, was != source}[operation];
                    d = static_cast<u8>((d & ~bit) | (now ? bit : 0));
                }
            }
            ASSERT_EQ(dots.difference(), "") << n;
        }
    }
}

// The image's header wraps within its segment, as the rows behind it do.
TEST_F(Lio, AGetBufferAtTheEndOfItsSegmentWrapsItsHeader) {
    // Marks are set at offset 0 of the segment and 64 KB further on, where an address that failed
    // to wrap would write.
    mem_write_linear_block(linear_address(kData, 0), Bytes(8, 0xEE));
    mem_write_linear_block(linear_address(kData + 0x1000, 0), Bytes(8, 0xEE));
    // The row takes 38 bytes in each of four planes, which with the header makes 156, so 200 is
    // enough and the call is not refused for its size.
    ASSERT_EQ(call(Get, {0, 0, 299, 0, 0xFFFF, kData, 200}), 0);  // a width of 300, 012Ch
    EXPECT_EQ(mem_read8_seg(kData, 0xFFFF), 0x2C);
    EXPECT_EQ(mem_read8_seg(kData, 0x0000), 0x01);
    EXPECT_EQ(mem_read8(linear_address(kData + 0x1000, 0)), 0xEE) << "nothing beyond the segment";
}

TEST_F(Lio, AMonochromeImageIsStoredCleanAndPutInTwoColours) {
    call(Screen, {}, {2, kKeep, 1, kKeep});
    Dots dots = Dots::noise();
    // Stored as F5h, FFh, this makes the first dots of plane R 11110101 11111111. The expected
    // dots are read again afterwards, so that they include it.
    mem_write16(kPlaneR, 0xFFF5);
    dots = Dots();
    ASSERT_EQ(call(Get, {3, 0, 12, 0, kBuffer, kData, 6}), 0);
    // The ten dots from x = 3 are 10101111 11, stored as AFh, C0h. The last six bits are 0
    // although the dots beside them on the screen are lit.
    EXPECT_THAT(guest_area(kData * 16 + kBuffer, 6), testing::ElementsAre(10, 0, 1, 0, 0xAF, 0xC0));
    EXPECT_EQ(sched_time_left(EventId::GdcBusy), 2 * 12);

    // The second byte is 0, so the colours 12 and 3 behind it are ignored and the work area's are
    // used. Both would light the plane and the image would become a solid block.
    call(Put, {5, 9, kBuffer, kData, 6}, {0, 0, 12, 3});
    EXPECT_EQ(sched_time_left(EventId::GdcBusy), 2 * 2 * 30) << "one plane, set and cleared, two bytes";
    // With the block's own colours the image is reversed: its set dots take 0 and go dark, and its
    // clear ones take 6 and light up.
    call(Put, {5, 10, kBuffer, kData, 100}, {0, 1, 0, 6});
    for (int i = 0; i < 10; ++i) {
        // AFh has zeros at dots 1 and 3, the only clear ones among the ten.
        const bool set = i != 1 && i != 3;
        for (const int y : {9, 10}) {
            u8& dot = dots.at(5 + i, y);
            dot = static_cast<u8>((dot & ~2) | (set == (y == 9) ? 2 : 0));
        }
    }
    EXPECT_EQ(dots.difference(), "");
}

// A monochrome screen is one plane: an image or a character is put there alone, any colour but 0 lights a
// dot, and the other screens of the page keep theirs. A buffer with room for more planes holds one here.
TEST_F(Lio, OnAMonochromeScreenPutsDrawOnItsPlaneAlone) {
    ASSERT_EQ(call(Screen, {}, {2, kKeep, 1, kKeep}), 0);  // the second screen: plane R
    Dots dots = Dots::noise();
    constexpr int kR = 2;
    const auto lit = [&dots](int x, int y) { return (dots.at(x, y) & kR) != 0; };
    const auto light = [&dots](int x, int y, bool on) {
        dots.at(x, y) = static_cast<u8>((dots.at(x, y) & ~kR) | (on ? kR : 0));
    };
    ASSERT_EQ(call(Get, {3, 7, 23, 9, kBuffer, kData, 100}), 0);
    // The operations in turn with colours of the block, then PSET with the work area's.
    for (int variant = 0; variant < 6; ++variant) {
        const int operation = variant % 5;
        // Thirty dots apart for images 21 wide, so no variant draws over the result of another,
        // and the start shifts within a byte from one to the next.
        const Point to = {41 + 30 * variant, 20};
        // Colour 5 has no bit for plane R, yet it must light the dots there, because this screen
        // asks only whether a colour is 0.
        ASSERT_EQ(call(Put, {to.x, to.y, kBuffer, kData, 100}, {operation, variant < 5, 5, 0}), 0);
        for (int i = 0; i < 21 * 3; ++i) {
            const bool s = lit(3 + i % 21, 7 + i / 21);
            const bool d = lit(to.x + i % 21, to.y + i / 21);
            light(to.x + i % 21, to.y + i / 21, std::array{s, !s, d || s, d && s, d != s}[operation]);
        }
    }
    // The same rule for a character: 4 does not contain plane R's bit either, and the glyph still
    // appears.
    ASSERT_EQ(call(Character, {300, 40, 'A'}, {0, 1, 4, 0}), 0);
    const std::span<const u8> glyph = font_rom().subspan(font_kanji_offset(0x09, 0x41), 16);
    for (int i = 0; i < 8 * 16; ++i) {
        light(300 + i % 8, 40 + i / 8, (glyph[i / 8] << i % 8 & 0x80) != 0);
    }
    EXPECT_EQ(dots.difference(), "");
}

TEST_F(Lio, CharactersComeFromTheFontOrFromTheLibrarysOwnGlyphs) {
    const auto font = [](u32 offset, u32 lines = 16) { return font_rom().subspan(offset, lines); };
    const auto own = [](u32 index) { return guest_area(rom::kLioGlyphs + 16 * index, 16); };
    // Each code with the memory it must be drawn from: halves of the wide cells for the one-byte
    // codes, the 8 by 8 font for 141h, both halves for 3021h, and the library's own glyphs for the
    // last three.
    const std::pair<int, std::vector<std::span<u8>>> cases[] = {
        {'A', {font(font_kanji_offset(0x09, 0x41))}},
        {0xB1, {font(font_kanji_offset(0x0A, 0x31))}},
        {0x141, {font(font_ank_offset(kFontAnk8, 'A'), 8)}},
        {0x3021, {font(font_kanji_offset(0x10, 0x21)), font(font_kanji_offset(0x10, 0x21) + kFontRightHalf)}},
        {0x7C, {own(0)}},
        {0x9F, {own(33)}},
        {0xF1, {own(51)}},
    };
    // The counter runs on through all the cases. Steps of 37 repeat only after 256 bytes, and 120
    // are written, so no two of these glyph lines are alike.
    u8 line = 0;
    for (const auto& [code, halves] : cases) {
        Dots dots = Dots::noise();
        int x = 21;
        for (const std::span<u8> half : halves) {
            // This overwrites the font or the library's glyphs in place, so a match proves where
            // the character was read from, which the ordinary shapes could not.
            std::ranges::generate(half, [&line] { return line += 37; });
            draw_glyph(dots, {x, 40}, half, 10, 5);
            x += 8;
        }
        ASSERT_EQ(call(Character, {21, 40, code}, {0, 1, 10, 5}), 0);
        EXPECT_EQ(dots.difference(), "") << code;
    }
}

TEST_F(Lio, ArbitraryBlocksAndWorkAreasDrawOnlyOnTheScreen) {
    std::mt19937 random(3);
    const auto word = [&random] {
        // The kinds mix unrestricted values with ones near the screen's size, small ones, sets of
        // flags and the two 16-bit extremes, so that some calls get past the first checks and
        // others fail them.
        const std::array<int, 6> kinds = {
            int(random()), int(random() % 700), int(random() % 40), int(random() & 0x0303), 0x7FFF, -0x8000};
        return kinds[random() % kinds.size()];
    };
    for (int i = 0; i < 20000; ++i) {
        // A fresh start now and then repairs the work area, which would otherwise be too damaged
        // for most calls to draw.
        if (i % 50 == 0) {
            call(Init);
        }
        // One random word is planted in the library's state, then a colour mode, and in turn the
        // width or the height of the image that Put reads.
        mem_write16_seg(kData, work::kLioState + random() % 24, word());
        mem_write8_seg(kData, work::kLioColourMode, random() % 4);
        mem_write16_seg(kData, kBuffer + i % 2 * 2, word());
        const int command = random() % rom::kLioCellCount;
        const int result =
            command == Get ? call(Get, {word(), word(), word(), word(), word(), 0x3000, word()})
            : command == Put
                ? call(Put, {word(), word(), kBuffer, kData, word(), word(), word()})
                : call(command, {word(), word(), word(), word(), word(), word(), word(), word(), word()});
        // However odd the input, a call either succeeds or is refused, and no other status is
        // allowed.
        ASSERT_THAT(result, testing::AnyOf(0, kRefused));
    }
    for (const unsigned page : {0, 1}) {
        Dots dots(page);
        for (int i = 400 * 640; i < Dots::kCount; ++i) {
            ASSERT_EQ(dots[i], 0);
        }
    }
}

}  // namespace
}  // namespace mge::test
