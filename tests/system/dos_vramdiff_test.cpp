// One picture of boxes, solid and tiled with glyphs, drawn into graphics VRAM in every way that the machine
// offers, under the real DOS: plain bytes and words plane by plane, the GRCG's tile and read-modify-write
// modes by bytes, words and REP STOS, with planes left out and with the access page switched between lines,
// the EGC's raster operation with the CPU's data by bytes and words and with the shifter masking the ends of
// a REP STOSW from right to left, the graphic GDC's area fill plane by plane and through the GRCG and the
// EGC, the BIOS's lines and graphic characters, and lines changed in the program's memory and copied back;
// on the page on show and on the other; and a page copied to the other through the EGC. Each must leave the
// same dots, worked out here, the GRCG's compare and the EGC's reads must agree with the planes, and the
// screen must show the page as VRAM holds it. The program is tests/guest/dos_vramdiff.asm.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/dots.h"
#include "support/rig.h"
#include "video/gdc/gdc.h"
#include "video/render/layers.h"
#include "video/vram_access.h"

namespace mge::test {
namespace {

// Eight rows of eight dots, bit 7 the left one.
using Pattern = std::array<u8, 8>;
constexpr Pattern kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr Pattern kGlyph = {0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00};
constexpr Pattern kSlant = {0x80, 0xC0, 0xE0, 0xF1, 0x03, 0x06, 0x0C, 0x5A};

// The dots from (x0, y0) to (x1, y1) take the colour where the pattern has a dot: its last row on the last
// line, bit 7 of each row on the first column, repeating up and to the right.
struct Box {
    int x0, y0, x1, y1, colour;
    const Pattern& pattern;

    [[nodiscard]] bool has_dot(int x, int y) const {
        return (pattern[7 - (y1 - y) % 8] >> (7 - (x - x0) % 8) & 1) != 0;
    }
};

// As in the program's table.
const Box kBoxes[] = {
    {0, 0, 9, 5, 1, kSolid},        {3, 10, 300, 40, 14, kGlyph},     {303, 30, 304, 60, 7, kSolid},
    {5, 100, 5, 130, 9, kSlant},    {630, 200, 639, 230, 11, kSolid}, {100, 150, 611, 170, 0, kSolid},
    {200, 41, 215, 41, 6, kSolid},  {321, 250, 334, 330, 10, kSlant}, {160, 120, 400, 260, 3, kSlant},
    {17, 399, 638, 408, 5, kGlyph}, {0, 409, 383, 409, 13, kSolid},
};

struct Way {
    const char* what;
    unsigned page;
};

// In the program's order.
constexpr Way kWays[] = {
    {"plain bytes", 0},
    {"plain words", 1},
    {"GRCG bytes", 0},
    {"GRCG words", 1},
    {"EGC bytes", 0},
    {"EGC words", 0},
    {"EGC REP STOSW down", 0},
    {"GDC plane by plane", 0},
    {"GDC through the GRCG", 1},
    {"BIOS lines", 0},
    {"BIOS graphic character", 0},
    {"GRCG switching pages", 1},
    {"GRCG planes left out", 0},
    {"GDC through the EGC", 0},
    {"page 1 copied to page 0 by the EGC", 0},
    {"lines copied by REP MOVSW", 1},
};
constexpr int kCopyWay = 14;  // no boxes: page 0 becomes what page 1 holds

// The line that the program printed when it had drawn in the way, or nothing. "DONE n" comes last.
std::string done_line(int way) {
    const std::string done = " DONE " + std::to_string(way);
    for (const std::string& line : screen_lines()) {
        if (line.ends_with(done)) {
            return line;
        }
    }
    return {};
}

// The palette that the program sets: colour i is green i, red 7i and blue 11i, each of 16 levels.
u16 shown_colour(int c) {
    const int r = 7 * c & 15;
    const int g = c;
    const int b = 11 * c & 15;
    return static_cast<u16>((17 * r >> 3) << 11 | (17 * g >> 2) << 5 | 17 * b >> 3);
}

int colour_in(unsigned page, int x, int y) {
    const u32 offset = y * 80 + x / 8;
    int c = 0;
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        c |= (*vram_at(page, plane, offset) >> (7 - x % 8) & 1) << plane;
    }
    return c;
}

// The first dot of the screen that does not show the page as VRAM holds it, or nothing.
std::string screen_mismatch(const Picture& picture, unsigned page = 0) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int c = colour_in(page, x, y);
            if (picture.at(x, y) != shown_colour(c)) {
                char text[80];
                std::snprintf(text, sizeof text, "at %d, %d: %04X, not colour %d", x, y, picture.at(x, y), c);
                return text;
            }
        }
    }
    return {};
}

class DosVramDiff : public DosTest {};

TEST_F(DosVramDiff, EveryWayOfWritingLeavesTheSamePicture) {
    Rig rig;
    machine_config.charger_level = 3;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_vramdiff", "VRAMDIFF"}}))) << screen_text();
    type_line(rig, "VRAMDIFF");
    rig.run_frames(10);

    for (int way = 0; way < int(std::size(kWays)); ++way) {
        SCOPED_TRACE(kWays[way].what);
        Dots dots = Dots::noise(kWays[way].page, 100 + way);
        // The noise went in behind the renderer's back: the whole of both pages is to be drawn again.
        gdc_flags.graphics |= kLayerRedrawAll;
        rig.run_frames(2);
        if (way == kCopyWay) {
            for (int i = 0; i < Dots::kCount; ++i) {
                dots[i] = static_cast<u8>(colour_in(1, i % 640, i / 640));
            }
        }
        for (const Box& box : way == kCopyWay ? std::span<const Box>() : std::span<const Box>(kBoxes)) {
            for (int y = box.y0; y <= box.y1; ++y) {
                for (int x = box.x0; x <= box.x1; ++x) {
                    if (box.has_dot(x, y)) {
                        dots.at(x, y) = static_cast<u8>(box.colour);
                    }
                }
            }
        }
        press(rig, {'X', false});
        ASSERT_TRUE(rig.run_until([&] { return !done_line(way).empty(); }, 10)) << screen_text();
        if (way == 0 || way == 3) {
            EXPECT_EQ(done_line(way), "CMP 0 DONE " + std::to_string(way)) << "compare reads";
        }
        rig.run_frames(3);
        EXPECT_EQ(dots.wrong_dot(), "");
        EXPECT_EQ(screen_mismatch(rig.picture()), "");
    }
    // The last way drew page 1 while page 0 was on show; now page 1 is shown.
    press(rig, {'X', false});
    ASSERT_TRUE(rig.run_until([] { return screen_text().find("SHOWN") != std::string::npos; }, 5));
    rig.run_frames(2);
    EXPECT_EQ(screen_mismatch(rig.picture(), 1), "") << "page 1 shown";
    press(rig, {'X', false});
    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
}

}  // namespace
}  // namespace mge::test
